// The profile block definitions: their cells from the table format, built whole or not at all,
// made only when missing, and their deletion.

#include "profile/output/profile_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "cad/application.h"
#include "cad/error.h"
#include "profile/designer/designer_fixture.h"
#include "support/numbers.h"

namespace duvra::profile::output {
namespace {

using model::StyleRow;

// Absolute tolerance for coordinates, heights and angles. It is tight enough to tell 3.14159 from
// full pi at 90 degrees: the two angles differ by about 1.3e-6.
constexpr double kTol = 1e-6;

// Each test gets a new fixture object, so the application, its document and the settings start
// fresh. Within one test the document persists, and blocks made by one Define call are still there
// for the next.
class ProfileBlocksTest : public ::testing::Test {
 protected:
  // Resets the settings but not the document. Rows 1 to 16 are hidden here, while row 0 and the
  // rows from 17 on keep their default flags.
  void SetUp() override {
    settings = {};
    model::ApplyDefaultSettings(settings);
    // Start from no visible table row: each case makes the rows it needs visible.
    for (int r = 1; r <= 16; ++r) Row(r).visible = "N";
  }

  // The row number is the array index itself, without an offset. The returned reference points
  // into the settings, so a change through it is seen by the next Define call.
  StyleRow& Row(int r) { return settings.styleRows[static_cast<std::size_t>(r)]; }

  ProfileBlocksResult Define(bool excelMode = false) {
    return DefineProfileBlocks(Doc(), {.rows = settings.styleRows, .excelMode = excelMode});
  }

  cad::Document& Doc() { return app.ActiveDocument(); }
  cad::Block* BlockNamed(const std::string& name) { return Doc().Blocks().Find(name); }

  // Collects the attribute definitions in the order the block holds them, which lets the tests
  // compare by index. The block must exist, since the result of BlockNamed is dereferenced at
  // once. The pointers refer to entities in the block and are of no use after it is deleted.
  std::vector<cad::AttributeDefinition*> Attributes(const std::string& block) {
    std::vector<cad::AttributeDefinition*> found;
    for (cad::Entity* e : BlockNamed(block)->Entities()) {
      if (e->Type() == cad::EntityType::AttributeDefinition) {
        found.push_back(static_cast<cad::AttributeDefinition*>(e));
      }
    }
    return found;
  }
  // Works like Attributes, for line entities: the type is tested before the cast, and the block
  // must exist.
  std::vector<cad::Line*> Lines(const std::string& block) {
    std::vector<cad::Line*> found;
    for (cad::Entity* e : BlockNamed(block)->Entities()) {
      if (e->Type() == cad::EntityType::Line) found.push_back(static_cast<cad::Line*>(e));
    }
    return found;
  }

  model::SettingsTables settings;
  cad::Application app;
};

// A table row in the fields the cell blocks read.
struct RowCase {
  // Shown through SCOPED_TRACE, so a failed check inside the loop names its case.
  const char* what;
  int row;
  const char* name;
  const char* hSpace;
  const char* rowLocate;
  float vSpace;
  float divideLength;
  float alignment;
  const char* textHeight;
  float rotation;
  // Expected: "Text1" tick and cells, "Text2" cell.
  double tickTop, tickBottom;
  std::vector<std::tuple<std::string, std::string, double, double, int>> manholeCells;  // tag,
  // default, x, y, alignment
  std::vector<std::tuple<std::string, double, double>> pipeCells;  // tag, x, y (middle)
  double height;
};

// The expected numbers follow from the row. The tick's foot is 16 - rowLocate and its top lies
// divideLength higher; a cell's text stands vSpace above the foot. For rowLocate 20, divideLength
// 1 and vSpace 0.2 that gives -4, -3 and -3.8. A manhole cell's x is hSpace - 0.1, so 3 gives 2.9.
TEST_F(ProfileBlocksTest, CellsFollowTheTableFormatRow) {
  // An hSpace starting with M or m moves the cell from "Text1" to "Text2", and the number after
  // the letter is its x: "m1.5" gives 1.5, a lone "M" gives 0. The tick stays in "Text1" either
  // way. Where a second manhole cell is expected, in rows 3 and 9, it stands 0.5 to the right of
  // the first, has a one-blank default and stays left-aligned even if the first is middle-aligned.
  const std::vector<RowCase> cases = {
      {"manhole row, left",
       5,
       "DIST",
       "3",
       "20",
       0.2f,
       1.0f,
       0.0f,
       "0.2",
       0.0f,
       -3,
       -4,
       {{"DIST", "", 2.9, -3.8, 0}},
       {},
       0.2},
      {"manhole row, middle",
       5,
       "DIST",
       "3",
       "20",
       0.2f,
       1.0f,
       1.0f,
       "0.25",
       90.0f,
       -3,
       -4,
       {{"DIST", "", 2.9, -3.8, 4}},
       {},
       0.25},
      {"second cell of row 3, always left",
       3,
       "INV.EL",
       "2",
       "21.5",
       0.2f,
       3.0f,
       1.0f,
       "0.2",
       0.0f,
       -2.5,
       -5.5,
       {{"INV.EL", "", 1.9, -5.3, 4}, {"INV.EL1", " ", 2.4, -5.3, 0}},
       {},
       0.2},
      {"pipe row with a lower-case m",
       5,
       "DIST",
       "m1.5",
       "18.5",
       0.2f,
       0.0f,
       0.0f,
       "0.2",
       0.0f,
       -2.5,
       -2.5,
       {},
       {{"DIST", 1.5, -2.3}},
       0.2},
      {"lone M",
       7,
       "Diameter",
       "M",
       "23.5",
       0.2f,
       0.0f,
       1.0f,
       "0.2",
       0.0f,
       -7.5,
       -7.5,
       {},
       {{"DIAMETER", 0.0, -7.3}},
       0.2},
      {"empty height: 0.3",
       9,
       "Depth",
       "0",
       "22.5",
       0.2f,
       0.0f,
       0.0f,
       "",
       0.0f,
       -6.5,
       -6.5,
       {{"DEPTH", "", -0.1, -6.3, 0}, {"DEPTH1", " ", 0.4, -6.3, 0}},
       {},
       0.3},
      {"pipe row of height 0: 0.3",
       8,
       "SLOPE",
       "M0",
       "24.5",
       0.2f,
       0.0f,
       1.0f,
       "0",
       0.0f,
       -8.5,
       -8.5,
       {},
       {{"SLOPE", 0.0, -8.3}},
       0.3},
      {"stored name with leading blanks",
       6,
       "       KM",
       "1",
       "18.5",
       0.2f,
       0.0f,
       0.0f,
       "0.2",
       0.0f,
       -2.5,
       -2.5,
       {{"KM", "", 0.9, -2.3, 0}},
       {},
       0.2},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Brings back the default settings, so a field set for one case cannot leak into the next. The
    // document is not touched by this; the loop's end clears its blocks.
    SetUp();
    StyleRow& row = Row(c.row);
    row.visible = "y";
    row.name = c.name;
    row.hSpace = c.hSpace;
    row.rowLocate = c.rowLocate;
    row.vSpace = c.vSpace;
    row.divideLength = c.divideLength;
    row.alignment = c.alignment;
    row.textHeight = c.textHeight;
    row.rotation = c.rotation;
    row.colour = 6;
    // Must come after all fields are set, because the cells are built from the row as it stands
    // during this call.
    const ProfileBlocksResult result = Define();
    ASSERT_TRUE(result.Ok()) << result.error;

    const auto ticks = Lines("Text1");
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_NEAR(ticks[0]->StartPoint().y, c.tickTop, kTol);
    EXPECT_NEAR(ticks[0]->EndPoint().y, c.tickBottom, kTol);
    // Ticks take their layer from the colour of row 23, not from the table row that places them.
    // The cells further down are on layer "6", the colour given to the row itself.
    EXPECT_EQ(ticks[0]->Layer(), support::NumberText(Row(23).colour));

    const auto manhole = Attributes("Text1");
    // The size is asserted before the loop because the loop indexes the expected cells by the same
    // counter.
    ASSERT_EQ(manhole.size(), c.manholeCells.size());
    for (std::size_t i = 0; i < manhole.size(); ++i) {
      const auto& [tag, value, x, y, alignment] = c.manholeCells[i];
      EXPECT_EQ(manhole[i]->TagString(), tag);
      EXPECT_EQ(manhole[i]->PromptString(), tag);
      EXPECT_EQ(manhole[i]->TextString(), value);
      EXPECT_NEAR(manhole[i]->InsertionPoint().x, x, kTol);
      EXPECT_NEAR(manhole[i]->InsertionPoint().y, y, kTol);
      EXPECT_EQ(manhole[i]->Alignment(), alignment);
      // Only middle-aligned text is placed by its alignment point, so that point is checked for
      // alignment 4 alone.
      if (alignment == 4) {
        EXPECT_NEAR(manhole[i]->TextAlignmentPoint().x, x, kTol);
      }
      EXPECT_NEAR(manhole[i]->Height(), c.height, kTol);
      // The expected angle uses 3.14159, as the definitions do. With full pi the 90 degree case
      // would miss the tolerance.
      EXPECT_NEAR(manhole[i]->Rotation(), c.rotation * 3.14159 / 180, kTol);
      EXPECT_EQ(manhole[i]->Layer(), "6");
      // Colour 256 is ByLayer in AutoCAD's numbering: the cell shows the colour of its layer "6".
      EXPECT_EQ(manhole[i]->Color(), 256);
    }
    const auto pipe = Attributes("Text2");
    ASSERT_EQ(pipe.size(), c.pipeCells.size());
    for (std::size_t i = 0; i < pipe.size(); ++i) {
      const auto& [tag, x, y] = c.pipeCells[i];
      EXPECT_EQ(pipe[i]->TagString(), tag);
      EXPECT_EQ(pipe[i]->TextString(), " ");
      EXPECT_EQ(pipe[i]->Alignment(), cad::TextAlignment::kMiddle);
      EXPECT_NEAR(pipe[i]->TextAlignmentPoint().x, x, kTol);
      EXPECT_NEAR(pipe[i]->TextAlignmentPoint().y, y, kTol);
      EXPECT_NEAR(pipe[i]->Height(), c.height, kTol);
    }
    // The title keeps the name as stored; the table has its row line.
    cad::Text* title = nullptr;
    for (cad::Entity* e : BlockNamed("title")->Entities()) {
      if (e->Type() == cad::EntityType::Text) title = static_cast<cad::Text*>(e);
    }
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->TextString(), row.name.Text());
    // Two lines are the base line and the line of the single visible row. Without a visible row
    // only the base line is left.
    EXPECT_EQ(Lines("table").size(), 2u);
    // Existing definitions are kept by a later Define, so the next case would be checked against
    // this case's blocks unless they are removed. Layout blocks hold model and paper space and
    // have to stay.
    for (cad::Block* b : Doc().Blocks().All()) {
      if (!b->IsLayout()) b->Delete();
    }
  }
}

// The default format puts "DIST" and "       KM" on one row line (18.5), and "Mhname" 1.5 above
// it: their headings stand one above the other, in row order, within that row; a hidden row on
// the line takes no place.
TEST_F(ProfileBlocksTest, HeadingsOfRowsOnOneLineStandOneAboveTheOther) {
  model::SettingsTables defaults;
  model::ApplyDefaultSettings(defaults);
  // SetUp hid these rows; copying the whole default rows brings back their flags together with
  // their names and positions.
  for (int r : {1, 5, 6}) Row(r) = defaults.styleRows[static_cast<std::size_t>(r)];
  Row(3) = defaults.styleRows[3];
  // Row 3 is moved onto the shared line but stays hidden. If it took a place there, the heading of
  // "       KM" would stand one step higher than expected.
  Row(3).rowLocate = "18.5";
  Row(3).visible = "N";
  ASSERT_TRUE(Define().Ok());
  // Keyed by heading text, so the size check further down also shows that the hidden row 3 added
  // no fourth heading.
  std::map<std::string, double> foot;
  for (cad::Entity* e : BlockNamed("title")->Entities()) {
    if (e->Type() != cad::EntityType::Text) continue;
    const auto* text = static_cast<const cad::Text*>(e);
    std::string name(text->TextString());
    name.erase(name.find_last_not_of(' ') + 1);  // the stored 15 characters
    foot[name] = text->InsertionPoint().y;
    EXPECT_NEAR(text->Height(), 0.5, kTol);
  }
  ASSERT_EQ(foot.size(), 3u);
  // Worked out, "DIST" stands at -2.3 and "       KM" one step of 0.6 higher at -1.7. With its
  // height of 0.5 the upper heading ends at -1.2, still under the line of "Mhname" at 16 - 17 =
  // -1.
  EXPECT_NEAR(foot["DIST"], 16 - 18.5 + 0.2, kTol);
  EXPECT_NEAR(foot["       KM"], foot["DIST"] + 0.6, kTol);
  EXPECT_LE(foot["       KM"] + 0.5, 16 - 17.0) << "below the row line of Mhname";
  EXPECT_NEAR(foot["Mhname"], 16 - 17 + 0.2, kTol);
}

// A name with an inner blank or an empty name cannot serve as an attribute tag. Such a row costs
// only its own cell and adds a note; the result is still Ok and all ten blocks are made.
TEST_F(ProfileBlocksTest, RowNamesThatCannotBeTagsLoseTheirCellOnly) {
  Row(1).visible = "Y";
  Row(1).name = "A B";  // a blank inside
  Row(2).visible = "Y";
  Row(2).name = "";
  Row(2).hSpace = "M1";
  Row(5).visible = "Y";
  Row(5).name = "DIST";
  Row(5).hSpace = "2";
  const ProfileBlocksResult result = Define();
  ASSERT_TRUE(result.Ok()) << result.error;
  EXPECT_EQ(result.defined.size(), 10u);
  ASSERT_EQ(Attributes("Text1").size(), 1u);
  EXPECT_EQ(Attributes("Text1")[0]->TagString(), "DIST");
  EXPECT_TRUE(Attributes("Text2").empty());
  // The three ticks belong to rows 1, 2 and 5. Row 2 is a pipe row through its "M1", yet its tick
  // is in "Text1" as well.
  EXPECT_EQ(Lines("Text1").size(), 3u);  // every visible row keeps its tick
  ASSERT_EQ(result.notes.size(), 2u);
  EXPECT_NE(result.notes[0].find("\"A B\""), std::string::npos);
}

// Blocks without row content are still defined. "Text1" stays empty, while "Text2" holds one line
// of zero length.
TEST_F(ProfileBlocksTest, WithoutVisibleTableRowsOnlyTheBaseLinesAreMade) {
  ASSERT_TRUE(Define().Ok());
  EXPECT_EQ(Lines("table").size(), 1u);
  EXPECT_EQ(BlockNamed("title")->Count(), 1u);
  EXPECT_EQ(BlockNamed("Text1")->Count(), 0u);
  ASSERT_EQ(BlockNamed("Text2")->Count(), 1u);
  const cad::Line* zero = Lines("Text2")[0];
  EXPECT_EQ(zero->StartPoint(), zero->EndPoint());
}

TEST_F(ProfileBlocksTest, FixedBlocksCarryTheirLabels) {
  // These two colours choose the layers expected below: row 2 gives layer "5" to "From" and
  // "Next-Last", and row 23 gives layer "8" to "Kadr".
  Row(2).colour = 5;
  Row(23).colour = 8;
  ASSERT_TRUE(Define().Ok());
  struct Expected {
    const char* block;
    std::vector<std::string> tags;
    double height;
    const char* layer;
  };
  for (const Expected& e : std::vector<Expected>{
           {"From", {"INV", "DWG", "MH", "DIAS"}, 0.18, "5"},
           {"Next-Last", {"MH", "Dia", "Slope", "DWG"}, 0.2, "5"},
           {"Kadr",
            {"DWG", "mh1", "mh2", "mh3", "Dia1", "Dia2", "Dia3", "len1", "len2", "len3"},
            0.2,
            "8"}}) {
    SCOPED_TRACE(e.block);
    const auto attributes = Attributes(e.block);
    ASSERT_EQ(attributes.size(), e.tags.size());
    for (std::size_t i = 0; i < attributes.size(); ++i) {
      EXPECT_EQ(attributes[i]->TagString(), e.tags[i]);
      EXPECT_NEAR(attributes[i]->Height(), e.height, kTol);
      EXPECT_EQ(attributes[i]->Layer(), e.layer);
    }
  }
  EXPECT_NEAR(Attributes("From")[0]->Rotation(), 90 * 3.14159 / 180, kTol);
  // Colour 0 is ByBlock in AutoCAD's numbering, so this label takes the colour of the insert that
  // shows it.
  EXPECT_EQ(Attributes("Kadr")[1]->Color(), 0);
  EXPECT_EQ(Attributes("Kadr")[1]->TextString(), "0");
  EXPECT_NEAR(Lines("Kadr")[0]->EndPoint().x, 84, kTol);
  // A wider sheet layout gets a wider frame.
  Doc().Blocks().Find("Kadr")->Delete();
  ASSERT_TRUE(
      DefineProfileBlocks(Doc(), {.rows = settings.styleRows, .sheetFrameWidth = 102.6}).Ok());
  EXPECT_NEAR(Lines("Kadr")[0]->EndPoint().x, 102.6, kTol);
  // The reference-level mark: two lines and a wide red polyline.
  ASSERT_EQ(BlockNamed("Rl")->Count(), 3u);
  // Items count from 0, so this is the third entity. The cast does not test the type; it relies on
  // the polyline being added after the two lines.
  const auto& mark = static_cast<const cad::Polyline&>(BlockNamed("Rl")->Item(2));
  double start = 0, end = 0;
  mark.GetWidth(0, start, end);
  EXPECT_NEAR(start, 0.1, kTol);
  EXPECT_EQ(mark.Color(), 1);
  for (cad::Entity* e : BlockNamed("North")->Entities()) EXPECT_EQ(e->Layer(), "Pview");
  // Layers: "9" in colour 9, the rows' colour layers in their colours.
  EXPECT_EQ(Doc().Layers().Item("9").Color(), 9);
  EXPECT_EQ(Doc().Layers().Item("8").Color(), 8);
}

TEST_F(ProfileBlocksTest, ExistingDefinitionsStayAndExcelModeHasNoKeyplan) {
  // The lower-case spelling is deliberate: block names are compared without regard to case, so
  // this counts as the existing "Text1". The single circle makes it easy to see that nothing was
  // added or replaced.
  cad::Block& own = Doc().Blocks().Add({}, "text1");
  own.AddCircle({0, 0, 0}, 1.0);
  const ProfileBlocksResult result = Define(/*excelMode=*/true);
  ASSERT_TRUE(result.Ok());
  // Eight of the ten blocks, in the order they are made. "Text1" is missing because it existed,
  // "Keyplan" because of Excel mode.
  EXPECT_EQ(result.defined, (std::vector<std::string>{"table", "title", "Text2", "From",
                                                      "Next-Last", "Kadr", "Rl", "North"}));
  EXPECT_EQ(BlockNamed("TEXT1"), &own);
  EXPECT_EQ(own.Count(), 1u);
  EXPECT_EQ(BlockNamed("Keyplan"), nullptr);
  // A second run finds them all.
  EXPECT_TRUE(Define(true).defined.empty());
}

// A layer is named after the row's colour number, but takes that number as its colour only within
// 1 to 255. Layer "0" therefore keeps colour 7, layer "300" is made with colour 7, and -1 makes no
// layer at all.
TEST_F(ProfileBlocksTest, ColoursOutsideOneTo255LeaveTheLayerColourAlone) {
  Row(21).colour = 0;   // rows 21..25 take part whatever their flag
  Row(22).colour = -1;  // below 0: no layer
  Row(24).colour = 300;
  const ProfileBlocksResult result = Define();
  ASSERT_TRUE(result.Ok()) << result.error;
  EXPECT_EQ(Doc().Layers().Item("0").Color(), 7);
  EXPECT_EQ(Doc().Layers().Find("-1"), nullptr);
  EXPECT_EQ(Doc().Layers().Item("300").Color(), 7);
  EXPECT_EQ(result.notes.size(), 2u);
}

TEST_F(ProfileBlocksTest, ADefinitionThatFailsIsNotLeftBehind) {
  Row(4).visible = "Y";
  // The heading's height is 16 - rowLocate + vSpace, so an infinite vSpace gives no finite
  // position and "title" fails halfway.
  Row(4).vSpace = std::numeric_limits<float>::infinity();  // the title text cannot be placed
  const ProfileBlocksResult result = Define();
  EXPECT_FALSE(result.Ok());
  // Blocks finished before the failure stay and are reported. The failed one is removed whole, and
  // the ones after it are not tried.
  EXPECT_EQ(result.defined, std::vector<std::string>{"table"});
  EXPECT_EQ(BlockNamed("title"), nullptr);
  // Mended, the next preparation makes the rest.
  Row(4).vSpace = 0.2f;
  // Nine is ten less the "table" kept from the failed run. A half-built "title" left behind would
  // have counted as existing and never been mended.
  EXPECT_EQ(Define().defined.size(), 9u);
}

TEST_F(ProfileBlocksTest, KeyplanHoldsTheNetworkFromItsCorner) {
  acad::DrawingSession drawing;
  cad::Line& a = Doc().ModelSpace().AddLine({100, 200, 0}, {160, 200, 0});
  cad::Line& b = Doc().ModelSpace().AddLine({160, 200, 0}, {160, 260, 0});
  // The list has empty slots at both ends, and lineCount 3 takes in index 3. Null entries are
  // passed over, so just the two real lines reach the block.
  drawing.lineObjects = {nullptr, &a, &b, nullptr};
  const ProfileBlocksResult result = DefineProfileBlocks(Doc(), {.rows = settings.styleRows,
                                                                 .planMinX = 90,
                                                                 .planMinY = 190,
                                                                 .drawing = &drawing,
                                                                 .lineCount = 3});
  ASSERT_TRUE(result.Ok());
  cad::Block* plan = BlockNamed("KEYPLAN");
  ASSERT_NE(plan, nullptr);
  // The plan's minimum corner becomes the block's origin, while the copied lines keep their
  // drawing coordinates: the second still ends at (160, 260). On insertion the corner (90, 190)
  // lands on the insertion point.
  EXPECT_EQ(plan->Origin(), (cad::Point3{90, 190, 0}));
  ASSERT_EQ(Lines("Keyplan").size(), 2u);
  EXPECT_EQ(Lines("Keyplan")[1]->EndPoint(), (cad::Point3{160, 260, 0}));
  EXPECT_EQ(Lines("Keyplan")[1]->Color(), 0);
}

// --- The designer's commands -----------------------------------------------------------------

class ProfileBlockCommandsTest : public designer::testing::SolvedBranchTest {
 protected:
  ProfileBlockCommandsTest() : SolvedBranchTest("blocks") {}

  // The base set-up and the solved network come first; then the session is pointed at this
  // fixture's own document. The commands take their drawing from the session, so without these
  // assignments they would have none to work on.
  void SetUp() override {
    SolvedBranchTest::SetUp();
    SolveAndOpen();
    cad::Document& doc = app.ActiveDocument();
    session.drawing.acadDoc = &doc;
    session.drawing.paperSpace = &doc.PaperSpace();
    session.drawing.modelSpace = &doc.ModelSpace();
  }
  cad::Document& Doc() { return app.ActiveDocument(); }

  cad::Application app;
};

TEST_F(ProfileBlockCommandsTest, SetBlockRebuildsFromTheFormatAndDelBlockErasesInserts) {
  // Set to a value other than 0 so that the reset done by cfgplot can be seen.
  designer.state.levelMode = 1;
  Doc().Blocks().Add({}, "text1").AddCircle({0, 0, 0}, 1.0);
  ASSERT_TRUE(cfgplot(session, designer, feedback));
  EXPECT_EQ(designer.state.levelMode, 0);
  EXPECT_EQ(Doc().Blocks().Item("TEXT1").Count(), 1u);  // kept as it was

  // Set Block: the old "text1" goes, the new follows the table format; North stays.
  cad::Block& north = Doc().Blocks().Item("North");
  Doc().PaperSpace().InsertBlock({0, 0, 0}, "Kadr", 1, 1, 1, 0);
  Doc().PaperSpace().InsertBlock({0, 0, 0}, "North", 1, 1, 1, 0);
  const int passes = designer.PassCount();
  SetProfileBlocks(session, designer, feedback);
  EXPECT_GT(designer.PassCount(), passes);
  // The lookup ignores case, so the stored spelling is what shows the replacement: "text1" was the
  // test's own block, "Text1" is the rebuilt one.
  EXPECT_EQ(Doc().Blocks().Find("TEXT1")->Name(), "Text1");
  EXPECT_GT(Doc().Blocks().Item("TEXT1").Count(), 1u);
  EXPECT_EQ(Doc().Blocks().Find("North"), &north);
  EXPECT_EQ(Doc().PaperSpace().Count(), 1u);  // the frame insert is erased, North's is kept

  // Del Block twice: the second finds its selection set, erases and deletes nothing.
  DeleteProfileBlocks(session, designer, feedback);
  EXPECT_EQ(Doc().Blocks().Find("KADR"), nullptr);
  // The selection set made by the first run is still in the document, so this run has to reuse it
  // rather than fail on the name. With the blocks gone there is also nothing left to delete, and
  // neither leads to a message.
  DeleteProfileBlocks(session, designer, feedback);
  EXPECT_NE(Doc().Blocks().Find("North"), nullptr);
  EXPECT_NE(Doc().SelectionSets().Find("TEST_SS1"), nullptr);
  EXPECT_TRUE(feedback.messages.empty());
}

TEST_F(ProfileBlockCommandsTest, ARefusedDeletionIsShownOnceAndEndsTheCommand) {
  ASSERT_TRUE(cfgplot(session, designer, feedback));
  // An insert inside another block is out of the selection's reach: its definition stays.
  Doc().Blocks().Add({}, "SHEET").InsertBlock({0, 0, 0}, "KADR", 1, 1, 1, 0);
  const int passes = designer.PassCount();
  // Called directly first, so that the refusal flag and the single message can be checked without
  // the command around it.
  const ProfileBlocksDeletion deletion = EraseProfileBlocks(Doc(), feedback);
  EXPECT_TRUE(deletion.refused);
  EXPECT_EQ(feedback.messages, std::vector<std::string>{"Erase All Profile for Redefine"});
  EXPECT_NE(Doc().Blocks().Find("KADR"), nullptr);
  DeleteProfileBlocks(session, designer, feedback);
  EXPECT_EQ(designer.PassCount(), passes);  // no redraw after a refusal
}

TEST_F(ProfileBlockCommandsTest, WithoutADrawingNothingHappens) {
  session.drawing.acadDoc = nullptr;
  designer.state.levelMode = 1;
  EXPECT_FALSE(cfgplot(session, designer, feedback));
  // The level mode is reset even though the command then returns false for lack of a document.
  EXPECT_EQ(designer.state.levelMode, 0);
  EXPECT_TRUE(feedback.messages.empty());
}

}  // namespace
}  // namespace duvra::profile::output
