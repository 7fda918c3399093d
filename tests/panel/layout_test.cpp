// Panel tables and rules that need no window.

#include "panel/controls.h"
#include "panel/guide.h"
#include "panel/report_header.h"

#include <gtest/gtest.h>

using namespace duvra;
using namespace duvra::panel;

// Checks rules and tables that are plain functions of their input, so no window or session is
// created here. The layout tests cover heights in twips and the table of controls. The guide tests
// cover which step may follow another and the page GuidePageOf returns for a step, where an empty
// optional differs in meaning from an empty string. The last test writes report captions into an
// array twice, so that the second call shows what is replaced and what is kept.
TEST(PanelLayout, ResizeRules) {
  struct Case {
    int panel, log, progressTop;
  };
  // The bar's top is the panel height less 400. Above 3000 the log gets the height less 2700, so
  // 5025 gives 2325 and 3001 gives 301, but at 3000 it gets 1000 instead of 300. The first two
  // cases stand on either side of that jump.
  for (const Case c : {Case{3000, 1000, 2600}, Case{3001, 301, 2601}, Case{5025, 2325, 4625}}) {
    EXPECT_EQ(LogBoxHeightForPanel(c.panel), c.log) << c.panel;
    EXPECT_EQ(ProgressBarTopForPanel(c.panel), c.progressTop) << c.panel;
  }
}

TEST(PanelLayout, ControlTableIsCompleteAndInOrder) {
  // ASSERT ends the test on a wrong count, before the rows are looked up.
  ASSERT_EQ(ControlSpecs().size(), static_cast<std::size_t>(kControlCount));
  // Comparing addresses shows that an id leads back to its own row. Two rows with one id would
  // fail, since Spec can return only one of them.
  for (const auto& spec : ControlSpecs()) EXPECT_EQ(&Spec(spec.id), &spec);
  // Step n is the control lit by frame n - 1.
  EXPECT_EQ(Spec(Control::Solve).step, 14);
  EXPECT_EQ(Spec(Control::Simulate).step, 21);
  // The 21 frames have the indexes 0 to 20, so Simulate at step 21 takes the last one.
  EXPECT_EQ(HighlightFrames().size(), 21u);
}

TEST(StepGuide, NextAndPreviousBounds) {
  EXPECT_EQ(NextStep(0, 15), 1);
  // The limit is itself a reachable step, so with a limit of 15 there is a step after 14 but none
  // after 15.
  EXPECT_EQ(NextStep(15, 15), std::nullopt);
  EXPECT_EQ(NextStep(14, 4), std::nullopt);  // a command set a step past the limit
  // Going back takes no limit, so a step that lies past it can still be left downwards.
  EXPECT_EQ(PreviousStep(14), 13);
  EXPECT_EQ(PreviousStep(0), std::nullopt);
}

TEST(StepGuide, FramesOfTheSteps) {
  // The frame does not follow from the step by one formula: steps 1 to 3 and 7 to 12 use step - 1,
  // steps 4 and 5 use their own number, step 6 uses 3, and steps 14 and 15 use step - 2.
  const std::pair<int, std::optional<int>> expected[] = {{0, std::nullopt},
                                                         {1, 0},
                                                         {2, 1},
                                                         {3, 2},
                                                         {4, 4},
                                                         {5, 5},
                                                         {6, 3},
                                                         {7, 6},
                                                         {8, 7},
                                                         {9, 8},
                                                         {10, 9},
                                                         {11, 10},
                                                         {12, 11},
                                                         {13, std::nullopt},
                                                         {14, 12},
                                                         {15, 13},
                                                         {16, std::nullopt},
                                                         {21, std::nullopt}};
  for (const auto& [step, frame] : expected) EXPECT_EQ(GuidePageOf(step).frame, frame) << step;
  EXPECT_FALSE(GuidePageOf(13).label.has_value());
  EXPECT_TRUE(GuidePageOf(0).hidePanel);
  EXPECT_TRUE(GuidePageOf(2).showPanel);
}

// The guide label and the frame's text of every step. The steps without a frame keep the label
// of the step shown before; every step with a frame names its own command.
TEST(StepGuide, TextOfEveryStep) {
  struct Case {
    int step;
    const char* label;  // nullptr: unchanged
    const char* text;   // start of the frame's text
  };
  // An empty text matches any start, so the rows for steps 10 and 11 check the label and the
  // forbidden names but not the wording of the frame.
  const Case cases[] = {
      {0, "\nDUVRA Tutorial Help Steps press <<.....>> to novigate steps", ""},
      {1,
       "\nPlease Open exist or new DXF drawing in the drawing window then click Start\nOr open "
       ".xlsx workbook and Import Profile data",
       "Duvra work with DXF drawing Object or with .xlsx workbook data \r\n1)You can connect the "
       "drawing window with its DXF drawing \r\n\r\n2) You can Import data from .xlsx workbook"},
      {2, "\nPlease Draw line in the DXF drawing and insert endBlock in endpoint of sewer system",
       "After connection to the drawing window ,DUVRA makes Layers and block"},
      {3,
       "Click to Match for seting  xdata table of model to sewer objects \nEach time for Msg Match "
       "Erorr click to Match",
       "Duvra after Edit make Xdata for each sewer line"},
      {4, "Click to SetLateral By Len", "After match data you can set to lataral by length."},
      {5, "Click to SetLateral By color ", "For set Lateral you can change upstream line color"},
      {6, "Click to Mhname for manhole name", "For manhole name Duvra get first number"},
      {7, "Click to Elv-set for set ground elevation of manholes from elevation codes",
       "For elevation set please set elevation code"},
      {8, "Click to Gelv for set Gelv text to (Z) coordinate of sewer lines",
       "After set and edit Gelv text click to Gelv"},
      {9, "Click to Region for set area and density of each sewer zone",
       "Region is area of sewer zone"},
      {10, "Click to GetData for Getdata from DXF drawing sewer model", ""},
      {11, "Click to Progect for set project data and criteria", ""},
      {12, "Click to Diameter for set Diameter data need for design sewer model ",
       "You can define all economic pipe diameter"},
      {13, nullptr, ""},
      {14, "Click to Solve for hydraulic and invert calculation of sewer model ",
       "After defined data click to Solve. DUVRA first check data and then solve sewer system"},
      {15, "Click to View for Design sewer model ON PROFILE ",
       "Duvra preform Profile view of sewer model"},
      {16, nullptr, ""},
      {17, nullptr, ""},
      {18, nullptr, ""},
      {19, nullptr, ""},
      {20, nullptr, ""},
      {21, nullptr, ""},
  };
  for (const Case& c : cases) {
    const GuidePage page = GuidePageOf(c.step);
    // Step 0 has a label but no frame, so a missing frame is asserted only for rows without a
    // label.
    if (c.label == nullptr) {
      EXPECT_FALSE(page.label.has_value()) << c.step;
      EXPECT_FALSE(page.frame.has_value()) << c.step;
    } else {
      EXPECT_EQ(page.label, std::string(c.label)) << c.step;
    }
    EXPECT_TRUE(page.frameText.starts_with(c.text)) << c.step << ": " << page.frameText;
    // No text sends the user to a program that is not part of this system.
    for (const std::string& text : {page.label.value_or(""), page.frameText})
      for (const char* name : {"Acad", "ACAD", "AutoCAD", "Autocad", "Excel data", "from Excel "})
        EXPECT_EQ(text.find(name), std::string::npos) << c.step << ": " << text;
  }
}

TEST(ReportHeader, CaptionsFromTheCriteria) {
  model::ProjectCriteria c;
  c.lpcd1 = 150;
  c.lpcd2 = 200;
  c.connect1 = 100;
  c.infiltrationType = 3;
  c.infiltrationFirst = 0.5;
  c.inflowType = 4;
  c.inflowFirst = 10;
  c.inflowEnd = 12;
  c.population1Type = 2;
  // WriteReportHeader changes this array in place, so an index it skips still holds what was there
  // before.
  auto captions = InitialHeaderCaptions();
  WriteReportHeader({c, false, "net.dxf", "01/02/2026 10:00"}, captions);
  EXPECT_EQ(captions[0], "LPCD1=150");
  // The second value of a pair stands ten places after the first: 0 and 10, 3 and 13, 4 and 14, 5
  // and 15.
  EXPECT_EQ(captions[10], "LPCD2=200");
  EXPECT_EQ(captions[1], "%1=100");
  EXPECT_EQ(captions[3], "Pop");
  EXPECT_EQ(captions[13], " ");  // population type 0: not written
  EXPECT_EQ(captions[4], "I=0.5Curve");
  EXPECT_EQ(captions[14], "I=Curve");
  EXPECT_EQ(captions[5], "If=10%Peack");
  EXPECT_EQ(captions[15], "If=12%Peak");
  EXPECT_EQ(captions[20], "net.dxf");
  EXPECT_EQ(captions[21], "Date=01/02/2026 10:00");

  // Type 3 drops the percent sign that type 4 writes, so 40 becomes If=40Lpcd in place 5.
  c.inflowType = 3;
  c.inflowFirst = 40;
  c.inflowEnd = 50;
  // The first call left net.dxf here. Blanking it lets the last check tell a kept caption from one
  // written again.
  captions[20] = " ";
  WriteReportHeader({c, true, "net.dxf", ""}, captions);
  EXPECT_EQ(captions[5], "If=40Lpcd");
  EXPECT_EQ(captions[15], "If=50lpcd");
  EXPECT_EQ(captions[20], " ");  // Excel mode keeps the drawing caption
}
