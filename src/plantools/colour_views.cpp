/*
 * Recolours sewer lines in three ways: from the MAA record, from the diameter in the loaded
 * network, or from the zone number. The public functions check that a drawing is there and then
 * run their worker inside command::Guard. Resetting and zone colouring read the records attached
 * to the drawing's lines, while main-line marking goes through the network table and looks up each
 * line's entity by its number. ResetColour and ZoneColour hold the colour rules and touch no
 * drawing.
 */
#include "plantools/colour_views.h"

#include <cmath>
#include <string>

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/document.h"
#include "command/guard.h"
#include "plantools/main_line_copy.h"
#include "support/numbers.h"

namespace duvra::plantools {

namespace {

using acad::layouts::MaaFields;
using acad::layouts::MaaItem;
constexpr std::size_t kMainUpItem = MaaItem(&MaaFields::mainUp);
// A line's lateral rank is also its colour.
constexpr std::size_t kColourItem = MaaItem(&MaaFields::lateralRank);
constexpr std::size_t kZoneItem = MaaItem(&MaaFields::zone);

Outcome ResetColours(acad::AcadContext& context, std::string_view sewerLayer) {
  ZoomToExtents(context);
  context.feedback.LogText("Reset Color ");
  cad::SelectionSet& set = acad::AddSelectionSet(*context.session.acadDoc, "TEMP");
  context.feedback.SetStatusText("Reset Color");
  set.SelectAll(acad::TypeOnLayer("LINE", sewerLayer));
  ProgressMeter progress(context.feedback, ProgressMeter::Panel::Hidden);
  const auto n = static_cast<std::int64_t>(set.Count());
  std::int64_t k = 0;
  for (cad::Entity* entity : set) {
    if (!entity->IsErased()) {
      // No colour from the record means that the line keeps the one it has; it still counts
      // towards the progress.
      if (const std::optional<int> colour = ResetColour(entity->GetXData(acad::names::kMaa))) {
        entity->SetColor(*colour);
      }
    }
    progress.Show(++k, n);
  }
  progress.ResetBar();
  context.feedback.LogText("Reset Color... ");
  return Outcome::Done;
}

Outcome MainColour(acad::AcadContext& context) {
  ZoomToExtents(context);
  context.session.acadDoc->Layers().Add(kMainLayer);
  context.feedback.LogText(kMainMessage);
  ProgressMeter progress(context.feedback);
  // Records beyond the table (never the case after a load) count as lines without an entity.
  const std::int32_t n = context.network.lineCount;
  // The table is indexed from 1, so its size includes slot 0 and the last usable number is size
  // minus 1; hence the test i >= records below.
  const auto records = static_cast<std::int32_t>(context.network.sewerLines.size());
  std::int32_t missing = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (i >= records) {
      ++missing;
    } else if (context.network.sewerLines[static_cast<std::size_t>(i)].diameter >= kMainDiameter) {
      if (cad::Line* line = context.session.LineObject(i)) {
        line->SetColor(kMainColor);
      } else {
        // A large enough line whose entity can't be found is counted and reported at the end; the
        // command goes on and still returns Done.
        ++missing;
      }
    }
    progress.Show(i, n);
  }
  progress.ResetBar();
  if (missing > 0) {
    context.feedback.LogText("Lines no longer in the drawing: " + support::NumberText(missing));
  }
  context.feedback.LogText("Main color Changed to 7 ");
  return Outcome::Done;
}

Outcome ZoneColours(acad::AcadContext& context, std::string_view sewerLayer) {
  const std::optional<std::vector<cad::Line*>> lines = SewerLines(context, sewerLayer);
  if (!lines) return Outcome::Stopped;
  for (cad::Line* line : *lines) {
    const cad::XData maa = line->GetXData(acad::names::kMaa);
    // The size is tested before the item is read, so a line with a missing or short record takes
    // the same path as one whose zone isn't a number.
    const std::optional<double> zone =
        maa.Size() > kZoneItem ? support::ParseNumber(maa.Text(kZoneItem)) : std::nullopt;
    // The limit keeps the value well inside the range of a 64-bit integer, because casting a
    // larger double would be undefined.
    if (!zone || std::abs(*zone) > 1e15) {
      // The lines before it keep their new colours, the rest their old ones.
      MarkLineWithoutRecords(context, *line);
      const std::string text =
          "Color Zone: a sewer line has no zone number yet: run Region (or Set Area) first.";
      context.feedback.ShowMessage(text);
      return Outcome::StoppedBecause(text);
    }
    // Halves round to the even neighbour: a stored 2.5 becomes zone 2, and 3.5 becomes zone 4.
    line->SetColor(ZoneColour(static_cast<std::int64_t>(support::RoundHalfEven(*zone))));
  }
  return Outcome::Done;
}

}  // namespace

std::optional<int> ResetColour(const cad::XData& maa) {
  // Items count from 0, so a record must hold more than kMainUpItem items for that item to exist.
  if (maa.Size() <= kMainUpItem) return kLinkedLineColor;
  if (maa.Number(kMainUpItem) > 0) return kLinkedLineColor;
  // Here the line has no main upstream line, so its colour can come only from the rank; a record
  // too short to hold one leaves the line alone.
  if (maa.Size() <= kColourItem) return std::nullopt;
  const double colour = maa.Number(kColourItem);
  // A rank of 12 gives colour 12, while 0, 300 or 2.5 is no colour number and leaves the line as
  // it is.
  if (colour > 0 && colour <= 255 && colour == std::floor(colour)) return static_cast<int>(colour);
  return std::nullopt;
}

int ZoneColour(std::int64_t zone) {
  constexpr int kColours[] = {1, 2, 3, 4, 5, 6, 7, 141, 151};
  int colour = kColours[0];
  for (int n = 1; n <= 9; ++n) {
    // Later divisors overwrite earlier ones, so the largest wins: zone 12 is divisible by 1, 2, 3,
    // 4 and 6 and gets colour 6. Zone 0 is divisible by all nine and gets 151.
    if (zone % n == 0) colour = kColours[n - 1];
  }
  return colour;
}

Outcome ResetLineColours(acad::AcadContext& context, std::string_view sewerLayer) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  return command::Guard(context.feedback, [&] { return ResetColours(context, sewerLayer); });
}

Outcome MarkMainLines(acad::AcadContext& context) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  return command::Guard(context.feedback, [&] { return MainColour(context); });
}

Outcome ColourZones(acad::AcadContext& context, std::string_view sewerLayer) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  return command::Guard(context.feedback, [&] { return ZoneColours(context, sewerLayer); });
}

}  // namespace duvra::plantools
