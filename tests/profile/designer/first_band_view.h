#pragma once
// Whether the first band of the shown sheet stands inside the designer's view at the view's real
// size: its ground line, pipe and table frame, and the names of its manholes.

#include <gtest/gtest.h>

#include <string>

#include "profile/designer/qt/designer_window.h"
#include "session/session.h"
#include "support/fixed_text.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::profile::designer {

inline std::string TrimBlanks(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

inline void ExpectFirstBandInView(DesignerWindow& window, const session::Session& session) {
  const Designer& d = window.designer();
  const DesignerState& s = d.state;
  ASSERT_GT(s.band1Low, 0) << "the sheet has a first band";
  ProfileView* view = window.view();
  const double ppu = view->PixelsPerUnit();
  // Band 1 stands above level 30 of the sheet, band 2 below it (the split of the right-click).
  const auto inFirstBand = [&](const render::ScreenPoint& p) { return s.panY - p.y > 30; };
  const auto pixelY = [&](const render::ScreenPoint& p) { return p.y * ppu; };
  const auto colour = [&](int row) {
    return support::AciToRgb(
        support::ClampToInt32(session.settings.styleRows[static_cast<std::size_t>(row)].colour));
  };
  struct Part {
    const char* name;
    std::uint32_t rgb;
    int found = 0;
  };
  Part parts[] = {{"ground line", colour(18)}, {"pipe", colour(20)}, {"table frame", colour(23)}};
  for (const render::ScreenItem& item : d.Screen().Items()) {
    if (item.kind != render::ScreenItem::Kind::Line) continue;
    if (!inFirstBand(item.p1) || !inFirstBand(item.p2)) continue;
    for (Part& part : parts) {
      if (item.rgb != part.rgb) continue;
      ++part.found;
      for (const render::ScreenPoint& p : {item.p1, item.p2}) {
        EXPECT_GE(pixelY(p), 0) << part.name << " above the view";
        EXPECT_LE(pixelY(p), view->height()) << part.name << " below the view";
      }
    }
  }
  for (const Part& part : parts) EXPECT_GT(part.found, 0) << part.name << " drawn";

  // Every manhole of the band has its name in the view.
  for (std::int32_t k = s.band1Low; k <= s.band1High; ++k) {
    const std::int32_t line = session.engine.links[static_cast<std::size_t>(k)].profileLine;
    const std::string name =
        TrimBlanks(session.network.sewerLines[static_cast<std::size_t>(line)].fromManhole.Text());
    bool shown = false;
    for (const render::ScreenItem& item : d.Screen().Items()) {
      if (item.kind != render::ScreenItem::Kind::Text || !inFirstBand(item.p1)) continue;
      if (TrimBlanks(item.text) != name) continue;
      shown = shown || (pixelY(item.p1) >= 0 && pixelY(item.p1) <= view->height());
    }
    EXPECT_TRUE(shown) << "manhole " << name;
  }
  // The band starts at the view's left edge.
  const std::int32_t first =
      session.engine.links[static_cast<std::size_t>(s.band1High)].profileLine;
  const double startX = session.engine.results[static_cast<std::size_t>(first)].plotX - s.panX;
  EXPECT_GE(startX * ppu, 0);
  EXPECT_LT(startX * ppu, view->width());
}

}  // namespace duvra::profile::designer
