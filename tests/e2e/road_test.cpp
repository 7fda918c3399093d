// The whole road on the sample town, as a user clicks it: Start, Edit, Match, By Len, Mhname,
// Elv-set, Gelv, Region, Get Data, Project (water use, velocity and cover typed into the form, as
// the sample's README says), Diameter, Solve; then the drawing is saved, loaded again, and the
// loaded drawing must hold a complete, designable network whose design keeps every rule the
// engineer relies on, as the independent design check finds it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <optional>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "acad/diameter_table.h"
#include "design_checker.h"
#include "drawgen/town_drawing.h"
#include "cad/block.h"
#include "cad/dxf/dxf_file.h"
#include "cad/entity.h"
#include "model/network.h"
#include "panel/panel_controller.h"
#include "panel/panel_view.h"
#include "session/session.h"
#include "panel_test_support/fake_panel_view.h"
#include "project/infiltration_table.h"
#include "project/project_form.h"
#include "support/fixed_text.h"
#include "ui/service.h"
#include "ui/testing/default_service.h"
#include "command_test_support/town_criteria.h"

namespace duvra {
namespace {

namespace fs = std::filesystem;
using panel::Control;
using panel::Field;

using project::testing::kTownMinCover;

using RecordingUi = ui::testing::DefaultService;

// One program run: a session, the panel's logic and a user who answers with the defaults.
struct Program {
  session::Session session;
  RecordingUi ui;
  panel::testing::FakePanelView view;
  panel::PanelController controller{session, ui, view};

  Program(const fs::path& drawing, const fs::path& settings) {
    view.setFormStartTexts();
    controller.initialize();
    session.panel.settingsPath = settings.string();  // not the program folder's
    session.cad.Documents().Adopt(dxf::LoadDxf(drawing.string()).document);
  }

  void Click(Control control) {
    ASSERT_TRUE(controller.isWired(control)) << static_cast<int>(control);
    controller.run(control);
  }
  cad::Document& Drawing() { return session.cad.ActiveDocument(); }

  void TypeCriteria() {
    project::testing::TypeTownCriteria(session, ui);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << ui.Said();
  }
};

std::vector<const cad::Line*> SewerLines(cad::Document& document) {
  std::vector<const cad::Line*> lines;
  document.ModelSpace().ForEach([&](const cad::Entity& e) {
    if (e.Type() == cad::EntityType::Line && support::UpperText(e.Layer()) == "SEWER") {
      lines.push_back(static_cast<const cad::Line*>(&e));
    }
  });
  return lines;
}

class Road : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests run in parallel processes: the folder is the process's and the test's own.
    folder_ = fs::temp_directory_path() /
              ("duvra-e2e-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
    drawing_ = folder_ / "town.dxf";
    fs::copy_file(fs::path(DUVRA_SAMPLES) / "town.dxf", drawing_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_, drawing_;
};

// The loaded network and its design, line by line and at every junction.
void CheckDesign(const session::Session& session, float minCover) {
  const model::NetworkTables& network = session.network;
  std::set<float> diameters;
  for (int d = 1; d <= network.diameterCount; ++d)
    diameters.insert(network.diameterTable[d].diameter);
  ASSERT_FALSE(diameters.empty());
  ASSERT_GT(network.lineCount, 0);
  const auto& links = session.engine.links;
  constexpr float kTolerance = 0.0051f;  // levels are kept to the centimetre
  for (int k = 1; k <= network.lineCount; ++k) {
    const model::SewerLine& line = network.sewerLines[k];
    SCOPED_TRACE("line " + std::to_string(k) + " " + line.fromManhole.Trimmed() + " -> " +
                 line.toManhole.Trimmed());
    EXPECT_EQ(diameters.count(line.diameter), 1u) << line.diameter;
    EXPECT_GT(line.area1, 0.0f) << "no share of its zone's area";
    EXPECT_GT(line.pop1, 0.0f);
    EXPECT_GT(line.slope, 0.0f);
    EXPECT_GT(line.invertUp, line.invertDown);
    EXPECT_NE(line.groundUp, 0.0f);
    EXPECT_NE(line.groundDown, 0.0f);
    const float pipe = line.diameter / 1000.0f;
    EXPECT_GE(line.groundUp - line.invertUp - pipe, minCover - kTolerance);
    EXPECT_GE(line.groundDown - line.invertDown - pipe, minCover - kTolerance);
    const int down = links[static_cast<std::size_t>(k)].downLine;
    if (down != 0) {
      EXPECT_LE(network.sewerLines[down].invertUp, line.invertDown + kTolerance) << "into " << down;
    }
  }
}

// The zones of the drawing as its author drew them: strips between the upright zone lines, each
// with its "D1=" and "D2=" texts. Read here from the drawing, not from what Region made of it.
class DrawnZones {
 public:
  explicit DrawnZones(cad::Document& document) {
    std::vector<std::pair<double, std::pair<std::string, double>>> texts;
    document.ModelSpace().ForEach([&](const cad::Entity& e) {
      const std::string layer = support::UpperText(e.Layer());
      if (e.Type() == cad::EntityType::Line && layer == "AREA-DENSITY") {
        const auto& line = static_cast<const cad::Line&>(e);
        if (std::abs(line.StartPoint().x - line.EndPoint().x) < 1e-6)
          cuts_.insert(line.StartPoint().x);
      } else if (e.Type() == cad::EntityType::Text && layer == "DENSITY") {
        const auto& text = static_cast<const cad::Text&>(e);
        const std::string value = text.TextString();
        if (value.size() > 3)
          texts.push_back(
              {text.InsertionPoint().x, {value.substr(0, 2), std::stod(value.substr(3))}});
      }
    });
    for (const auto& [x, text] : texts) {
      testing::ZoneDensities& zone = zones_[Strip(x)];
      (text.first == "D1" ? zone.first : zone.second) = text.second;
    }
  }
  std::optional<testing::ZoneDensities> At(double x) const {
    const auto found = zones_.find(Strip(x));
    if (found == zones_.end()) return std::nullopt;
    return found->second;
  }
  std::size_t Count() const { return zones_.size(); }

 private:
  int Strip(double x) const {
    return static_cast<int>(std::distance(cuts_.begin(), cuts_.upper_bound(x)));
  }
  std::set<double> cuts_;
  std::map<int, testing::ZoneDensities> zones_;
};

// Every pipe of the solved network checked with the independent design check.
void CheckEveryPipe(const session::Session& session, const DrawnZones& zones,
                    const std::vector<std::string>& said) {
  testing::DesignCheckInputs inputs;
  inputs.network = &session.network;
  inputs.results = &session.engine.results;
  inputs.populationType1 = session.criteria.population1Type;
  inputs.populationType2 = session.criteria.population2Type;
  inputs.minVelocity = model::Num(session.criteria.minVelocity);
  inputs.minHD = model::Num(session.criteria.minHD);
  inputs.messages = said;
  inputs.zoneOf = [&](int i) {
    const model::SewerLine& line = session.network.sewerLines[static_cast<std::size_t>(i)];
    return zones.At((line.x1 + line.x2) / 2.0);
  };
  const std::vector<std::string> faults = testing::CheckDesign(inputs);
  std::string listed;
  for (std::size_t k = 0; k < faults.size() && k < 20; ++k) listed += "\n  " + faults[k];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed;
  // The design carries real flows.
  float largest = 0.0f;
  for (int k = 1; k <= session.network.lineCount; ++k) {
    largest = std::max(largest, session.engine.results[static_cast<std::size_t>(k)].qDesign);
  }
  EXPECT_GT(largest, 10.0f) << "the town's outfalls carry next to nothing";
}

TEST_F(Road, TheSampleTownIsDesignedAndSurvivesSaveAndLoad) {
  std::size_t lineCount = 0;
  std::string transcript;  // what each command said, shown when a check fails
  {
    Program program(drawing_, folder_ / "duvra.cfg");
    for (Control step :
         {Control::Start, Control::Edit, Control::Match, Control::ByLen, Control::Mhname,
          Control::ElvSet, Control::Gelv, Control::Region, Control::GetData, Control::Project}) {
      SCOPED_TRACE(std::string(panel::Spec(step).caption));
      program.Click(step);
      transcript += "\n== " + std::string(panel::Spec(step).caption) + "\n" + program.ui.Said();
    }
    ASSERT_EQ(program.view.projectFormsShown, 1) << transcript;
    program.TypeCriteria();
    // What Solve says is kept for the design check.
    program.ui.messages.clear();
    // The Diameter button, or the command behind it while the panel does not offer the button.
    if (program.controller.isWired(Control::Diameter)) {
      program.Click(Control::Diameter);
    } else {
      acad::ReloadDiameterTable(program.session.drawing, program.session.network, program.ui);
    }
    program.Click(Control::Solve);
    ASSERT_TRUE(program.controller.commandEnabled(Control::View))
        << transcript << program.ui.Said();
    CheckDesign(program.session, kTownMinCover);
    const DrawnZones zones(program.Drawing());
    ASSERT_EQ(zones.Count(), 3u);
    CheckEveryPipe(program.session, zones, program.ui.messages);
    ASSERT_FALSE(HasFailure()) << transcript << "\n== Solve\n" << program.ui.Said();
    lineCount = SewerLines(program.Drawing()).size();
    dxf::SaveDxf(program.Drawing(), drawing_.string());
  }

  Program again(drawing_, folder_ / "duvra.cfg");
  // The town is drawn cleanly: no command left an error mark.
  std::size_t errorMarks = 0;
  again.Drawing().ModelSpace().ForEach([&](const cad::Entity& e) {
    if (support::UpperText(e.Layer()) == "ERROR") ++errorMarks;
  });
  EXPECT_EQ(errorMarks, 0u);
  const std::vector<const cad::Line*> lines = SewerLines(again.Drawing());
  ASSERT_EQ(lines.size(), lineCount);
  std::map<std::string, std::pair<long, long>> drawnPlaceOfName;
  for (const cad::Line* line : lines) {
    const cad::XData sewer = line->GetXData("SEWER");
    const cad::XData maa = line->GetXData("MAA");
    ASSERT_TRUE(sewer.Present()) << "a line without SEWER record";
    ASSERT_TRUE(maa.Present()) << "a line without MAA record";
    EXPECT_NE(line->StartPoint().z, 0.0);
    EXPECT_NE(line->EndPoint().z, 0.0);
    const std::string from = sewer.Text(1);
    EXPECT_FALSE(from.empty());
    EXPECT_NE(from.front(), '*') << "a manhole left with the number Edit gave it: " << from;
    // One line leaves each manhole, so a name met twice would be two manholes sharing it.
    const std::pair<long, long> place{std::lround(line->StartPoint().x * 10),
                                      std::lround(line->StartPoint().y * 10)};
    const auto [it, fresh] = drawnPlaceOfName.emplace(from, place);
    EXPECT_TRUE(fresh || it->second == place) << "manhole " << from << " named twice";
  }

  // The loaded drawing designs again to the same rules, with the criteria it stored.
  for (Control step : {Control::Start, Control::GetData}) again.Click(step);
  ASSERT_EQ(again.session.network.lineCount, static_cast<std::int32_t>(lineCount))
      << again.ui.Said();
  EXPECT_NEAR(again.session.criteria.minCover.value_or(0), kTownMinCover, 1e-6);
  again.ui.messages.clear();
  again.Click(Control::Solve);
  ASSERT_TRUE(again.controller.commandEnabled(Control::View)) << again.ui.Said();
  CheckDesign(again.session, kTownMinCover);
  CheckEveryPipe(again.session, DrawnZones(again.Drawing()), again.ui.messages);

  // No two manholes share a name: one name per start point, one point per name.
  std::map<std::string, std::pair<long, long>> placeOfName;
  for (int k = 1; k <= again.session.network.lineCount; ++k) {
    const model::SewerLine& line = again.session.network.sewerLines[k];
    const std::pair<long, long> place{std::lround(line.x1 * 10), std::lround(line.y1 * 10)};
    const auto [it, fresh] = placeOfName.emplace(line.fromManhole.Trimmed(), place);
    EXPECT_TRUE(fresh || it->second == place) << "manhole " << it->first << " named twice";
  }
}

// Towns drawn differently from the sample: hills and hollows on the ground, other seeds, sizes
// and zones. The same road, and every pipe checked.
TEST_F(Road, HillyTownsAreDesignedToEveryRule) {
  struct Town {
    std::uint64_t seed;
    std::int64_t lines;
    int outfalls, zones;
  };
  for (const Town& town : {Town{7, 250, 2, 3}, Town{19, 420, 3, 4}, Town{31, 160, 1, 2}}) {
    SCOPED_TRACE("seed " + std::to_string(town.seed));
    const fs::path path = folder_ / ("hilly-" + std::to_string(town.seed) + ".dxf");
    {
      cad::Document document;
      drawgen::DrawTown(document, {town.lines, town.seed, town.outfalls, town.zones, true});
      dxf::SaveDxf(document, path.string());
    }
    Program program(path, folder_ / "duvra.cfg");
    std::string transcript;
    for (Control step :
         {Control::Start, Control::Edit, Control::Match, Control::ByLen, Control::Mhname,
          Control::ElvSet, Control::Gelv, Control::Region, Control::GetData, Control::Project}) {
      program.Click(step);
      transcript += "\n== " + std::string(panel::Spec(step).caption) + "\n" + program.ui.Said();
    }
    program.TypeCriteria();
    if (program.controller.isWired(Control::Diameter)) {
      program.Click(Control::Diameter);
    } else {
      acad::ReloadDiameterTable(program.session.drawing, program.session.network, program.ui);
    }
    program.ui.messages.clear();
    program.Click(Control::Solve);
    ASSERT_TRUE(program.controller.commandEnabled(Control::View))
        << transcript << program.ui.Said();
    ASSERT_EQ(program.session.network.lineCount, town.lines) << transcript;
    const DrawnZones zones(program.Drawing());
    ASSERT_EQ(zones.Count(), static_cast<std::size_t>(town.zones));
    CheckDesign(program.session, kTownMinCover);
    CheckEveryPipe(program.session, zones, program.ui.messages);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace duvra
