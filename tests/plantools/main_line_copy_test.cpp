// Main: the main lines of a solved network copied onto "SEWER-Main" with the loads of the branch
// lines entering their start manholes folded in.

#include "plantools/main_line_copy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "acad/connect.h"
#include "cad/document.h"
#include "panel/panel_controller.h"
#include "panel_test_support/fake_panel_view.h"
#include "plantools_test_bench.h"
#include "session/session.h"
#include "ui/testing/scripted_service.h"

namespace duvra::plantools {
namespace {

using testing::P;
using testing::SewerValues;

// Areas always add up in these cases; the type chooses what happens to P. Type 1 is a density: own
// P times own area plus the entering populations, divided by the summed area. Type 2 is a
// population, so the values add. Other types leave P alone. The entering lines bring populations,
// not densities. In "mixed", P1 is (2 * 100 + 650) / 5 = 170 and P2 is 120 + 190 = 310.
TEST(MainFold, EnteringLoadsAreaWeighted) {
  struct Case {
    const char* what;
    LineLoads own;
    std::vector<EnteringLine> entering;
    std::int16_t type1, type2;
    LineLoads expected;
  };
  const Case cases[] = {
      // The worked example: own Area1 2 and P1 100, laterals (3 ha, 600) and (1 ha, 50): the
      // density of the whole, (200 + 650) / 6, not the 123.33 of folding one lateral at a time.
      {"densities", {2, 0, 100, 0}, {{3, 0, 600, 0}, {1, 0, 50, 0}}, 1, 1, {6, 0, 850.0 / 6, 0}},
      {"own area 0", {0, 2, 0, 10}, {{3, 1, 600, 30}, {1, 1, 50, 30}}, 1, 1, {4, 4, 162.5, 20}},
      {"divisor 0 leaves P", {0, 0, 70, 80}, {{0, 0, 600, 5}}, 1, 1, {0, 0, 70, 80}},
      {"no population dilutes", {2, 2, 100, 100}, {{2, 2, 0, 0}}, 1, 1, {4, 4, 50, 50}},
      {"populations add",
       {2, 3, 100, 120},
       {{3, 4, 650, 190}, {1, 1, 50, 60}},
       2,
       2,
       {6, 8, 800, 370}},
      {"curves and totals: areas only",
       {2, 3, 100, 120},
       {{3, 4, 650, 190}},
       3,
       4,
       {5, 7, 100, 120}},
      {"mixed", {2, 3, 100, 120}, {{3, 4, 650, 190}}, 1, 2, {5, 7, 850.0 / 5, 310}},
      {"head line", {2, 3, 100, 120}, {}, 1, 2, {2, 3, 100, 120}},
  };
  for (const Case& c : cases) {
    const LineLoads got = FoldEnteringLines(c.own, c.entering, c.type1, c.type2);
    EXPECT_DOUBLE_EQ(got.area1, c.expected.area1) << c.what;
    EXPECT_DOUBLE_EQ(got.area2, c.expected.area2) << c.what;
    // The divided values get a small tolerance, while the summed areas above are compared as equal
    // doubles.
    EXPECT_NEAR(got.p1, c.expected.p1, 1e-9) << c.what;
    EXPECT_NEAR(got.p2, c.expected.p2, 1e-9) << c.what;
  }
  // 850 / 6 rounded to two decimals. Type 0 for the second horizon leaves its P as it was.
  EXPECT_NEAR(FoldEnteringLines({2, 0, 100, 0},
                                std::vector<EnteringLine>{{3, 0, 600, 0}, {1, 0, 50, 0}}, 1, 0)
                  .p1,
              141.67, 0.005);
}

// A network as Edit leaves it, solved through the panel's own commands: a main line of three
// lines (colour 7) with a two-line lateral entering the start of the second and two laterals
// entering the start of the third.
class SolvedNetwork : public ::testing::Test {
 protected:
  // `name` is the key the tests use for a line and is not written to the drawing. `identity` goes
  // into the MAA record, and colour 7 makes the line a main line.
  struct Drawn {
    const char* name;
    cad::Point3 a, b;
    const char* identity;
    int colour;
    SewerValues values;
  };

  // The steps build on each other: Start connects to the document, the criteria are stored before
  // the data are loaded, and Solve needs the loaded lines. The ASSERTs matter, because GoogleTest
  // skips the test body after a fatal failure in SetUp and so no test runs on a half-built
  // network.
  void SetUp() override {
    // A fixed clock makes anything that reads the time come out the same on every run.
    session.drawing.clock = [] { return std::chrono::system_clock::from_time_t(1797090200); };
    view.setFormStartTexts();
    controller.Initialize();
    cad::Document& document = session.cad.Documents().Add();
    session.cad.SetActiveDocument(document);
    document.Layers().Add("sewer");
    // The ground drops by 0.01 per unit along x and rises by 0.01 per unit away from the main line
    // on both sides. So all the lines run downhill in the direction drawn: L4, for instance, goes
    // from 100.4 to 100.0 and L3 on to 99.6.
    auto ground = [](double x, double y) { return 100.0 - 0.01 * x + 0.01 * std::abs(y); };
    // The values are the start and end manhole, the two areas, the two P values and the identity.
    // L4 ends in manhole 6, where L3 begins, so its load reaches M2 through L3 alone.
    const Drawn drawn[] = {
        {"M1", P(0, 0), P(40, 0), "A", 7, {"1", "2", 1, 1.5, 50, 60, "A"}},
        {"M2", P(40, 0), P(80, 0), "A", 7, {"2", "3", 0, 3, 0, 120, "A"}},
        {"M3", P(80, 0), P(120, 0), "A", 7, {"3", "4", 2, 1, 100, 300, "A"}},
        {"L4", P(40, 80), P(40, 40), "B", 3, {"5", "6", 1, 2, 50, 100, "B"}},
        {"L3", P(40, 40), P(40, 0), "B", 3, {"6", "2", 3, 4, 200, 700, "B"}},
        {"L1", P(80, 40), P(80, 0), "C", 3, {"7", "3", 3, 3, 200, 700, "C"}},
        {"L2", P(80, -40), P(80, 0), "D", 3, {"8", "3", 1, 1, 50, 60, "D"}},
    };
    for (const Drawn& d : drawn) {
      cad::Line& line = document.ModelSpace().AddLine(P(d.a.x, d.a.y, ground(d.a.x, d.a.y)),
                                                      P(d.b.x, d.b.y, ground(d.b.x, d.b.y)));
      line.SetLayer("sewer");
      line.SetColor(d.colour);
      line.SetXData(testing::SewerRecordOf(d.values));
      line.SetXData(testing::MaaRecordOf(0, d.identity));
      lines[d.name] = &line;
    }
    // Just one main line gets this record, so the test can check both that it is copied and that
    // it is not invented for the others.
    cad::XData package;
    package.Append(1001, "PACKAGE");
    package.Append(1000, "P7");
    for (int k = 2; k <= 20; ++k) package.Append(1000, "0");
    lines["M2"]->SetXData(package);

    // The scripted messages must be queued before Start runs, in the order in which they appear.
    ui.expectMessage(acad::ConnectedMessage(session.cad.Version()), ui::MessageAnswer::Ok);
    ui.expectMessage("ActiveDocument=" + document.Name(), ui::MessageAnswer::Ok);
    controller.Run(panel::Control::Start);
    ASSERT_TRUE(session.drawing.connected);
    SetCriteria(document);
    controller.Run(panel::Control::Match);
    controller.Run(panel::Control::GetData);
    ASSERT_EQ(session.network.lineCount, 7);
    controller.Run(panel::Control::Solve);
    // The log text is added to the failure so that a solve that stops shows its reason.
    ASSERT_EQ(session.engine.solveState, 2) << ui.logText();
    ASSERT_TRUE(controller.CommandEnabled(panel::Control::Main));
  }

  // Water use and cover, as the project form stores them; densities for horizon 1 and
  // populations for horizon 2.
  static void SetCriteria(cad::Document& document) {
    for (cad::Entity* text : document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName("TEXT")},
                                                             &document.Layers().Item("DUVRA"))) {
      cad::XData criteria = text->GetXData("Criteria");
      // Other texts may share the layer; the one with a Criteria record is the one to change. Its
      // Population record is then written by index without a check, so it must already have at
      // least seven items.
      if (!criteria.Present()) continue;
      criteria.values[1] = cad::Value(150.0);
      criteria.values[2] = cad::Value(200.0);
      criteria.values[6] = cad::Value(1.0);
      criteria.values[7] = cad::Value(1.2);
      criteria.values[8] = cad::Value(0.6);
      text->SetXData(criteria);
      cad::XData population = text->GetXData("Population");
      population.values[1] = cad::Value(2.0);  // horizon 2: populations
      population.values[6] = cad::Value(1.0);  // horizon 1: densities
      text->SetXData(population);
    }
  }

  // Finds the line number by comparing entity pointers, starting at 1 because slot 0 belongs to no
  // line. ADD_FAILURE does not end the test, so a line that was not loaded fails it and the caller
  // goes on with 0.
  std::int32_t Number(const char* name) {
    const auto& objects = session.drawing.lineObjects;
    for (std::size_t k = 1; k < objects.size(); ++k)
      if (objects[k] == lines[name]) return static_cast<std::int32_t>(k);
    ADD_FAILURE() << name << " not loaded";
    return 0;
  }
  const engine::LineResult& Result(const char* name) {
    return session.engine.results[static_cast<std::size_t>(Number(name))];
  }
  // The copy on "SEWER-Main" of a line, by its start point.
  std::vector<cad::Line*> Copies(const char* name) {
    // The match by start point works because all seven lines of the network start at different
    // points. Repeated runs give several copies, hence a list. A missing layer simply means that
    // nothing has been copied yet.
    std::vector<cad::Line*> copies;
    cad::Document& document = session.cad.ActiveDocument();
    const cad::Layer* layer = document.Layers().Find("SEWER-Main");
    if (layer == nullptr) return copies;
    for (cad::Entity* e :
         document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName("LINE")}, layer)) {
      auto* line = static_cast<cad::Line*>(e);
      if (line->StartPoint() == lines[name]->StartPoint()) copies.push_back(line);
    }
    return copies;
  }

  session::Session session;
  ui::testing::ScriptedService ui;
  panel::testing::FakePanelView view;
  // The controller is built from the three members above it. Members are constructed in the order
  // of declaration, so it has to stay below them.
  panel::PanelController controller{session, ui, view};
  std::map<std::string, cad::Line*> lines;
};

TEST_F(SolvedNetwork, CopiesTheMainLinesWithTheBranchLoadsFolded) {
  // The design's totals, checked by hand first: what each lateral carries.
  EXPECT_FLOAT_EQ(Result("L3").area1Total, 3 + 1);
  // Horizon 1 holds densities, so each area is multiplied by its P: 600 from L3 plus 50 from L4.
  // Horizon 2 holds populations, so 700 and 100 are added directly.
  EXPECT_FLOAT_EQ(Result("L3").pop1Total, 3 * 200 + 1 * 50);
  EXPECT_FLOAT_EQ(Result("L3").area2Total, 4 + 2);
  EXPECT_FLOAT_EQ(Result("L3").pop2Total, 700 + 100);
  EXPECT_FLOAT_EQ(Result("L1").pop1Total, 3 * 200);
  EXPECT_FLOAT_EQ(Result("L2").pop1Total, 1 * 50);
  // Taken before the command, to show afterwards that the copies were not entered among the loaded
  // lines.
  const auto objects = session.drawing.lineObjects;

  controller.Run(panel::Control::Main);

  for (const char* name : {"L1", "L2", "L3", "L4"}) EXPECT_TRUE(Copies(name).empty()) << name;
  struct Expected {
    const char* name;
    double area1, area2, p1, p2;
  };
  // M2 has no area of its own for horizon 1, so P1 is 650 / 4 = 162.5, and its P2 is 120 + 800 =
  // 920. M3 gets P1 = 850 / 6, about 141.67, and P2 = 1060. If the main line above were folded
  // into M3 as well, its areas would come out larger than 6 and 5.
  const Expected expected[] = {
      {"M1", 1, 1.5, 50, 60},  // a head line: its record as it is
      // Own Area1 0: the density of the lateral; populations of horizon 2 added.
      {"M2", 0 + 4, 3 + 6, (0 * 0 + 650.0) / (0 + 4), 120 + 800},
      // The main line above is not folded, the two laterals are.
      {"M3", 2 + 3 + 1, 1 + 3 + 1, (100.0 * 2 + 600 + 50) / (2 + 3 + 1), 300 + 700 + 60},
  };
  for (const Expected& e : expected) {
    const auto copies = Copies(e.name);
    ASSERT_EQ(copies.size(), 1u) << e.name;
    const cad::Line& copy = *copies.front();
    const cad::Line& source = *lines[e.name];
    EXPECT_EQ(copy.EndPoint(), source.EndPoint()) << e.name;
    EXPECT_EQ(copy.Color(), 7) << e.name;
    const cad::XData sewer = copy.GetXData("SEWER");
    const cad::XData original = source.GetXData("SEWER");
    // A fatal check, because the loop below uses the same index for both records.
    ASSERT_EQ(sewer.Size(), original.Size()) << e.name;
    EXPECT_NEAR(sewer.Number(4), e.area1, 1e-4) << e.name;
    EXPECT_NEAR(sewer.Number(5), e.area2, 1e-4) << e.name;
    EXPECT_NEAR(sewer.Number(6), e.p1, 1e-3) << e.name;
    EXPECT_NEAR(sewer.Number(7), e.p2, 1e-3) << e.name;
    // Items 4 to 7 hold the two areas and the two P values and are the ones folded. The rest of
    // the record must be the same as in the source.
    for (std::size_t k = 0; k < sewer.Size(); ++k) {
      if (k >= 4 && k <= 7) continue;
      EXPECT_EQ(sewer.values[k], original.values[k]) << e.name << " item " << k;
    }
    EXPECT_EQ(copy.GetXData("MAA"), source.GetXData("MAA")) << e.name;
    EXPECT_EQ(copy.GetXData("PACKAGE").Present(), std::string(e.name) == "M2") << e.name;
  }
  EXPECT_EQ(Copies("M2").front()->GetXData("PACKAGE"), lines["M2"]->GetXData("PACKAGE"));
  EXPECT_NEAR(Copies("M3").front()->GetXData("SEWER").Number(6), 141.67, 0.005);
  // The sources, the tables and lineObjects stay as they were.
  EXPECT_EQ(lines["M3"]->GetXData("SEWER").Number(6), 100.0);
  EXPECT_EQ(session.drawing.lineObjects, objects);
  const auto log = ui.logLines();
  // The closing message comes before the count, and the count is the last log line. The progress
  // value returns to 0 while its text stays at "100".
  EXPECT_EQ(log[log.size() - 2], std::string(kMainMessage));
  EXPECT_EQ(log.back(), "Main lines copied: 3");
  EXPECT_EQ(ui.progressValue(), 0);
  EXPECT_EQ(ui.progressText(), "100");

  // Again: a second copy of each main line, never a copy of a copy.
  controller.Run(panel::Control::Main);
  // If the first copies had served as sources too, the second run would have left three lines at
  // each of these starts.
  EXPECT_EQ(Copies("M1").size(), 2u);
  EXPECT_EQ(Copies("M3").size(), 2u);
}

TEST_F(SolvedNetwork, AMainLineWithoutItsRecordIsMarkedAndTheOthersAreCopied) {
  // Writing nothing but the application name removes the record of that application from the line.
  lines["M1"]->SetXData({1001}, {cad::Value("SEWER")});  // the record removed
  controller.Run(panel::Control::Main);
  EXPECT_TRUE(Copies("M1").empty());
  // M2 is still copied although the line before it fails: main lines are not folded into each
  // other, so M2 does not depend on M1.
  EXPECT_EQ(Copies("M2").size(), 1u);
  EXPECT_EQ(Copies("M3").size(), 1u);
  EXPECT_EQ(ui.logLines().back(), "Main lines copied: 2");
  bool marked = false;
  cad::Document& document = session.cad.ActiveDocument();
  for (cad::Entity* e : document.EntitiesOfTypeAndLayer({cad::EntityTypeFromDxfName("LINE")},
                                                        &document.Layers().Item("ERROR"))) {
    auto* mark = static_cast<cad::Line*>(e);
    // An error mark ends at the place it points to, so colour and end point together identify the
    // one for M1.
    if (mark->Color() == 50 && mark->EndPoint() == lines["M1"]->StartPoint()) marked = true;
  }
  EXPECT_TRUE(marked);
}

// The line has the main colour, so it is the Excel mode that stops the copy. The command still
// reports Done, and it returns before the target layer is created.
TEST(MainCopy, InExcelModeDoesNothing) {
  testing::Bench bench;
  bench.panel.excelMode = -1;
  bench.SewerLine(P(0, 0), P(10, 0), 1).SetColor(7);
  EXPECT_EQ(CopyMainLines(bench.context), Outcome::Done);
  EXPECT_EQ(bench.Doc().Layers().Find("SEWER-Main"), nullptr);
  EXPECT_TRUE(bench.ui.logLines().empty());
}

}  // namespace
}  // namespace duvra::plantools
