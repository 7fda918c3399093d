// Files of other programs with faults whose meaning is clear load, and the reader says in one line
// what it mended; what it mends is written back in a form that reads again.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <sstream>

#include "cad/dxf/dxf_file.h"
#include "sample_drawing.h"

namespace duvra::dxf {
namespace {

// Pairs given as "code value" words; "~" stands for an empty value.
std::string Dxf(const std::string& words) {
  std::istringstream in(words);
  std::string code, value, out;
  while (in >> code >> value) out += code + "\n" + (value == "~" ? "" : value) + "\n";
  return out;
}

const std::string kHeader = "0 SECTION 2 HEADER 9 $ACADVER 1 AC1015 0 ENDSEC ";

std::string Entities(const std::string& words) {
  return Dxf(kHeader + "0 SECTION 2 ENTITIES " + words + " 0 ENDSEC 0 EOF");
}

struct MendedFile {
  std::string name;
  std::string text;
  std::string repair;  // what the summary line names
  std::function<void(cad::Document&)> check;
};

class MendedFileTest : public ::testing::TestWithParam<MendedFile> {};

TEST_P(MendedFileTest, LoadsSaysWhatWasMendedAndSavesReadably) {
  const MendedFile& c = GetParam();
  ReadResult result = ReadDxf(c.text, "mended.dxf");
  EXPECT_EQ(result.repairs.rfind("mended.dxf was read with repairs: ", 0), 0u) << result.repairs;
  EXPECT_NE(result.repairs.find(c.repair), std::string::npos) << result.repairs;
  EXPECT_EQ(result.repairs.find('\n'), std::string::npos);
  c.check(*result.document);
  ReadResult again = ReadDxf(WriteDxf(*result.document));
  EXPECT_EQ(again.repairs, "");
  c.check(*again.document);
  // The same when the text is large enough to be split ahead of the reading.
  ReadResult large = ReadDxf(testing::BehindALongComment(c.text), "mended.dxf");
  EXPECT_EQ(large.repairs, result.repairs);
  c.check(*large.document);
}

cad::Entity& First(cad::Document& doc) { return doc.ModelSpace().Item(0); }

INSTANTIATE_TEST_SUITE_P(
    Files, MendedFileTest,
    ::testing::Values(
        // A style named where its handle belongs (as one widespread DXF library writes it).
        MendedFile{"NameAsPointer",
                   Entities("0 MTEXT 5 2A 330 1F 8 0 100 AcDbEntity 100 AcDbMText 10 1 20 2 30 0 "
                            "40 2.5 1 Hello 7 Standard 340 Standard"),
                   "pointers holding no handle dropped",
                   [](cad::Document& doc) { EXPECT_EQ(doc.ModelSpace().Count(), 1u); }},
        MendedFile{"EmptyPointer", Entities("0 LINE 5 2B 330 ~ 8 0 10 0 20 0 30 0 11 1 21 1 31 0"),
                   "pointers holding no handle dropped",
                   [](cad::Document& doc) { EXPECT_EQ(First(doc).HandleText(), "2B"); }},
        MendedFile{"ZeroScale",
                   Dxf(kHeader +
                       "0 SECTION 2 BLOCKS 0 BLOCK 8 0 2 B 70 0 10 0 20 0 30 0 0 ENDBLK 0 ENDSEC "
                       "0 SECTION 2 ENTITIES 0 INSERT 8 0 2 B 10 0 20 0 30 0 41 2 42 0 43 0 "
                       "0 ENDSEC 0 EOF"),
                   "scales of 0 read as 1 (2)",
                   [](cad::Document& doc) {
                     auto& insert = static_cast<cad::Insert&>(First(doc));
                     EXPECT_EQ(insert.XScaleFactor(), 2.0);
                     EXPECT_EQ(insert.YScaleFactor(), 1.0);
                     EXPECT_EQ(insert.ZScaleFactor(), 1.0);
                   }},
        MendedFile{"HeaderEndedEarly",
                   Dxf("0 SECTION 2 HEADER 9 $ACADVER 1 AC1015 0 ENDSEC 9 $CLAYER 8 walls "
                       "0 ENDSEC 0 SECTION 2 ENTITIES 0 POINT 8 0 10 1 20 2 30 3 0 ENDSEC 0 EOF"),
                   "header variables after the end of the header read",
                   [](cad::Document& doc) { EXPECT_EQ(doc.ActiveLayer().Name(), "walls"); }},
        MendedFile{"DosEndOfFileMark", Entities("0 POINT 8 0 10 1 20 2 30 3") + "\x1a",
                   "text after EOF ignored",
                   [](cad::Document& doc) { EXPECT_EQ(doc.ModelSpace().Count(), 1u); }},
        MendedFile{"NulPadding", Entities("0 POINT 8 0 10 1 20 2 30 3") + std::string(64, '\0'),
                   "text after EOF ignored",
                   [](cad::Document& doc) { EXPECT_EQ(doc.ModelSpace().Count(), 1u); }}),
    [](const auto& info) { return info.param.name; });

TEST(LenientRead, ArcsOfEveryVersionAreKeptUnlessDegenerate) {
  for (const std::string version : {"AC1009", "AC1015"}) {
    ReadResult result = ReadDxf(
        Dxf("0 SECTION 2 HEADER 9 $ACADVER 1 " + version + " 0 ENDSEC 0 SECTION 2 ENTITIES " +
            "0 ARC 8 0 10 1 20 2 30 0 40 3 50 -60 51 30 0 ARC 8 0 10 1 20 2 30 0 40 0 50 0 51 90 "
            "0 ARC 8 0 10 1 20 2 30 0 40 3 50 0 51 90 210 0 220 0 230 -1 0 ENDSEC 0 EOF"));
    cad::Document& doc = *result.document;
    ASSERT_EQ(doc.ModelSpace().Count(), 2u) << version;
    const auto& arc = static_cast<const cad::Arc&>(doc.ModelSpace().Item(0));
    EXPECT_EQ(arc.Radius(), 3.0);
    EXPECT_EQ(arc.Center(), (cad::Point3{1, 2, 0}));
    const cad::Box2 box = arc.PlanExtents();  // from -60 degrees through 0 to 30 degrees
    EXPECT_DOUBLE_EQ(box.maxX, 4.0);
    EXPECT_NEAR(box.minY, 2 - 3 * std::sin(std::numbers::pi / 3), 1e-12);
    // Seen from below, the arc from 0 to 90 degrees lies in the second quadrant of the world.
    const auto& mirrored = static_cast<const cad::Arc&>(doc.ModelSpace().Item(1));
    EXPECT_EQ(mirrored.Center(), (cad::Point3{-1, 2, 0}));
    EXPECT_NEAR(mirrored.PlanExtents().minX, -4.0, 1e-12);
    EXPECT_NEAR(mirrored.PlanExtents().maxY, 5.0, 1e-12);
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("radius of 0"), std::string::npos);
    const std::string saved = WriteDxf(doc);
    EXPECT_EQ(ReadDxf(saved).document->ModelSpace().Count(), 2u);
    EXPECT_EQ(WriteDxf(*ReadDxf(saved).document), saved);
  }
}

TEST(LenientRead, EntitiesWithoutSubclassMarkersGetThemOrAreDropped) {
  const std::string text =
      Entities("0 MTEXT 8 0 62 1 10 1 20 2 30 0 40 2.5 41 20 1 Hello 0 WIPEOUT 8 0 10 0 20 0 30 0");
  ReadResult result = ReadDxf(text);
  cad::Document& doc = *result.document;
  ASSERT_EQ(doc.ModelSpace().Count(), 1u);
  const auto& mtext = static_cast<const cad::OpaqueEntity&>(doc.ModelSpace().Item(0));
  const cad::GroupCodes& codes = mtext.Codes();
  ASSERT_GE(codes.size(), 5u);
  EXPECT_EQ(codes[0], (cad::GroupCode{100, "AcDbEntity"}));
  EXPECT_EQ(codes[1].code, 8);
  EXPECT_EQ(codes[2].code, 62);
  EXPECT_EQ(codes[3], (cad::GroupCode{100, "AcDbMText"}));
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_NE(result.warnings[0].find("WIPEOUT"), std::string::npos);
}

TEST(LenientRead, BlankLinesAfterEndOfFileNeedNoRepair) {
  ReadResult result = ReadDxf(Entities("0 POINT 8 0 10 1 20 2 30 3") + "\r\n\r\n  \n");
  EXPECT_EQ(result.document->ModelSpace().Count(), 1u);
  EXPECT_EQ(result.repairs, "");
}

TEST(LenientRead, TableNamesOfOtherProgramsAreKeptAsTheyAre) {
  // Names with characters our own commands never use, as other programs write them.
  const std::string text =
      Dxf(kHeader +
          "0 SECTION 2 TABLES 0 TABLE 2 LAYER 70 1 0 LAYER 2 Plan?Level<1> 70 0 62 3 "
          "0 ENDTAB 0 ENDSEC 0 SECTION 2 ENTITIES "
          "0 LINE 8 Plan?Level<1> 10 0 20 0 30 0 11 1 21 0 31 0 "
          "0 LINE 8 a/b=c 10 0 20 0 30 0 11 1 21 0 31 0 0 ENDSEC 0 EOF");
  for (int pass = 0; pass < 2; ++pass) {
    ReadResult result = ReadDxf(pass == 0 ? text : WriteDxf(*ReadDxf(text).document));
    cad::Document& doc = *result.document;
    ASSERT_EQ(doc.ModelSpace().Count(), 2u);
    EXPECT_EQ(doc.ModelSpace().Item(0).Layer(), "Plan?Level<1>");
    EXPECT_EQ(doc.ModelSpace().Item(1).Layer(), "a/b=c");
    EXPECT_EQ(doc.Layers().Item("plan?level<1>").Color(), 3);
    EXPECT_EQ(result.repairs, "");
  }
  // Names made by the program itself are still checked.
  ReadResult result = ReadDxf(text);
  EXPECT_THROW(result.document->Layers().Add("x?y"), cad::Error);
}

TEST(LenientRead, GroupCodesMustBePlainWholeNumbers) {
  for (const std::string code : {"+8", "8.0", "1e3", "0x8", "-8"}) {
    const std::string text =
        Dxf(kHeader + "0 SECTION 2 ENTITIES 0 LINE") + code + "\n0\n" + Dxf("0 ENDSEC 0 EOF");
    try {
      ReadDxf(text);
      ADD_FAILURE() << code << " was read as a group code";
    } catch (const Error& e) {
      EXPECT_EQ(e.Line(), 17u) << e.what();
      EXPECT_NE(std::string(e.what()).find("expected a group code"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace duvra::dxf
