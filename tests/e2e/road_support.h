#pragma once
// What the end-to-end tests share: one program run driven through the panel's entry points, the
// fixture with a folder of the test's own holding a copy of the sample town, and the engineer's
// checks of a designed network.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "acad/diameter_table.h"
#include "cad/block.h"
#include "cad/dxf/dxf_file.h"
#include "cad/entity.h"
#include "command_test_support/independent_readers.h"
#include "command_test_support/town_criteria.h"
#include "design_checker.h"
#include "model/network.h"
#include "panel/panel_controller.h"
#include "panel/panel_view.h"
#include "panel_test_support/fake_panel_view.h"
#include "profile/designer/designer.h"
#include "profile/output/draw_panel.h"
#include "project/infiltration_table.h"
#include "project/project_form.h"
#include "session/session.h"
#include "support/fixed_text.h"
#include "ui/service.h"
#include "ui/testing/default_service.h"

namespace duvra::e2e {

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

  Program(const fs::path& drawing, const fs::path& settings)
      : Program(dxf::LoadDxf(drawing.string()).document, settings) {}
  Program(std::unique_ptr<cad::Document> drawing, const fs::path& settings) {
    view.setFormStartTexts();
    controller.Initialize();
    session.panel.settingsPath = settings.string();  // not the program folder's
    session.cad.Documents().Adopt(std::move(drawing));
  }

  void Click(Control control) {
    ASSERT_TRUE(controller.IsWired(control)) << static_cast<int>(control);
    controller.Run(control);
  }
  cad::Document& Drawing() { return session.cad.ActiveDocument(); }

  void TypeCriteria() {
    project::testing::TypeTownCriteria(session, ui);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << ui.Said();
  }

  // The guided road from Start to the project form, which stays to be filled.
  void RoadToProject(std::string& transcript) {
    for (Control step :
         {Control::Start, Control::Edit, Control::Match, Control::ByLen, Control::Mhname,
          Control::ElvSet, Control::Gelv, Control::Region, Control::GetData, Control::Project}) {
      SCOPED_TRACE(std::string(panel::Spec(step).caption));
      Click(step);
      transcript += "\n== " + std::string(panel::Spec(step).caption) + "\n" + ui.Said();
    }
  }

  // The guided road from Start to Solve, as the sample's README gives it; what each command
  // said goes into `transcript`. What Solve said stays in ui.messages.
  void RoadToSolve(std::string& transcript) {
    RoadToProject(transcript);
    ASSERT_EQ(view.projectFormsShown, 1) << transcript;
    TypeCriteria();
    DiameterAndSolve(transcript);
  }

  // The diameter table read, then Solve, which must enable View; what Solve said stays in
  // ui.messages.
  void DiameterAndSolve(const std::string& transcript) {
    ui.messages.clear();
    Click(Control::Diameter);
    Click(Control::Solve);
    ASSERT_TRUE(controller.CommandEnabled(Control::View)) << transcript << ui.Said();
  }
};

inline std::vector<const cad::Line*> SewerLines(cad::Document& document) {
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

using duvra::testing::EzdxfAvailable;
using duvra::testing::ReaderAvailable;

// Runs a Python script (written beside `path` as `scriptName`) on `path`: what it printed, with
// its errors; `failed` when it printed nothing and ended in failure.
inline std::string RunPythonOn(const fs::path& path, const std::string& scriptName,
                               const std::string& script, const std::string& failed = {}) {
  const fs::path scriptFile = path.parent_path() / scriptName;
  std::ofstream(scriptFile) << script;
  const std::string command =
      "/usr/bin/python3 '" + scriptFile.string() + "' '" + path.string() + "' 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    if (::pclose(pipe) != 0 && output.empty()) output = failed;
  }
  return output;
}

// Draw All from the profile window's Draw frame, the sheets placed from the point (1000, 2000) of
// paper space; every sheet of the designer is drawn.
inline void DrawAllSheetsAtTheRoadsPoint(profile::designer::Designer& designer,
                                         session::Session& session, RecordingUi& ui,
                                         command::Feedback& feedback) {
  profile::output::DrawPanel draw(designer, session, ui, feedback);
  draw.Open();
  ui.point = ui::Point{1000.0, 2000.0, 0.0};
  EXPECT_EQ(draw.DrawAllSheets(), designer.SheetCount()) << ui.Said();
  ui.point.reset();
  draw.Close();
}

// ezdxf's audit of a file: empty when it reads the file and finds no error.
inline std::string EzdxfAuditErrors(const fs::path& path) {
  return RunPythonOn(path, "audit.py",
                     "import sys, ezdxf\n"
                     "doc = ezdxf.readfile(sys.argv[1])\n"
                     "for e in doc.audit().errors: print(e.code, e.message)\n",
                     "ezdxf failed");
}

// What ezdxf's audit would repair in a file read as it is, and whether the file's $EXTMIN and
// $EXTMAX hold every LINE and TEXT point: "repairs 0 extents hold" for a clean file.
inline std::string EzdxfRepairsAndExtents(const fs::path& path) {
  return RunPythonOn(
      path, "repairs.py",
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "a = doc.audit()\n"
      "for f in a.fixes[:5]: print(f.code, f.message)\n"
      "lo, hi = doc.header.get('$EXTMIN'), doc.header.get('$EXTMAX')\n"
      "pts = [p for e in doc.modelspace() for p in ((e.dxf.start, e.dxf.end) if e.dxftype() == "
      "'LINE' else (e.dxf.insert,))]\n"
      "inside = bool(pts) and all(lo[0] <= p.x <= hi[0] and lo[1] <= p.y <= hi[1] for p in pts)\n"
      "tight = bool(pts) and lo[0] == min(p.x for p in pts) and hi[1] == max(p.y for p in pts)\n"
      "print('repairs', len(a.fixes), 'extents hold' if inside and tight else ('extents', lo, "
      "hi))\n");
}

// The loaded network and its design, line by line and at every junction.
inline void CheckDesign(const session::Session& session, float minCover) {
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
    // A line keeps its own minimum cover when the engineer set one; the project's otherwise.
    const int down = links[static_cast<std::size_t>(k)].downLine;
    const float ownCover = line.minCover > 0.0f ? line.minCover : minCover;
    const float downCover = down != 0 && network.sewerLines[down].minCover > 0.0f
                                ? network.sewerLines[down].minCover
                                : ownCover;
    EXPECT_GE(line.groundUp - line.invertUp - pipe, ownCover - kTolerance);
    EXPECT_GE(line.groundDown - line.invertDown - pipe, std::min(ownCover, downCover) - kTolerance);
    if (down != 0) {
      EXPECT_LE(network.sewerLines[down].invertUp, line.invertDown + kTolerance) << "into " << down;
    }
  }
}

// The zones of the drawing as its author drew them: strips between the upright zone lines, as
// high as those lines, each with its density ("D1=", "D2=") or population ("P1=", "P2=") texts.
// Read here from the drawing, not from what Region made of it.
class DrawnZones {
 public:
  explicit DrawnZones(cad::Document& document) {
    struct Found {
      double x, y;
      std::string key;
      double value;
    };
    std::vector<Found> texts;
    double south = 0.0, north = 0.0;
    bool first = true;
    document.ModelSpace().ForEach([&](const cad::Entity& e) {
      const std::string layer = support::UpperText(e.Layer());
      if (e.Type() == cad::EntityType::Line && layer == "AREA-DENSITY") {
        const auto& line = static_cast<const cad::Line&>(e);
        if (std::abs(line.StartPoint().x - line.EndPoint().x) > 1e-6) return;
        cuts_.insert(line.StartPoint().x);
        const double y1 = line.StartPoint().y, y2 = line.EndPoint().y;
        const double low = std::min(y1, y2), high = std::max(y1, y2);
        south = first ? low : std::min(south, low);
        north = first ? high : std::max(north, high);
        first = false;
      } else if (e.Type() == cad::EntityType::Text && layer == "DENSITY") {
        const auto& text = static_cast<const cad::Text&>(e);
        const std::string value = support::UpperText(text.TextString());
        if (value.size() > 3 && value[2] == '=')
          texts.push_back({text.InsertionPoint().x, text.InsertionPoint().y, value.substr(0, 2),
                           std::stod(value.substr(3))});
      }
    });
    const std::vector<double> cuts(cuts_.begin(), cuts_.end());
    for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
      testing::DrawnZone zone;
      zone.outline = {
          {cuts[k], south}, {cuts[k + 1], south}, {cuts[k + 1], north}, {cuts[k], north}};
      zones_.push_back(zone);
    }
    for (const Found& text : texts) {
      const int strip = Strip(text.x) - 1;  // the strip right of the strip-th cut
      if (strip < 0 || strip >= static_cast<int>(zones_.size())) continue;
      testing::DrawnZone& zone = zones_[static_cast<std::size_t>(strip)];
      if (text.key == "D1" || text.key == "P1") {
        zone.value1 = text.value;
        zone.persons1 = text.key == "P1";
      } else if (text.key == "D2" || text.key == "P2") {
        zone.value2 = text.value;
        zone.persons2 = text.key == "P2";
      }
    }
  }
  const std::vector<testing::DrawnZone>& Zones() const { return zones_; }
  std::size_t Count() const { return zones_.size(); }

 private:
  int Strip(double x) const {
    return static_cast<int>(std::distance(cuts_.begin(), cuts_.upper_bound(x)));
  }
  std::set<double> cuts_;
  std::vector<testing::DrawnZone> zones_;
};

// Every pipe of the solved network checked with the independent design check, its catchments
// from the zones drawn; the largest design flow must reach `leastLargestFlow` (l/s).
inline void CheckEveryPipe(const session::Session& session, const DrawnZones& zones,
                           const std::vector<std::string>& said, float leastLargestFlow = 10.0f) {
  testing::DesignCheckInputs inputs;
  inputs.network = &session.network;
  inputs.results = &session.engine.results;
  inputs.criteria = &session.criteria;
  inputs.messages = said;
  inputs.zones = zones.Zones();
  const std::vector<std::string> faults = testing::CheckDesign(inputs);
  std::string listed;
  for (std::size_t k = 0; k < faults.size() && k < 20; ++k) listed += "\n  " + faults[k];
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << listed;
  // The design carries real flows.
  float largest = 0.0f;
  for (int k = 1; k <= session.network.lineCount; ++k) {
    largest = std::max(largest, session.engine.results[static_cast<std::size_t>(k)].qDesign);
  }
  EXPECT_GT(largest, leastLargestFlow) << "the town's outfalls carry next to nothing";
}

}  // namespace duvra::e2e
