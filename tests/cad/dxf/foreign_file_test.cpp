// Files of older versions and of other programs: R12 without handles or subclass markers.

#include <gtest/gtest.h>

#include <numbers>
#include <sstream>

#include "cad/dxf/dxf_file.h"

namespace duvra::dxf {
namespace {

using cad::Point3;

// Pairs given as "code value" words; values here hold no blanks.
std::string Dxf(const std::string& words) {
  // Extraction splits at any whitespace, so joined literals need a blank between them and an empty
  // value cannot be given. Either slip would pair codes with the wrong values for the rest of the
  // text.
  std::istringstream in(words);
  // A code left without a value at the end fails the loop's test and is not written.
  std::string code, value, out;
  while (in >> code >> value) out += code + "\r\n" + value + "\r\n";
  return out;
}

// Five entities stand in the ENTITIES section: LINE, INSERT, ARC, 3DFACE and CIRCLE. The ATTRIB
// between the INSERT and its SEQEND belongs to the insert, and the layer's colour -5 means colour
// 5, switched off.
const std::string kR12 =
    Dxf("0 SECTION 2 HEADER 9 $ACADVER 1 AC1009 9 $CLAYER 8 PIPES 0 ENDSEC "
        "0 SECTION 2 TABLES 0 TABLE 2 LAYER 70 1 0 LAYER 2 PIPES 70 0 62 -5 6 CONTINUOUS 0 ENDTAB "
        "0 ENDSEC "
        "0 SECTION 2 BLOCKS 0 BLOCK 8 0 2 MH 70 2 10 0 20 0 30 0 "
        "0 ATTDEF 8 0 10 0 20 0 30 0 40 0.3 1 X 3 Name 2 NAME 70 0 0 ENDBLK 8 0 0 ENDSEC "
        "0 SECTION 2 ENTITIES "
        "0 LINE 8 PIPES 10 0 20 0 30 5 11 10 21 0 31 4 "
        "0 INSERT 8 PIPES 66 1 2 MH 10 10 20 0 30 0 "
        "0 ATTRIB 8 PIPES 10 10 20 0 30 0 40 0.3 1 MH1 2 NAME 70 0 0 SEQEND 8 PIPES "
        "0 ARC 8 0 10 0 20 0 40 1 50 0 51 90 "
        "0 3DFACE 8 0 10 0 20 0 30 0 11 1 21 0 31 0 12 1 22 1 32 0 13 0 23 1 33 0 "
        "0 CIRCLE 8 0 10 1 20 2 30 3 40 0.5 210 0 220 0 230 -1 "
        "0 ENDSEC 0 EOF");

TEST(ForeignFile, R12LoadsWithNewHandlesAndDropsWhatItCannotKeep) {
  ReadResult result = ReadDxf(kR12);
  cad::Document& doc = *result.document;
  std::vector<cad::Entity*> model = doc.ModelSpace().Entities();
  // The casts below are unchecked and go by position: line, insert, arc, circle, with the 3DFACE
  // gone from between the last two.
  ASSERT_EQ(model.size(), 4u);
  // Start and end have different z in the file (5 and 4), so a z taken from the wrong end would
  // show.
  EXPECT_EQ(static_cast<cad::Line*>(model[0])->EndPoint(), (Point3{10, 0, 4}));
  EXPECT_NE(model[0]->Handle(), 0u);
  auto* insert = static_cast<cad::Insert*>(model[1]);
  ASSERT_EQ(insert->GetAttributes().size(), 1u);
  EXPECT_EQ(insert->GetAttributes()[0]->TextString(), "MH1");
  // Arcs are kept in every version.
  ASSERT_EQ(model[2]->Type(), cad::EntityType::Arc);
  EXPECT_EQ(static_cast<cad::Arc*>(model[2])->Radius(), 1.0);
  // The file gives angles in degrees, the document in radians: 90 becomes pi / 2.
  EXPECT_DOUBLE_EQ(static_cast<cad::Arc*>(model[2])->EndAngle(), std::numbers::pi / 2);
  // A circle seen from below (extrusion 0,0,-1) is placed in world coordinates.
  EXPECT_EQ(static_cast<cad::Circle*>(model[3])->Center(), (Point3{-1, 2, -3}));
  // The layer is stored as PIPES and looked up as "pipes", so this also needs a lookup that
  // ignores case.
  EXPECT_FALSE(doc.Layers().Item("pipes").LayerOn());
  EXPECT_EQ(doc.Layers().Item("pipes").Color(), 5);
  EXPECT_EQ(doc.ActiveLayer().Name(), "PIPES");
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_NE(result.warnings[0].find("3DFACE"), std::string::npos) << result.warnings[0];

  // Once saved as R2000 it reads back the same, and from then on saves are byte-identical.
  const std::string saved = WriteDxf(doc);
  ReadResult again = ReadDxf(saved);
  EXPECT_TRUE(again.warnings.empty());
  EXPECT_EQ(again.document->ModelSpace().Count(), 4u);
  // The handle given at the first load was written to the file, so the second load takes it over
  // and does not number the entity anew.
  EXPECT_EQ(again.document->ModelSpace().Item(0).Handle(), model[0]->Handle());
  EXPECT_EQ(WriteDxf(*again.document), saved);
}

TEST(ForeignFile, EntitiesOnlyFileCreatesItsLayers) {
  // With no header and no tables, the layers can only come from the entities' own group 8.
  ReadResult result =
      ReadDxf(Dxf("0 SECTION 2 ENTITIES 0 TEXT 8 S 10 1 20 2 40 .4 1 DOT 62 4 "
                  "0 LINE 8 GRID 10 0 20 0 11 800 21 0 0 ENDSEC 0 EOF"));
  cad::Document& doc = *result.document;
  ASSERT_EQ(doc.ModelSpace().Count(), 2u);
  EXPECT_EQ(static_cast<cad::Text&>(doc.ModelSpace().Item(0)).TextString(), "DOT");
  EXPECT_EQ(doc.ModelSpace().Item(0).Color(), 4);
  EXPECT_TRUE(doc.Layers().Contains("S"));
  EXPECT_TRUE(doc.Layers().Contains("GRID"));
}

// Records without a handle get new ones above every handle of the file, however far the header's
// seed is from the truth: each file below has 50 as its highest handle.
TEST(ForeignFile, NewHandlesStayAboveTheFilesHandlesWhateverItsHeaderSays) {
  // The first LINE has no handle and stands before the one with 50, so its number cannot be
  // settled before the later records are known.
  const std::string entities =
      "0 SECTION 2 ENTITIES 0 LINE 8 A 10 0 20 0 11 1 21 0 0 LINE 5 50 8 B 10 0 20 0 11 2 21 0 "
      "0 TEXT 8 C 10 1 20 2 40 .4 1 X 0 ENDSEC ";
  // In turn: a seed equal to the handle in use, no seed, a seed below it, a header after the
  // entities, and a record with handle 90 after EOF, which must neither be loaded nor raise the
  // new handles.
  const std::string files[] = {
      Dxf("0 SECTION 2 HEADER 9 $HANDSEED 5 50 0 ENDSEC " + entities + "0 EOF"),
      Dxf("0 SECTION 2 HEADER 9 $ACADVER 1 AC1009 0 ENDSEC " + entities + "0 EOF"),
      Dxf("0 SECTION 2 HEADER 9 $HANDSEED 5 2A 0 ENDSEC " + entities + "0 EOF"),
      Dxf(entities + "0 SECTION 2 HEADER 9 $HANDSEED 5 50 0 ENDSEC 0 EOF"),
      Dxf(entities + "0 EOF 0 LINE 5 90 8 D 10 0 20 0 11 1 21 0"),
  };
  std::vector<cad::HandleId> first;
  for (const std::string& text : files) {
    SCOPED_TRACE(text);
    ReadResult result = ReadDxf(text);
    cad::Document& doc = *result.document;
    ASSERT_EQ(doc.ModelSpace().Count(), 3u);
    // Positions 0 to 2 are the entities and 3 to 5 the layers A, B and C, which have no records in
    // the file and so need new handles too.
    std::vector<cad::HandleId> handles;
    for (std::size_t i = 0; i < 3; ++i) handles.push_back(doc.ModelSpace().Item(i).Handle());
    for (const char* layer : {"A", "B", "C"}) handles.push_back(doc.Layers().Item(layer).Handle());
    // Handles are hexadecimal: the file's 50 is 0x50, or 80. Position 1 is the one handle the file
    // gives, so the loop below skips it.
    EXPECT_EQ(handles[1], 0x50u);
    for (std::size_t i : {0, 2, 3, 4, 5}) EXPECT_GT(handles[i], 0x50u);
    // The first file's handles are the measure for the rest: the numbering must not depend on the
    // header at all.
    if (first.empty())
      first = handles;
    else
      EXPECT_EQ(handles, first);
  }
}

TEST(ForeignFile, TableRecordsNotModelledAreWrittenBack) {
  // DIMSTYLE records carry their own handle in group 105, not 5, while the table itself uses 5.
  const std::string text = Dxf(
      "0 SECTION 2 HEADER 9 $ACADVER 1 AC1015 0 ENDSEC "
      "0 SECTION 2 TABLES 0 TABLE 2 DIMSTYLE 5 A 330 0 100 AcDbSymbolTable 70 2 "
      "0 DIMSTYLE 105 27 330 A 100 AcDbSymbolTableRecord 100 AcDbDimStyleTableRecord 2 Standard 70 "
      "0 "
      "0 DIMSTYLE 105 2A 330 A 100 AcDbSymbolTableRecord 100 AcDbDimStyleTableRecord 2 ISO-25 70 0 "
      "41 2.5 0 ENDTAB 0 ENDSEC 0 SECTION 2 ENTITIES 0 ENDSEC 0 EOF");
  ReadResult result = ReadDxf(text);
  EXPECT_TRUE(result.warnings.empty());
  const std::string saved = WriteDxf(*result.document);
  EXPECT_NE(saved.find("DIMSTYLE\r\n105\r\n2A\r\n330\r\nA\r\n"), std::string::npos);
  // The writer pads codes to three places, hence the blank before 70 and 41; the values come back
  // as read.
  EXPECT_NE(saved.find("ISO-25\r\n 70\r\n0\r\n 41\r\n2.5\r\n"), std::string::npos);
  EXPECT_EQ(WriteDxf(*ReadDxf(saved).document), saved);
}

TEST(ForeignFile, PolylinesSeenFromBelowArePlacedInWorldCoordinates) {
  ReadResult result =
      ReadDxf(Dxf("0 SECTION 2 ENTITIES 0 POLYLINE 8 0 66 1 10 0 20 0 30 5 70 0 210 0 220 0 230 -1 "
                  "0 VERTEX 8 0 10 1 20 2 30 0 42 0.5 0 VERTEX 8 0 10 3 20 4 30 0 0 SEQEND 8 0 "
                  "0 LWPOLYLINE 8 0 90 2 70 0 38 2 10 1 20 2 42 0.5 10 3 20 4 210 0 220 0 230 -1 "
                  "0 ENDSEC 0 EOF"));
  auto& heavy = static_cast<cad::Polyline&>(result.document->ModelSpace().Item(0));
  // With extrusion 0,0,-1 the x axis is turned round, so x and z change sign and y stays: (1, 2)
  // at elevation 5 becomes (-1, 2, -5). The 5 comes from the POLYLINE's group 30, not from the
  // vertices.
  EXPECT_EQ(heavy.Vertices()[0].point, (Point3{-1, 2, -5}));
  EXPECT_EQ(heavy.Vertices()[1].point, (Point3{-3, 4, -5}));
  // Seen from the other side an arc turns the other way, so the bulge changes sign with the
  // points.
  EXPECT_EQ(heavy.Vertices()[0].bulge, -0.5);
  auto& light = static_cast<cad::LwPolyline&>(result.document->ModelSpace().Item(1));
  // Here the height comes from group 38: elevation 2 gives z -2.
  EXPECT_EQ(light.Coordinate(1), (Point3{-3, 4, -2}));
  EXPECT_EQ(light.Vertices()[0].bulge, -0.5);
}

TEST(ForeignFile, LaterVersionsAreReadAsUtf8) {
  // C3 9F is one letter in UTF-8 but would be two in a single-byte code page. The literal is
  // broken after \x9F because the following e would be read as another hex digit. The \U+0416
  // escape must still be decoded beside real UTF-8.
  ReadResult result = ReadDxf(
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1027\n  0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  8\n0\n 40\n1\n  1\nStra\xC3\x9F"
      "e \\U+0416\n"
      "  0\nENDSEC\n  0\nEOF\n");
  EXPECT_EQ(static_cast<cad::Text&>(result.document->ModelSpace().Item(0)).TextString(),
            "Stra\u00DF"
            "e \u0416");
}

}  // namespace
}  // namespace duvra::dxf
