/*
 * Types texts into single catalogue columns through the fixture's Set and checks where they land:
 * the line table, the line entity's end points, its extended data, or the settings, results and
 * diameter tables. SetUp draws the lines first, because entities and extended data items exist
 * only once that is done. The returned edit tells whether the value was stored and carries notes
 * for parts that could not follow. Neighbouring lines, rows and items are compared as well, so a
 * value that spills over shows up.
 */
#include <gtest/gtest.h>

#include <string>

#include "catalogue_fixture.h"

namespace duvra::catalogue {
namespace {

using testing::CatalogueFixture;

class ColumnSetterTest : public ::testing::Test {
 protected:
  void SetUp() override { f.DrawLines(); }
  // Returns a reference into the live table, so a check made after Set sees the new value; a test
  // that needs the old state has to take a copy.
  model::SewerLine& Line(int i) { return f.network.sewerLines[static_cast<std::size_t>(i)]; }
  cad::Value Item(int line, std::string_view app, std::size_t k) {
    return f.XData(line, app).values[k];
  }
  CatalogueFixture f;
};

TEST_F(ColumnSetterTest, LeadingNumberGoesToRecordAndExtendedData) {
  EXPECT_TRUE(f.Set(3, 3, "12.5ha").stored);
  // 12.5 is exact in float and double, so the record's float and the drawing's double can both be
  // compared without a tolerance.
  EXPECT_EQ(Line(3).area1, 12.5f);
  EXPECT_EQ(Item(3, "SEWER", 4), cad::Value(12.5));
  // A text without a number is refused where the design reads the number: nothing changes.
  EXPECT_EQ(f.Set(3, 3, "ha").refusal, "is not a number");
  EXPECT_EQ(Line(3).area1, 12.5f);
  EXPECT_EQ(Item(3, "SEWER", 4), cad::Value(12.5));
  // "0" is a number.
  EXPECT_TRUE(f.Set(3, 3, "0").stored);
  EXPECT_EQ(Line(3).area1, 0.0f);
  EXPECT_EQ(Item(3, "SEWER", 4), cad::Value(0.0));
  EXPECT_EQ(Item(3, "SEWER", 5), cad::Value(0.0));  // other items untouched
}

TEST_F(ColumnSetterTest, TextsKeepTheirFieldWidthInTheRecordAndAllOfTheCellInTheDrawing) {
  f.Set(59, 3, "E");
  EXPECT_EQ(Line(3).status.Text(), "E      ");
  EXPECT_EQ(Item(3, "SEWER", 15), cad::Value("E" + std::string(24, ' ')));

  // 25 letters fill the drawing's item exactly, while the record's field holds 20: the record ends
  // at T and the drawing keeps all up to Y.
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXY";
  f.Set(1, 3, name);
  EXPECT_EQ(Line(3).fromManhole.Text(), name.substr(0, 20));
  EXPECT_EQ(Item(3, "SEWER", 1), cad::Value(name));
}

TEST_F(ColumnSetterTest, GroundUpMovesTheLinesEndingAtTheStart) {
  const ColumnEdit edit = f.Set(37, 3, "103.4");
  EXPECT_TRUE(edit.notes.empty());
  EXPECT_EQ(Line(3).groundUp, 103.4f);
  // The entity must get the typed double: 103.4 stored as float and widened again would not equal
  // 103.4.
  EXPECT_EQ(f.Entity(3).StartPoint().z, 103.4);
  for (int up : {1, 2}) {
    EXPECT_EQ(Line(up).groundDown, 103.4f) << up;
    EXPECT_EQ(f.Entity(up).EndPoint().x, 10.0);
    EXPECT_EQ(f.Entity(up).EndPoint().y, 0.0);
    EXPECT_EQ(f.Entity(up).EndPoint().z, 103.4) << up;
  }
  EXPECT_EQ(Line(4).groundUp, 100.5f);
  EXPECT_EQ(Line(5).groundDown, 89.0f);
}

TEST_F(ColumnSetterTest, GroundDownOfAnOutfallChangesOnlyThatLine) {
  const model::SewerLine before3 = Line(3);
  f.Set(38, 4, "99.5");
  EXPECT_EQ(Line(4).groundDown, 99.5f);
  EXPECT_EQ(f.Entity(4).EndPoint().z, 99.5);
  EXPECT_EQ(f.Entity(4).StartPoint().z, 100.5);
  EXPECT_EQ(Line(3), before3);
}

TEST_F(ColumnSetterTest, GroundDownMovesTheStartOfTheLineBelow) {
  f.Set(38, 3, "100.75");
  EXPECT_EQ(Line(4).groundUp, 100.75f);
  EXPECT_EQ(f.Entity(4).StartPoint().z, 100.75);
  EXPECT_EQ(f.Entity(4).StartPoint().x, 20.0);
}

TEST_F(ColumnSetterTest, StaleLinksMoveNoOtherLine) {
  // After edits or a package load the links can name a line elsewhere in the drawing.
  f.state.links[3].downLine = 5;
  f.state.links[3].mainUpLine = 5;
  const ColumnEdit down = f.Set(38, 3, "100.75");
  EXPECT_EQ(Line(3).groundDown, 100.75f);
  EXPECT_EQ(Line(5).groundUp, 90.0f);
  EXPECT_EQ(f.Entity(5).StartPoint().z, 90.0);
  EXPECT_EQ(f.Entity(5).StartPoint().x, 100.0);
  ASSERT_EQ(down.notes.size(), 1u);
  const ColumnEdit up = f.Set(37, 3, "101.5");
  EXPECT_EQ(Line(5).groundDown, 89.0f);
  EXPECT_EQ(f.Entity(5).EndPoint().x, 110.0);
  EXPECT_EQ(up.notes.size(), 1u);
}

TEST_F(ColumnSetterTest, TableFormatColumns) {
  const float vSpace = f.settings.styleRows[4].vSpace;
  f.Set(85, 4, "1");
  EXPECT_EQ(f.settings.styleRows[4].alignment, 1.0f);
  EXPECT_EQ(f.settings.styleRows[4].vSpace, vSpace);
  f.Set(80, 4, "n");
  EXPECT_EQ(f.settings.styleRows[4].visible.Text(), "N");
  // The rows run from 0 to 27, so 28 is the first index past the end and has to give a note.
  EXPECT_FALSE(f.Set(80, 28, "Y").notes.empty());
}

TEST_F(ColumnSetterTest, ComputedAndReadOnlyColumnsChangeNothing) {
  const model::SewerLineTable lines = f.network.sewerLines;
  const cad::XData sewer = f.XData(3, "SEWER");
  const auto settings = f.settings.styleRows;
  for (int code : {55, 12, 13, 88, 92, 99, 105, 109, 110, 75, 123}) {
    // 42 is a valid number, so a refusal comes from the column and not from the text.
    const ColumnEdit edit = f.Set(code, code >= 88 && code <= 99 ? 1 : 3, "42");
    EXPECT_FALSE(edit.stored) << code;
  }
  EXPECT_EQ(f.network.sewerLines, lines);
  EXPECT_EQ(f.XData(3, "SEWER"), sewer);
  EXPECT_EQ(f.settings.styleRows, settings);
}

TEST_F(ColumnSetterTest, AsbuiltNumbersNeedAWholeNumber) {
  f.Set(117, 3, "101.25");
  EXPECT_EQ(Line(3).asbuiltInvert1, 101.25f);
  EXPECT_EQ(Item(3, "asbilt", 14), cad::Value(101.25));
  EXPECT_EQ(Item(3, "asbilt", 13), cad::Value(13.0));

  // An empty text is refused with one note, and item 11 keeps the 11.0 it had before.
  const ColumnEdit edit = f.Set(114, 3, "");
  EXPECT_FALSE(edit.stored);
  EXPECT_EQ(edit.notes.size(), 1u);
  EXPECT_EQ(Line(3).asbuiltGround1, 101.25f);
  EXPECT_EQ(Item(3, "asbilt", 11), cad::Value(11.0));

  f.Set(122, 3, "PVC");
  EXPECT_EQ(Line(3).asbuiltMaterial.Text(), "PVC     ");
  EXPECT_EQ(Item(3, "asbilt", 15), cad::Value("PVC" + std::string(22, ' ')));
}

TEST_F(ColumnSetterTest, PackageNumberIsAWholeSixteenBitNumber) {
  const cad::XData sewer = f.XData(3, "SEWER");
  f.Set(111, 3, "3");
  EXPECT_EQ(Line(3).packageNumber, 3);
  EXPECT_EQ(f.XData(3, "SEWER"), sewer);
  // The fraction is cut off, 40000 is held at the 16-bit limit 32767 with a note, and a text
  // without a leading number leaves that 32767 in place.
  f.Set(111, 3, "2.5");
  EXPECT_EQ(Line(3).packageNumber, 2);
  const ColumnEdit big = f.Set(111, 3, "40000");
  EXPECT_EQ(Line(3).packageNumber, 32767);
  EXPECT_EQ(big.notes.size(), 1u);
  const ColumnEdit text = f.Set(111, 3, "P1");
  EXPECT_EQ(Line(3).packageNumber, 32767);
  EXPECT_FALSE(text.stored);
}

TEST_F(ColumnSetterTest, MissingDrawingDataSkipsOnlyTheDrawingUpdate) {
  // Without an entity the record still takes the value; one note tells that the drawing was not
  // updated.
  f.lineObjects[3] = nullptr;
  const ColumnEdit noEntity = f.Set(31, 3, "400");
  EXPECT_TRUE(noEntity.stored);
  EXPECT_EQ(Line(3).diameter, 400.0f);
  EXPECT_EQ(noEntity.notes.size(), 1u);

  f.Entity(4).SetXData({1001}, {cad::Value("SEWER")});  // removes the record
  const ColumnEdit noData = f.Set(58, 4, "1.2");
  EXPECT_EQ(Line(4).minCover, 1.2f);
  EXPECT_EQ(noData.notes.size(), 1u);

  const ColumnEdit noLine = f.Set(3, 40, "1");
  EXPECT_FALSE(noLine.stored);
  EXPECT_EQ(noLine.notes.size(), 1u);
}

TEST_F(ColumnSetterTest, ResultAndDiameterColumnsStoreOnlyTheRecord) {
  f.Set(27, 3, "33.3");
  EXPECT_EQ(f.state.results[3].qDesign, 33.3f);
  f.Set(61, 2, "0.0035");
  EXPECT_EQ(f.network.diameterTable[2].minSlope, 0.0035f);
  f.Set(102, 20, "2");
  EXPECT_EQ(f.network.diameterTable[20].costFactor, 2.0f);
  f.Set(90, 1, "END");
  EXPECT_EQ(Line(4).toManhole.Trimmed(), "END");
}

}  // namespace
}  // namespace duvra::catalogue
