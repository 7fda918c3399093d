// Set Sheet: generated sheets, frames, the reference grid, the sheet names on the lines and the
// settings kept on the project marker.

#include "plantools/sheet_index.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cad/document.h"
#include "cad/dxf/dxf_file.h"
#include "plantools_test_bench.h"

namespace duvra::plantools {
namespace {

using testing::Bench;
using testing::P;

// Serves both as the input of a case and as the record expected afterwards. A length and height of
// 0 end up as 600 and 400, and rows and columns of 0 as 1 and 1.
struct Settings {
  float originX = 0, originY = 0, length = 0, height = 0, grid = 0, rows = 0, cols = 0;
};

struct LineCase {
  cad::Point3 a, b;
  std::string sheet;  // item 8 afterwards
};

struct Frame {
  double x0, y0, x1, y1;
};

struct Label {
  std::string text;
  double x, y;
};

// One drawing before and after Set Sheet. With inserts present, the frames follow those sheets and
// not the origin, rows and columns of the settings.
struct Case {
  const char* what;
  Settings settings;
  std::vector<cad::Point3> inserts;  // sheets already in the drawing (600 by 400, named "S<k>")
  std::vector<LineCase> lines;
  std::vector<Frame> frames;
  std::size_t gridTexts;
  std::vector<Label> labels;  // some of the grid's labels
  Settings record;            // the marker's Sheetindex record afterwards
};

// Five vertices of x, y, z, from the lower left corner up, across, down and back to the start. The
// polyline's coordinates are compared exactly, so the direction and the repeated first corner
// matter.
std::vector<double> Corners(const Frame& f) {
  return {f.x0, f.y0, 0, f.x0, f.y1, 0, f.x1, f.y1, 0, f.x1, f.y0, 0, f.x0, f.y0, 0};
}

// The generated origin works on each axis by itself. In the third case x starts at 120, the later
// 50 takes it down to 0, and y keeps its first value 50 because no later point is smaller. In the
// two-row case the letter is the row, counted downwards, and the number is the column. The start
// point decides the sheet: the line from x 1600 to 1500 gets "*A2", though it ends inside "*A1".
TEST(SetSheet, FramesGridAndSheetNames) {
  // In the grid case 600 / 100 + 1 gives 7 letters and 400 / 100 + 1 gives 5 numbers. The letters
  // stand 30 below the sheet's lower edge (1500 - 30 = 1470) and the numbers 30 left of its left
  // edge (1050 - 30 = 1020). The numbers fall as y rises, from 6 at 1450 to 2 at 1850.
  const Case cases[] = {
      {"generated origin: first point taken unrounded, one default sheet, no grid",
       {},
       {},
       {{P(1180, 5610), P(1250, 5650), "*A1"}, {P(1234.5, 5678.9), P(1300, 5700), "*A1"}},
       {{1180, 5610, 1780, 6010}},
       0,
       {},
       {1180, 5610, 600, 400, 0, 1, 1}},
      {"generated origin taken down to the hundred below a later, smaller point",
       {},
       {},
       {{P(1234.5, 5678.9), P(1300, 5700), "*A1"}, {P(1180, 5610), P(1250, 5650), "*A1"}},
       {{1100, 5600, 1700, 6000}},
       0,
       {},
       {1100, 5600, 600, 400, 0, 1, 1}},
      {"generated origin taken down to x 0 stays there",
       {},
       {},
       {{P(120, 50), P(50, 80), "*A1"}, {P(80, 60), P(200, 70), "*A1"}},
       {{0, 50, 600, 450}},
       0,
       {},
       {0, 50, 600, 400, 0, 1, 1}},
      {"two sheets side by side, two rows: shared edge goes to the later sheet",
       {1000, 2000, 600, 400, 0, 2, 2},
       {},
       {{P(1100, 2100), P(1200, 2100), "*A1"},
        {P(1600, 2200), P(1500, 2200), "*A2"},
        {P(1700, 1700), P(1800, 1700), "*B2"},
        {P(900, 2100), P(1100, 2150), "A"}},  // starts outside every sheet: kept
       {{1000, 2000, 1600, 2400},
        {1600, 2000, 2200, 2400},
        {1000, 1600, 1600, 2000},
        {1600, 1600, 2200, 2000}},
       0,
       {},
       {1000, 2000, 600, 400, 0, 2, 2}},
      {"grid of a sheet placed off the grid",
       {1000, 2000, 600, 400, 100, 1, 1},
       {P(1050, 1500)},
       {{P(1100, 1600), P(1200, 1600), "S1"}},
       {{1050, 1500, 1650, 1900}},
       7 + 5,
       {{"A", 1050, 1470}, {"G", 1650, 1470}, {"6", 1020, 1450}, {"2", 1020, 1850}},
       {1000, 2000, 600, 400, 100, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new bench for each case, so frames and grid texts of the case before are not counted.
    Bench bench;
    // This marker has no Sheetindex record yet, so the run works from the criteria set below and
    // has to create the record itself.
    cad::Text& marker = bench.Text("DUVRA", P(0, 0), "DUVRA");
    bench.criteria.sheetOriginX = c.settings.originX;
    bench.criteria.sheetOriginY = c.settings.originY;
    bench.criteria.sheetLength = c.settings.length;
    bench.criteria.sheetHeight = c.settings.height;
    bench.criteria.gridSpace = c.settings.grid;
    bench.criteria.sheetRows = c.settings.rows;
    bench.criteria.sheetCols = c.settings.cols;
    int k = 0;
    for (const cad::Point3& at : c.inserts) {
      cad::Insert& sheet = bench.Model().InsertBlock(at, "sheetBlock", 1, 1, 1, 0);
      // Name and height are set here; the length keeps the block's own value, and the expected
      // frame is 600 wide.
      for (cad::Attribute* attribute : sheet.GetAttributes()) {
        if (attribute->TagString() == "Name") attribute->SetTextString("S" + std::to_string(++k));
        if (attribute->TagString() == "height=") attribute->SetTextString("400");
      }
    }
    std::vector<cad::Line*> lines;
    int number = 0;
    // Lines are numbered from 1, so the check below can tell whether writing the sheet name left
    // the line's own number in place.
    for (const LineCase& l : c.lines) lines.push_back(&bench.SewerLine(l.a, l.b, ++number));
    ASSERT_EQ(SetSheet(bench.context, "sewer"), Outcome::Done);

    const std::vector<cad::Entity*> frames = bench.On("POLYLINE", "sheet-index");
    // Stops here on a wrong count, because the loop indexes c.frames by the position of the drawn
    // frame. The frames are expected row by row, left to right.
    ASSERT_EQ(frames.size(), c.frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(static_cast<cad::Polyline*>(frames[i])->Coordinates(), Corners(c.frames[i])) << i;
    }
    const std::vector<cad::Entity*> texts = bench.On("TEXT", "GRID");
    EXPECT_EQ(texts.size(), c.gridTexts);
    for (const Label& label : c.labels) {
      bool found = false;
      for (cad::Entity* e : texts) {
        const auto* t = static_cast<cad::Text*>(e);
        const cad::Point3 at = t->InsertionPoint();
        // Exact comparison works because the expected label positions are whole numbers.
        found |= t->TextString() == label.text && at.x == label.x && at.y == label.y;
      }
      EXPECT_TRUE(found) << label.text << " at " << label.x << "," << label.y;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i]->GetXData("MAA").Text(8), c.lines[i].sheet) << "line " << i + 1;
      EXPECT_EQ(lines[i]->GetXData("MAA").Number(1), static_cast<double>(i + 1));
    }
    const cad::XData record = marker.GetXData("Sheetindex");
    // The record's name is item 0 and the seven settings are items 1 to 7, in the order of the
    // array below.
    ASSERT_EQ(record.Size(), 8u);
    const float expected[] = {c.record.originX, c.record.originY, c.record.length, c.record.height,
                              c.record.grid,    c.record.rows,    c.record.cols};
    for (std::size_t i = 1; i <= 7; ++i) {
      EXPECT_EQ(record.Number(i), static_cast<double>(expected[i - 1])) << "item " << i;
    }
    EXPECT_TRUE(bench.Logged("Setsheet..."));
  }
}

// A drawing without sheets and a Sheet Index page of nothing but 0 (the record on the marker all
// 0) gets the one default sheet *A1 of 600 by 400 at the generated origin, and the record then
// holds that origin, 600, 400, 0, 1, 1. No box: after the run's own last line the log says the
// page was empty and how to get sheets of one's own. A drawing that has sheets needs no page.
TEST(SetSheet, AnEmptySheetIndexPageDrawsTheDefaultSheetAndSaysSo) {
  // Both runs use the same empty page; just the presence of a sheet decides whether the note is
  // logged.
  for (const bool sheetInDrawing : {false, true}) {
    SCOPED_TRACE(sheetInDrawing ? "a sheet in the drawing" : "no sheet");
    Bench bench;
    cad::Text& marker = bench.Text("DUVRA", P(0, 0), "DUVRA");
    cad::XData zeros;
    zeros.Append(1001, std::string("Sheetindex"));
    for (int k = 0; k < 7; ++k) zeros.Append(1040, 0.0);
    marker.SetXData(zeros);
    if (sheetInDrawing) bench.Model().InsertBlock(P(1000, 2000), "sheetBlock", 1, 1, 1, 0);
    // The first point is also the smallest on both axes, so the origin stays at 1180, 5610 and is
    // not taken down to a hundred.
    cad::Line& first = bench.SewerLine(P(1180, 5610), P(1250, 5650), 1);
    cad::Line& second = bench.SewerLine(P(1234.5, 5678.9), P(1300, 5700), 2);

    ASSERT_EQ(SetSheet(bench.context, "sewer"), Outcome::Done);
    EXPECT_TRUE(bench.ui.messages().empty());
    const std::vector<cad::Entity*> frames = bench.On("POLYLINE", "sheet-index");
    ASSERT_EQ(frames.size(), 1u);
    const std::vector<std::string> log = bench.ui.logLines();
    ASSERT_FALSE(log.empty());
    // With a sheet in the drawing the run's own line must be the last one, with no note after it.
    // The checks below concern the generated sheet and are skipped.
    if (sheetInDrawing) {
      EXPECT_EQ(log.back(), "Setsheet...");
      continue;
    }
    const cad::Box2 frame = frames[0]->PlanExtents();
    EXPECT_EQ(std::vector<double>({frame.minX, frame.minY, frame.maxX, frame.maxY}),
              std::vector<double>({1180, 5610, 1780, 6010}));
    // The default sheet has to exist as a block insert too, not only as a frame. The null layer
    // argument leaves the search open to every layer.
    const std::vector<cad::Entity*> inserts =
        bench.Doc().EntitiesOfTypeAndLayer({cad::EntityType::Insert}, nullptr);
    ASSERT_EQ(inserts.size(), 1u);
    // A map makes the comparison independent of the attributes' order, while a missing or
    // additional tag still fails.
    std::map<std::string, std::string> attributes;
    for (const cad::Attribute* a : static_cast<cad::Insert*>(inserts[0])->GetAttributes())
      attributes[std::string(a->TagString())] = a->TextString();
    EXPECT_EQ(attributes, (std::map<std::string, std::string>{
                              {"Name", "*A1"}, {"length=", "600"}, {"height=", "400"}}));
    EXPECT_EQ(bench.On("TEXT", "GRID").size(), 0u);
    EXPECT_EQ(first.GetXData("MAA").Text(8), "*A1");
    EXPECT_EQ(second.GetXData("MAA").Text(8), "*A1");
    const cad::XData record = marker.GetXData("Sheetindex");
    ASSERT_EQ(record.Size(), 8u);
    const double expected[] = {1180, 5610, 600, 400, 0, 1, 1};
    for (std::size_t i = 1; i <= 7; ++i) EXPECT_EQ(record.Number(i), expected[i - 1]) << i;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Setsheet...");
    EXPECT_EQ(log.back(), EmptySheetIndexNote(1180, 5610));
    // The comparison above would hold for whatever wording the function returns, so the phrases
    // the user needs are checked literally as well.
    EXPECT_NE(log.back().find("was empty"), std::string::npos);
    EXPECT_NE(log.back().find("from X 1180, Y 5610"), std::string::npos);
  }
}

// The settings come from the project marker and go back to it, whatever other texts stand on
// its layer before it.
TEST(SetSheet, SettingsAreReadFromAndWrittenToTheProjectMarker) {
  Bench bench;
  const auto sheetIndex = [](std::initializer_list<double> items) {
    cad::XData record;
    record.Append(1001, std::string("Sheetindex"));
    for (double v : items) record.Append(1040, v);
    return record;
  };
  // Drawn before the marker and on the same layer, with a valid record of its own. A search that
  // took the first text on the layer would read 5000, 5000, 300, 200 from here.
  cad::Text& note = bench.Text("Levels checked", P(0, 0), "DUVRA");
  note.SetXData(sheetIndex({5000, 5000, 300, 200, 0, 1, 1}));
  // The mixed case shows that the marker is recognised without regard to capitals.
  cad::Text& marker = bench.Text("Duvra", P(0, 0), "DUVRA");
  marker.SetXData(sheetIndex({1000, 2000, 600, 400, 0, 1, 1}));
  // Starts inside the marker's sheet (1000 to 1600 by 2000 to 2400) and far outside the note's, so
  // the name "*A1" also tells which settings were used.
  cad::Line& line = bench.SewerLine(P(1100, 2100), P(1200, 2100), 1);

  ASSERT_EQ(SetSheet(bench.context, "sewer"), Outcome::Done);
  EXPECT_EQ(bench.criteria.sheetOriginX, 1000.0f);
  EXPECT_EQ(bench.criteria.sheetLength, 600.0f);
  EXPECT_EQ(line.GetXData("MAA").Text(8), "*A1");
  EXPECT_EQ(note.GetXData("Sheetindex").Number(1), 5000.0);
  EXPECT_EQ(note.GetXData("Sheetindex").Number(3), 300.0);
  EXPECT_EQ(marker.GetXData("Sheetindex").Number(3), 600.0);
  EXPECT_EQ(marker.GetXData("Sheetindex").Number(4), 400.0);
}

// The sample town's network starts 1.5 m left of x 5000: a generated sheet as large as the
// network starts at or before every line, so every line gets its name.
TEST(SetSheet, AGeneratedSheetNamesEveryLineOfTheSampleTown) {
  Bench bench;
  bench.Text("DUVRA", P(0, 0), "DUVRA");
  // Only the size is given. The origin stays unset, so it is generated from the lines.
  bench.criteria.sheetLength = 800;
  bench.criteria.sheetHeight = 600;
  const dxf::ReadResult town = dxf::LoadDxf(std::string(DUVRA_SAMPLES) + "/town.dxf");
  std::vector<cad::Line*> lines;
  for (cad::Entity* entity :
       town.document->EntitiesOfTypeAndLayer({cad::EntityType::Line}, nullptr)) {
    if (entity->Layer() != "sewer") continue;
    const auto* line = static_cast<cad::Line*>(entity);
    // The lines are redrawn in the bench with new records, since Set Sheet works on the bench's
    // drawing and not on the loaded one.
    lines.push_back(
        &bench.SewerLine(line->StartPoint(), line->EndPoint(), static_cast<int>(lines.size()) + 1));
  }
  // Guards the final comparison, which would hold as 0 == 0 if no line had been loaded.
  ASSERT_EQ(lines.size(), 300u);
  ASSERT_EQ(SetSheet(bench.context, "sewer"), Outcome::Done);
  // The leftmost x, 4998.5, is taken down to the hundred below, so the sheet spans x 4900 to 5700
  // and y 4900 to 5500.
  EXPECT_EQ(bench.criteria.sheetOriginX, 4900.0f);
  EXPECT_EQ(bench.criteria.sheetOriginY, 4900.0f);
  std::size_t named = 0;
  for (const cad::Line* line : lines) named += line->GetXData("MAA").Text(8) == "*A1";
  EXPECT_EQ(named, lines.size());
}

// Columns count from 0 and the letters have no zero digit: 26 single letters and 676 pairs cover 0
// to 701, so 702 is the first with three. For 676, 676 - 26 = 650 = 25 x 26 + 0, which gives "ZA".
TEST(SetSheet, ColumnLettersAndSheetNames) {
  // Past "ZZ" the letters go on to three, so no two columns share them.
  const std::map<double, std::string> letters = {{0, "A"},    {25, "Z"},   {26, "AA"},  {27, "AB"},
                                                 {51, "AZ"},  {52, "BA"},  {676, "ZA"}, {677, "ZB"},
                                                 {701, "ZZ"}, {702, "AAA"}};
  for (const auto& [c, text] : letters) EXPECT_EQ(GridColumnLetters(c), text) << c;
  // The third argument picks the form: at 25 the first number becomes a letter, while at 26 it
  // stays a number and a dash separates it from the second.
  EXPECT_EQ(GeneratedSheetName(2, 3, 25), "*B3");
  EXPECT_EQ(GeneratedSheetName(12, 3, 26), "*12-3");
}

}  // namespace
}  // namespace duvra::plantools
