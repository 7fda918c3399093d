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

// Ends in a blank because the cases join more words straight onto it. Its five pairs become ten
// lines, which the line number expected in GroupCodesMustBePlainWholeNumbers counts on.
const std::string kHeader = "0 SECTION 2 HEADER 9 $ACADVER 1 AC1015 0 ENDSEC ";

// Wraps entity records in a whole file. The result ends with the line EOF and its line break, so
// whatever a case appends to it stands after the end of the drawing.
std::string Entities(const std::string& words) {
  return Dxf(kHeader + "0 SECTION 2 ENTITIES " + words + " 0 ENDSEC 0 EOF");
}

// One faulty file and what is expected of it. The test calls check on three separately read
// documents, so a check must hold for the drawing as first read, as saved and read again, and as
// read from the enlarged text.
struct MendedFile {
  std::string name;
  std::string text;
  // Compared as a part of the summary, not as the whole of it. Where it ends in a number such as
  // "(2)", the case holds that many faulty values of one kind.
  std::string repair;  // what the summary line names
  std::function<void(cad::Document&)> check;
};

class MendedFileTest : public ::testing::TestWithParam<MendedFile> {};

// Reads the faulty text, then saves and reads it again. The second summary must be empty, which
// shows that the mended values were written out and not the faulty ones.
TEST_P(MendedFileTest, LoadsSaysWhatWasMendedAndSavesReadably) {
  const MendedFile& c = GetParam();
  ReadResult result = ReadDxf(c.text, "mended.dxf");
  // Searching backwards from position 0 can only match at the very start, so this tests for a
  // prefix that holds the name passed to ReadDxf.
  EXPECT_EQ(result.repairs.rfind("mended.dxf was read with repairs: ", 0), 0u) << result.repairs;
  EXPECT_NE(result.repairs.find(c.repair), std::string::npos) << result.repairs;
  // However many kinds of repair a file needs, the summary stays on one line;
  // ValuesOfAnEntityKeptAsRead joins four of them with semicolons.
  EXPECT_EQ(result.repairs.find('\n'), std::string::npos);
  c.check(*result.document);
  ReadResult again = ReadDxf(WriteDxf(*result.document));
  EXPECT_EQ(again.repairs, "");
  c.check(*again.document);
  // The same when the text is large enough to be split ahead of the reading.
  ReadResult large = ReadDxf(testing::BehindALongComment(c.text), "mended.dxf");
  // Both reads are given the same file name, since the name is part of the summary and the two are
  // compared whole.
  EXPECT_EQ(large.repairs, result.repairs);
  c.check(*large.document);
}

// For cases whose entity of interest comes first in model space. It returns the base type, so a
// caller that casts it relies on the record type written in its own text.
cad::Entity& First(cad::Document& doc) { return doc.ModelSpace().Item(0); }

// The lambda at the end turns each case's name into the test's name, so names must differ from one
// another and hold only characters that GoogleTest accepts there, without blanks or hyphens.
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
                     // The cast holds because the only record in the ENTITIES section is an
                     // INSERT. Of its three scales, 41 is 2 and must stay, while 42 and 43 are 0
                     // and become 1, which gives the count of 2 in the summary.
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
                   [](cad::Document& doc) { EXPECT_EQ(doc.ModelSpace().Count(), 1u); }},
        // Values outside those the format defines read as the defaults of their record's kind.
        MendedFile{"LineweightBeyondTheWidths",
                   Entities("0 LINE 8 0 370 32767 10 0 20 0 30 0 11 1 21 0 31 0"),
                   "entity lineweights outside the standard widths read as by layer",
                   [](cad::Document& doc) { EXPECT_EQ(First(doc).FileProps().lineweight, -1); }},
        MendedFile{"LineweightBetweenTheWidths",
                   Entities("0 POINT 8 0 370 27 10 0 20 0 30 0 0 POINT 8 0 370 -2 10 0 20 0 30 0"),
                   "entity lineweights outside the standard widths read as by layer",
                   [](cad::Document& doc) {
                     // 27 lies between the standard widths 25 and 30 and is not rounded to either;
                     // it becomes -1, by layer.
                     EXPECT_EQ(First(doc).FileProps().lineweight, -1);
                     // -2 means by block. It is negative but defined by the format, so it must
                     // come through untouched beside the mended one.
                     EXPECT_EQ(doc.ModelSpace().Item(1).FileProps().lineweight, -2);
                   }},
        MendedFile{"ExtrusionOfNoDirection",
                   Entities("0 CIRCLE 8 0 10 1 20 2 30 0 40 3 210 0 220 0 230 0 "
                            "0 LINE 8 0 10 0 20 0 30 0 11 1 21 0 31 0 210 1e-13 220 0 230 0"),
                   "entity extrusions of no direction read as (0, 0, 1) (2)",
                   [](cad::Document& doc) {
                     // The circle's extrusion is exactly zero and the line's is 1e-13 long. Both
                     // count as having no direction, so a length need not be exactly 0 to be
                     // mended.
                     const auto& circle = static_cast<const cad::Circle&>(First(doc));
                     // With the extrusion read as (0, 0, 1) the entity's own axes are those of the
                     // world, so the centre stays at the numbers in the file.
                     EXPECT_EQ(circle.Center(), (cad::Point3{1, 2, 0}));
                     for (const cad::Entity* e : doc.ModelSpace().Entities())
                       EXPECT_EQ(e->FileProps().extrusion, (cad::Point3{0, 0, 1}));
                   }},
        MendedFile{"LinetypeNoTableDefines",
                   Entities("0 LINE 8 0 6 DASHED 10 0 20 0 30 0 11 1 21 0 31 0 "
                            "0 LINE 8 0 6 continuous 10 0 20 0 30 0 11 1 21 0 31 0"),
                   "entity linetypes that no table defines read as by layer",
                   [](cad::Document& doc) {
                     // An empty linetype name is how by layer shows here. DASHED falls back to it
                     // because the file has no linetype table at all.
                     EXPECT_EQ(First(doc).FileProps().linetype, "");
                     // Continuous needs no table entry, in whatever case it is spelled, and the
                     // spelling of the file is kept.
                     EXPECT_EQ(doc.ModelSpace().Item(1).FileProps().linetype, "continuous");
                   }},
        MendedFile{"TransparencyWithoutItsFlag",
                   Entities("0 LINE 8 0 440 127 10 0 20 0 30 0 11 1 21 0 31 0 "
                            "0 LINE 8 0 440 33554559 10 0 20 0 30 0 11 1 21 0 31 0"),
                   "entity transparencies outside the format's values read as by layer",
                   [](cad::Document& doc) {
                     // 127 alone is not a valid value, so its group 440 is removed and no extra
                     // groups remain on the entity.
                     EXPECT_EQ(First(doc).ExtraCodes(), cad::GroupCodes());
                     // 33554559 is 33554432 + 127: the same low part with the flag present. It is
                     // kept as the text the file had.
                     EXPECT_EQ(doc.ModelSpace().Item(1).ExtraCodes(),
                               (cad::GroupCodes{{440, "33554559"}}));
                   }},
        MendedFile{"ColourBeyondTheIndex",
                   Entities("0 LINE 8 0 62 300 10 0 20 0 30 0 11 1 21 0 31 0"),
                   "entity colours outside 0 to 256 read as by layer",
                   [](cad::Document& doc) { EXPECT_EQ(First(doc).Color(), 256); }},
        // An entity kept as read has the same values mended in its groups.
        MendedFile{
            "ValuesOfAnEntityKeptAsRead",
            Entities("0 ELLIPSE 8 0 6 DASHED 370 32767 440 7 100 AcDbEllipse 10 0 20 0 "
                     "30 0 11 2 21 0 31 0 210 0 220 0 230 0 40 0.5 41 0 42 6.283185307179586"),
            "entity extrusions of no direction read as (0, 0, 1); entity linetypes that "
            "no table defines read as by layer; entity lineweights outside the standard "
            "widths read as by layer; entity transparencies outside the format's values "
            "read as by layer",
            [](cad::Document& doc) {
              // An ELLIPSE is held as its list of groups, so the repairs have to change that list
              // and cannot set properties. The check joins the list into one string to compare
              // codes, values and order at once.
              const auto& kept = static_cast<const cad::OpaqueEntity&>(First(doc));
              std::string codes;
              for (const cad::GroupCode& group : kept.Codes())
                codes += std::to_string(group.code) + "=" + group.value + " ";
              // Groups 6, 370 and 440 are gone, since leaving them out means by layer, while 210,
              // 220 and 230 are replaced where they stood. Untouched values keep their text, so
              // "0" stays "0" beside the new "0.0", also after a save.
              EXPECT_EQ(codes,
                        "8=0 100=AcDbEllipse 10=0 20=0 30=0 11=2 21=0 31=0 210=0.0 "
                        "220=0.0 230=1.0 40=0.5 41=0 42=6.283185307179586 ");
            }},
        MendedFile{"LayerLineweight",
                   Dxf(kHeader +
                       "0 SECTION 2 TABLES 0 TABLE 2 LAYER 70 3 0 LAYER 2 wide 70 0 62 1 370 "
                       "32767 0 LAYER 2 bylayer 70 0 62 1 370 -1 0 LAYER 2 thin 70 0 62 1 370 13 "
                       "0 ENDTAB 0 ENDSEC 0 SECTION 2 ENTITIES 0 ENDSEC 0 EOF"),
                   "layer lineweights outside the standard widths read as the default (2)",
                   [](cad::Document& doc) {
                     // -3 is the default width. A layer cannot take its width from a layer, so -1,
                     // which is valid on an entity, is mended here just as 32767 is. These two
                     // make the count of 2.
                     EXPECT_EQ(doc.Layers().Item("wide").Lineweight(), -3);
                     EXPECT_EQ(doc.Layers().Item("bylayer").Lineweight(), -3);
                     // 13 is one of the standard widths, so it is kept and not counted.
                     EXPECT_EQ(doc.Layers().Item("thin").Lineweight(), 13);
                   }},
        MendedFile{
            "LayerColour",
            Dxf(kHeader + "0 SECTION 2 TABLES 0 TABLE 2 LAYER 70 1 0 LAYER 2 red 70 0 62 300 "
                          "0 ENDTAB 0 ENDSEC 0 SECTION 2 ENTITIES 0 ENDSEC 0 EOF"),
            "layer colours outside 1 to 255 read as 7",
            [](cad::Document& doc) { EXPECT_EQ(doc.Layers().Item("red").Color(), 7); }}),
    [](const auto& info) { return info.param.name; });

// Each file holds three arcs: a plain one, one of radius 0 and one with the extrusion (0, 0, -1).
// Only the second is dropped, and the same must hold for the older and the newer file version.
TEST(LenientRead, ArcsOfEveryVersionAreKeptUnlessDegenerate) {
  for (const std::string version : {"AC1009", "AC1015"}) {
    ReadResult result = ReadDxf(
        Dxf("0 SECTION 2 HEADER 9 $ACADVER 1 " + version + " 0 ENDSEC 0 SECTION 2 ENTITIES " +
            "0 ARC 8 0 10 1 20 2 30 0 40 3 50 -60 51 30 0 ARC 8 0 10 1 20 2 30 0 40 0 50 0 51 90 "
            "0 ARC 8 0 10 1 20 2 30 0 40 3 50 0 51 90 210 0 220 0 230 -1 0 ENDSEC 0 EOF"));
    cad::Document& doc = *result.document;
    // Stops the test here if an arc is missing, because the lines below take items 0 and 1.
    ASSERT_EQ(doc.ModelSpace().Count(), 2u) << version;
    const auto& arc = static_cast<const cad::Arc&>(doc.ModelSpace().Item(0));
    EXPECT_EQ(arc.Radius(), 3.0);
    EXPECT_EQ(arc.Center(), (cad::Point3{1, 2, 0}));
    // The sweep passes angle 0, so the largest x is centre plus radius, 1 + 3 = 4, and not an end
    // point. The smallest y is the start point at -60 degrees: 2 - 3 sin 60, about -0.598.
    const cad::Box2 box = arc.PlanExtents();  // from -60 degrees through 0 to 30 degrees
    EXPECT_DOUBLE_EQ(box.maxX, 4.0);
    EXPECT_NEAR(box.minY, 2 - 3 * std::sin(std::numbers::pi / 3), 1e-12);
    // Seen from below, the arc from 0 to 90 degrees lies in the second quadrant of the world.
    const auto& mirrored = static_cast<const cad::Arc&>(doc.ModelSpace().Item(1));
    // An extrusion of (0, 0, -1) turns the x axis round, so the file's centre (1, 2) lies at (-1,
    // 2) in the world. The extents follow: -1 - 3 = -4 on the left and 2 + 3 = 5 at the top.
    EXPECT_EQ(mirrored.Center(), (cad::Point3{-1, 2, 0}));
    EXPECT_NEAR(mirrored.PlanExtents().minX, -4.0, 1e-12);
    EXPECT_NEAR(mirrored.PlanExtents().maxY, 5.0, 1e-12);
    // An entity that is left out is reported as a warning, apart from the summary of repairs, and
    // the warning says why.
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_NE(result.warnings[0].find("radius of 0"), std::string::npos);
    const std::string saved = WriteDxf(doc);
    EXPECT_EQ(ReadDxf(saved).document->ModelSpace().Count(), 2u);
    // Reading and writing the saved text once more must change nothing, so the angles and the
    // mirrored arc have settled after one save.
    EXPECT_EQ(WriteDxf(*ReadDxf(saved).document), saved);
  }
}

// Neither record has any group 100. The MTEXT is kept with the markers put in, while the WIPEOUT
// is dropped with a warning that names it.
TEST(LenientRead, EntitiesWithoutSubclassMarkersGetThemOrAreDropped) {
  const std::string text =
      Entities("0 MTEXT 8 0 62 1 10 1 20 2 30 0 40 2.5 41 20 1 Hello 0 WIPEOUT 8 0 10 0 20 0 30 0");
  ReadResult result = ReadDxf(text);
  cad::Document& doc = *result.document;
  ASSERT_EQ(doc.ModelSpace().Count(), 1u);
  const auto& mtext = static_cast<const cad::OpaqueEntity&>(doc.ModelSpace().Item(0));
  const cad::GroupCodes& codes = mtext.Codes();
  // Checked before the list is indexed, since reading past its end would be undefined.
  ASSERT_GE(codes.size(), 5u);
  // The markers have to stand in the right places: AcDbEntity before the groups common to
  // entities, here 8 and 62, and AcDbMText after them, before the groups that belong to the text
  // itself.
  EXPECT_EQ(codes[0], (cad::GroupCode{100, "AcDbEntity"}));
  EXPECT_EQ(codes[1].code, 8);
  EXPECT_EQ(codes[2].code, 62);
  EXPECT_EQ(codes[3], (cad::GroupCode{100, "AcDbMText"}));
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_NE(result.warnings[0].find("WIPEOUT"), std::string::npos);
}

// Line breaks of either kind and lines of blanks after EOF are no fault, unlike the end-of-file
// mark and the NUL padding in the cases above, which are reported.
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
  // The first pass reads the text itself and the second reads what was saved from it, so the names
  // must survive writing as well.
  for (int pass = 0; pass < 2; ++pass) {
    ReadResult result = ReadDxf(pass == 0 ? text : WriteDxf(*ReadDxf(text).document));
    cad::Document& doc = *result.document;
    ASSERT_EQ(doc.ModelSpace().Count(), 2u);
    EXPECT_EQ(doc.ModelSpace().Item(0).Layer(), "Plan?Level<1>");
    // No table lists this layer. The entity still keeps the name as written, and adding the layer
    // does not count as a repair.
    EXPECT_EQ(doc.ModelSpace().Item(1).Layer(), "a/b=c");
    // Found in another case than the file's. Colour 3 shows that it is the layer from the table
    // and not one newly made for the line.
    EXPECT_EQ(doc.Layers().Item("plan?level<1>").Color(), 3);
    EXPECT_EQ(result.repairs, "");
  }
  // Names made by the program itself are still checked.
  ReadResult result = ReadDxf(text);
  EXPECT_THROW(result.document->Layers().Add("x?y"), cad::Error);
}

// A group code that a record repeats gives the value of its last group, whatever the record.
TEST(LenientRead, TheLastOfARepeatedGroupCodeWins) {
  // Each text gives "first" and later "last" for the same code within one record. The checks on
  // tables and blocks also ask that nothing is registered as "first", so a name must not take
  // effect before the whole record is read.
  struct Case {
    const char* name;
    std::string text;
    std::function<void(cad::Document&)> check;
  };
  // Puts a single record into an otherwise empty table of the given kind.
  const auto tables = [](const std::string& table, const std::string& record) {
    return Dxf(kHeader + "0 SECTION 2 TABLES 0 TABLE 2 " + table + " 70 1 " + record +
               " 0 ENDTAB 0 ENDSEC 0 SECTION 2 ENTITIES 0 ENDSEC 0 EOF");
  };
  const Case cases[] = {
      {"layer", tables("LAYER", "0 LAYER 2 first 70 0 62 1 2 last 62 3"),
       [](cad::Document& doc) {
         EXPECT_EQ(doc.Layers().Find("first"), nullptr);
         EXPECT_EQ(doc.Layers().Item("last").Color(), 3);
       }},
      {"linetype", tables("LTYPE", "0 LTYPE 2 first 70 0 3 one 2 last 3 two 72 65 73 0 40 0"),
       [](cad::Document& doc) {
         EXPECT_FALSE(doc.Linetypes().Contains("first"));
         EXPECT_EQ(doc.Linetypes().Item("last").Description(), "two");
       }},
      {"text style", tables("STYLE", "0 STYLE 2 first 70 0 40 0 41 1 3 a.shx 2 last 3 b.shx"),
       [](cad::Document& doc) {
         EXPECT_EQ(doc.TextStyles().Find("first"), nullptr);
         EXPECT_EQ(doc.TextStyles().Item("last").FontFile(), "b.shx");
       }},
      {"application", tables("APPID", "0 APPID 2 FIRST 70 0 2 LAST 70 1"),
       [](cad::Document& doc) {
         EXPECT_EQ(doc.RegisteredApplications().Find("FIRST"), nullptr);
         EXPECT_EQ(doc.RegisteredApplications().Item("LAST").Flags(), 1);
       }},
      {"block",
       Dxf(kHeader +
           "0 SECTION 2 BLOCKS 0 BLOCK 8 0 2 first 70 0 10 0 20 0 30 0 2 last 70 2 0 ENDBLK "
           "0 ENDSEC 0 SECTION 2 ENTITIES 0 ENDSEC 0 EOF"),
       [](cad::Document& doc) {
         EXPECT_EQ(doc.Blocks().Find("first"), nullptr);
         // Group 70 is repeated too, 0 and then 2, with the block's base point between them, so
         // the repeats need not be neighbours.
         EXPECT_EQ(doc.Blocks().Item("last").Flags(), 2);
       }},
      {"entity", Entities("0 LINE 8 first 62 1 10 0 20 0 30 0 11 1 21 0 31 0 8 last 62 2"),
       [](cad::Document& doc) {
         EXPECT_EQ(First(doc).Layer(), "last");
         EXPECT_EQ(First(doc).Color(), 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadResult result = ReadDxf(c.text);
    c.check(*result.document);
    // The saved drawing must give the same answers, so the overridden value has not lived on
    // anywhere that the writer looks.
    c.check(*ReadDxf(WriteDxf(*result.document)).document);
  }
}

TEST(LenientRead, GroupCodesMustBePlainWholeNumbers) {
  // Forms that a general number parser would take, some of them as 8. Leniency ends here: a code
  // that is not plain digits is refused with an error instead of being mended.
  for (const std::string code : {"+8", "8.0", "1e3", "0x8", "-8"}) {
    const std::string text =
        Dxf(kHeader + "0 SECTION 2 ENTITIES 0 LINE") + code + "\n0\n" + Dxf("0 ENDSEC 0 EOF");
    // Caught by hand so that the line number and message can be examined. Reaching ADD_FAILURE
    // means that nothing was thrown.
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
