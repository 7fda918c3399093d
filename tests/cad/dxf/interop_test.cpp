// Interoperability with an independent DXF library (python3-ezdxf): its files load with all their
// data, and what we write passes its audit and reads back unchanged there.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cad/dictionary.h"
#include "cad/dxf/dxf_file.h"
#include "cad/dxf/group_codes.h"
#include "sample_drawing.h"
#include "duvra_fixtures.h"
#include "command_test_support/independent_readers.h"

namespace duvra::dxf {
namespace {

using cad::Point3;

const std::string kFixtures = std::string(DUVRA_FIXTURES) + "/dxf";

using duvra::testing::EzdxfAvailable;

// What check_with_ezdxf.py prints for the file.
std::string EzdxfView(const std::string& path) {
  // Error output joins the normal output, so a script that fails shows its message where a test
  // prints the view.
  const std::string command =
      "/usr/bin/python3 " + kFixtures + "/check_with_ezdxf.py '" + path + "' 2>&1";
  // The deleter closes the pipe on every way out. If popen fails the pointer is null, pclose is
  // not called, the loop ends at once and the result is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  // A line longer than the buffer arrives in several pieces, which the appending puts together
  // again.
  std::array<char, 4096> buffer;
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get())) output += buffer.data();
  return output;
}

std::string TempPath(const std::string& name) { return testing::UniqueTempPath(name).string(); }

// Our records in the form check_with_ezdxf.py prints them.
std::string ExpectedXData(cad::Document& doc) {
  // One line for each record, in drawing order: "xdata", the entity's handle, the application
  // name, then code=value for each further value. The result is searched for as one block, so
  // order and spacing count as much as the values.
  std::ostringstream out;
  doc.ModelSpace().ForEach([&](cad::Entity& entity) {
    for (const cad::XData& record : entity.XDataRecords()) {
      out << "xdata " << entity.HandleText() << " " << record.values[0].Text();
      // Value 0 is the application name, already written above, so the values start at 1.
      for (std::size_t k = 1; k < record.Size(); ++k) {
        const int code = record.codes[k];
        const cad::Value& v = record.values[k];
        out << " " << code << "=";
        // Points are tested first because they print as three numbers, whatever their code.
        if (v.IsPoint()) {
          const Point3 p = v.ToPoint();
          out << FormatReal(p.x) << "," << FormatReal(p.y) << "," << FormatReal(p.z);
        } else if (code >= 1040 && code <= 1042) {
          // Codes 1040 to 1042 hold reals and go through the writer's own number format, so that
          // the text compared is the text saved.
          out << FormatReal(v.ToNumberVB());
        } else {
          // The bars make leading and trailing blanks visible in the comparison.
          out << "|" << v.ToTextVB() << "|";
        }
      }
      out << "\n";
    }
  });
  return out.str();
}

TEST(Interop, EzdxfFixtureLoadsWithAllItsData) {
  ReadResult result = LoadDxf(kFixtures + "/ezdxf_sample.dxf");
  cad::Document& doc = *result.document;
  EXPECT_EQ(doc.Name(), "ezdxf_sample.dxf");
  std::vector<cad::Entity*> model = doc.ModelSpace().Entities();
  // The checks below cast by position, so a missing or extra entity has to stop the test here.
  ASSERT_EQ(model.size(), 9u);

  auto& line = static_cast<cad::Line&>(*model[0]);
  EXPECT_EQ(line.StartPoint(), (Point3{512345.678, 4123456.25, 101.35}));
  EXPECT_EQ(line.EndPoint(), (Point3{512400.5, 4123500.125, 99.875}));
  EXPECT_EQ(line.Layer(), "sewer");
  // Index 0 is the application name, so 4 is the fourth value after it. The trailing blanks are
  // data and must survive.
  EXPECT_EQ(line.GetXData("maa").Text(4), "lateral A  ");
  EXPECT_EQ(line.GetXData("SEWER").Text(1), "MH-1                ");
  const cad::XData other = line.GetXData("OTHER");
  // The 8 counts the application name as well.
  ASSERT_EQ(other.Size(), 8u);
  EXPECT_EQ(other.Code(2), 1070);
  EXPECT_EQ(other.Number(2), -7);
  // 100000 is beyond the 16-bit range of a 1070 value, which ends at 32767, so it must not be cut
  // to that size.
  EXPECT_EQ(other.Number(3), 100000);
  EXPECT_EQ(other.ValueAt(4).ToPoint(), (Point3{1, 2, 3}));
  EXPECT_EQ(static_cast<cad::Line&>(*model[1]).Color(), 21);
  EXPECT_EQ(static_cast<cad::Line&>(*model[1]).EndPoint().z, 6);

  auto& text = static_cast<cad::Text&>(*model[2]);
  // Blanks at both ends stay, and the %%c code is kept as typed rather than turned into a symbol.
  EXPECT_EQ(text.TextString(), "  MH-1 %%c200  ");
  EXPECT_EQ(text.Alignment(), 10);  // middle centre
  EXPECT_EQ(text.TextAlignmentPoint(), (Point3{5.5, 6.5, 7}));
  // 30 degrees in the file, about 0.5236 radians here; the tolerance allows for the conversion and
  // the shortened pi.
  EXPECT_NEAR(text.Rotation(), 30 * 3.14159265358979 / 180, 1e-12);
  EXPECT_EQ(text.StyleName(), "ROMANS");
  EXPECT_EQ(text.Layer(), "labels");

  auto& insert = static_cast<cad::Insert&>(*model[4]);
  EXPECT_EQ(insert.Name(), "Areablock");
  EXPECT_EQ(insert.XScaleFactor(), 2);
  ASSERT_EQ(insert.GetAttributes().size(), 2u);
  EXPECT_EQ(insert.GetAttributes()[0]->TagString(), "MhName");
  EXPECT_EQ(insert.GetAttributes()[0]->TextString(), "Z7 ");
  EXPECT_EQ(insert.GetAttributes()[1]->TextString(), "12.5");
  EXPECT_TRUE(insert.GetAttributes()[1]->Invisible());
  // The insert names the block "Areablock"; finding it as "areablock" needs a lookup that ignores
  // case.
  cad::Block& block = doc.Blocks().Item("areablock");
  EXPECT_EQ(block.Origin(), (Point3{0.1, 0, 0}));
  ASSERT_EQ(block.Count(), 3u);
  EXPECT_EQ(static_cast<cad::AttributeDefinition&>(block.Item(1)).PromptString(), "Zone");

  auto& outline = static_cast<cad::LwPolyline&>(*model[5]);
  ASSERT_EQ(outline.Vertices().size(), 4u);
  EXPECT_TRUE(outline.Closed());
  EXPECT_EQ(outline.Elevation(), 3.5);
  EXPECT_EQ(outline.Vertices()[1].bulge, 0.5);
  // Widths belong to the vertex where a segment starts, so different start and end widths show
  // that the two are not swapped.
  EXPECT_EQ(outline.Vertices()[2].startWidth, 0.25);
  EXPECT_EQ(outline.Vertices()[2].endWidth, 0.75);

  auto& heavy = static_cast<cad::Polyline&>(*model[6]);
  ASSERT_EQ(heavy.Vertices().size(), 3u);
  EXPECT_EQ(heavy.Vertices()[1].bulge, -0.25);
  EXPECT_EQ(heavy.Vertices()[2].startWidth, 0.5);
  EXPECT_EQ(heavy.Vertices()[2].endWidth, 1.0);

  EXPECT_EQ(model[7]->DxfName(), "ARC");
  EXPECT_EQ(model[7]->Layer(), "arcs");
  EXPECT_EQ(model[8]->DxfName(), "MTEXT");

  EXPECT_FALSE(doc.Layers().Item("hidden").LayerOn());
  EXPECT_TRUE(doc.Layers().Item("ice").Freeze());
  // Two lookups, the dictionary by name and then the record by its key. The cast relies on the
  // entry being an XRECORD.
  const cad::XRecordData names =
      static_cast<cad::XRecord&>(doc.Dictionaries().Item("mhname").GetObject("Mhname"))
          .GetXRecordData();
  ASSERT_EQ(names.Size(), 4u);
  EXPECT_EQ(names.Text(0), "GetMhname");
  EXPECT_EQ(names.Number(2), 1.5);
  EXPECT_EQ(names.Number(3), 3);
}

TEST(Interop, EzdxfSeesOurSaveOfItsFileUnchanged) {
  DUVRA_REQUIRE_READER(EzdxfAvailable(), "python3-ezdxf");
  const std::string original = kFixtures + "/ezdxf_sample.dxf";
  ReadResult result = LoadDxf(original);
  const std::string saved = TempPath("resaved.dxf");
  SaveDxf(*result.document, saved);
  const std::string view = EzdxfView(saved);
  EXPECT_NE(view.find("audit errors 0\naudit fixes 0\n"), std::string::npos) << view;
  // A clean audit alone would not show lost data, so the whole view of the save is compared with
  // that of the original.
  EXPECT_EQ(view, EzdxfView(original));
  // Entities we keep without understanding them are written back as they were, and from our
  // first save on, saves give the same bytes.
  ReadResult again = LoadDxf(saved);
  // Read in binary, so that no line ending is translated before the comparison byte for byte.
  std::ifstream savedFile(saved, std::ios::binary);
  const std::string savedText((std::istreambuf_iterator<char>(savedFile)), {});
  EXPECT_EQ(WriteDxf(*again.document), savedText);
  const auto before = result.document->ModelSpace().Entities();
  const auto after = again.document->ModelSpace().Entities();
  // The loop uses one index for both lists, so they must be equally long.
  ASSERT_EQ(before.size(), after.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    // Only entities kept as raw group codes are compared here, code by code and in order.
    if (before[i]->Type() != cad::EntityType::Opaque) continue;
    EXPECT_EQ(static_cast<cad::OpaqueEntity*>(after[i])->Codes(),
              static_cast<cad::OpaqueEntity*>(before[i])->Codes());
  }
  std::filesystem::remove(saved);
}

TEST(Interop, OurFilesPassEzdxfAuditAndKeepRecords) {
  DUVRA_REQUIRE_READER(EzdxfAvailable(), "python3-ezdxf");
  auto doc = testing::MakeSampleDrawing();
  const std::string path = TempPath("sample.dxf");
  SaveDxf(*doc, path);
  const std::string view = EzdxfView(path);
  // Searching backwards from position 0 can match only at the start, so the view must begin with
  // the clean audit and no error text may come before it.
  EXPECT_EQ(view.rfind("audit errors 0\naudit fixes 0\n", 0), 0u) << view;
  // All the records are looked for as one piece: a missing, changed or reordered one makes the
  // search fail.
  EXPECT_NE(view.find(ExpectedXData(*doc)), std::string::npos) << view;
  EXPECT_NE(view.find("xrecord Lastdate/projecttag 2=|12/12/2026|\n"), std::string::npos) << view;
  EXPECT_NE(view.find("xrecord mhname/Mhname 2=|GetMhname| 2=|17|\n"), std::string::npos) << view;
  std::filesystem::remove(path);
}

// Entity values outside those the format defines, which ezdxf's audit mends in the file itself:
// read, they are made sound, and the audit of what we save finds nothing to mend.
TEST(Interop, ValuesOutOfRangeAreSavedSoundForEzdxfAudit) {
  DUVRA_REQUIRE_READER(EzdxfAvailable(), "python3-ezdxf");
  // Seven values are out of place: the LINE's lineweight 32767, the CIRCLE's undefined linetype
  // and zero extrusion, the POINT's colour 300 and its 440 of 127, and the ELLIPSE's lineweight 27
  // and zero extrusion.
  const std::string entities =
      "0\nLINE\n5\n2A\n8\n0\n370\n32767\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n"
      "0\nCIRCLE\n5\n2B\n8\n0\n6\nDASHED\n10\n1\n20\n2\n30\n0\n40\n3\n"
      "210\n0\n220\n0\n230\n0\n"
      "0\nPOINT\n5\n2C\n8\n0\n62\n300\n440\n127\n10\n0\n20\n0\n30\n0\n"
      "0\nELLIPSE\n5\n2D\n8\n0\n370\n27\n100\nAcDbEllipse\n10\n0\n20\n0\n30\n0\n"
      "11\n2\n21\n0\n31\n0\n210\n0\n220\n0\n230\n0\n40\n0.5\n41\n0\n42\n6.28\n";
  const std::string original = TempPath("out_of_range.dxf");
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is read.
  std::ofstream(original, std::ios::binary)
      << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
      << entities << "0\nENDSEC\n0\nEOF\n";
  const std::string theirs = EzdxfView(original);
  // Shows that the audit does object to the input; without this, a clean audit of the save would
  // prove nothing.
  EXPECT_NE(theirs.find("audit fixes 7\n"), std::string::npos) << theirs;
  ReadResult result = LoadDxf(original);
  // The values are mended in place: none of the four entities is dropped for them.
  EXPECT_EQ(result.document->ModelSpace().Count(), 4u);
  const std::string saved = TempPath("out_of_range_saved.dxf");
  SaveDxf(*result.document, saved);
  const std::string view = EzdxfView(saved);
  EXPECT_EQ(view.rfind("audit errors 0\naudit fixes 0\n", 0), 0u) << view;
  std::filesystem::remove(original);
  std::filesystem::remove(saved);
}

// Two STYLE records of one name: the later keeps the name and the earlier is dropped, and the
// pointers to the dropped one (a multileader style's text style, a dimension style's) follow to
// the one that kept it, so that the save points at no record it lacks.
TEST(Interop, PointersToARecordDroppedForARepeatedNameFollowToTheOneThatKeptIt) {
  // The first % takes the handle and the second the font's name; everything else, the name
  // Standard included, is the same in both records.
  const std::string style =
      "0\nSTYLE\n5\n%\n330\n3\n100\nAcDbSymbolTableRecord\n"
      "100\nAcDbTextStyleTableRecord\n2\nStandard\n70\n0\n40\n0.0\n"
      "41\n1.0\n50\n0.0\n71\n0\n42\n2.5\n3\n%.ttf\n4\n\n";
  // The order matters: once the handle has replaced the first %, the same search finds the font's.
  // Each call works on its own copy of the template.
  const auto styleRecord = [&](const std::string& handle, const std::string& font) {
    std::string record = style;
    record.replace(record.find('%'), 1, handle);
    record.replace(record.find('%'), 1, font);
    return record;
  };
  // Both pointers name the earlier style, handle 10: group 340 of the dimension style and group
  // 342 of the multileader style. The second is reached through dictionary C, then D, then record
  // E.
  const std::string original = TempPath("repeated_style.dxf");
  std::ofstream(original, std::ios::binary)
      << "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$HANDSEED\n5\n100\n0\nENDSEC\n"
      << "0\nSECTION\n2\nTABLES\n"
      << "0\nTABLE\n2\nSTYLE\n5\n3\n330\n0\n100\nAcDbSymbolTable\n70\n2\n"
      << styleRecord("10", "first") << styleRecord("11", "second") << "0\nENDTAB\n"
      << "0\nTABLE\n2\nDIMSTYLE\n5\nA\n330\n0\n100\nAcDbSymbolTable\n70\n1\n"
      << "100\nAcDbDimStyleTable\n71\n0\n"
      << "0\nDIMSTYLE\n105\n20\n330\nA\n100\nAcDbSymbolTableRecord\n"
      << "100\nAcDbDimStyleTableRecord\n2\nNarrow\n70\n0\n340\n10\n0\nENDTAB\n0\nENDSEC\n"
      << "0\nSECTION\n2\nOBJECTS\n"
      << "0\nDICTIONARY\n5\nC\n330\n0\n100\nAcDbDictionary\n281\n1\n"
      << "3\nACAD_MLEADERSTYLE\n350\nD\n"
      << "0\nDICTIONARY\n5\nD\n102\n{ACAD_REACTORS\n330\nC\n102\n}\n330\nC\n"
      << "100\nAcDbDictionary\n281\n1\n3\nStandard\n350\nE\n"
      << "0\nMLEADERSTYLE\n5\nE\n102\n{ACAD_REACTORS\n330\nD\n102\n}\n330\nD\n"
      << "100\nAcDbMLeaderStyle\n179\n2\n170\n2\n342\n10\n"
      << "0\nENDSEC\n0\nEOF\n";
  const ReadResult result = LoadDxf(original);
  const cad::TextStyle* standard = result.document->TextStyles().Find("Standard");
  ASSERT_NE(standard, nullptr);
  // 11 is the later record; its font, checked next, shows that the contents came with the handle
  // and not from the dropped record.
  EXPECT_EQ(standard->Handle(), 0x11u);
  EXPECT_EQ(standard->FontFile(), "second.ttf");
  const std::string saved = TempPath("repeated_style_saved.dxf");
  SaveDxf(*result.document, saved);
  // Read back, the save's pointers to a text style name the one left.
  ReadResult again = LoadDxf(saved);
  // Gives the first value with the code. A group that is missing comes back as "(none)", so it
  // fails the comparison with a readable text.
  const auto pointer = [](const cad::GroupCodes& codes, int code) {
    for (const cad::GroupCode& group : codes)
      if (group.code == code) return group.value;
    return std::string("(none)");
  };
  const cad::DbObject* mleaderStyle =
      again.document->Dictionaries().Item("ACAD_MLEADERSTYLE").Find("Standard");
  ASSERT_NE(mleaderStyle, nullptr);
  // The cast below is valid only for an object kept as raw codes, so the kind is settled first.
  ASSERT_EQ(mleaderStyle->Kind(), cad::ObjectKind::OpaqueObject);
  EXPECT_EQ(pointer(static_cast<const cad::OpaqueObject*>(mleaderStyle)->Codes(), 342), "11");
  const auto& records = again.document->FileTableRecords();
  // The file has a single DIMSTYLE record, so the first one found is the one with the pointer.
  const auto dimStyle = std::find_if(records.begin(), records.end(),
                                     [](const auto& record) { return record.table == "DIMSTYLE"; });
  ASSERT_NE(dimStyle, records.end());
  EXPECT_EQ(pointer(dimStyle->codes, 340), "11");
  EXPECT_NE(result.repairs.find("pointers to a table record dropped for a repeated name"),
            std::string::npos)
      << result.repairs;
  // The checks above need no outside reader, so the test runs without ezdxf and adds its audit
  // where it is available.
  if (EzdxfAvailable()) {
    const std::string view = EzdxfView(saved);
    EXPECT_EQ(view.rfind("audit errors 0\naudit fixes 0\n", 0), 0u) << view;
  }
  std::filesystem::remove(original);
  std::filesystem::remove(saved);
}

TEST(Interop, OurSampleOpensInLibreCad) {
  DUVRA_REQUIRE_READER(duvra::testing::LibreCadAvailable(), "LibreCAD");
  const std::filesystem::path folder = TempPath("librecad");
  // Clears what an earlier run may have left, so that an old PDF cannot pass for a new one.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  auto doc = testing::MakeSampleDrawing();
  SaveDxf(*doc, (folder / "sample.dxf").string());
  // Running inside the folder puts the PDF beside the drawing, where it is looked for below. The
  // offscreen platform needs no display, and a run of more than 120 seconds is ended with a status
  // other than 0.
  const std::string command =
      "cd '" + folder.string() +
      "' && QT_QPA_PLATFORM=offscreen timeout 120 librecad dxf2pdf sample.dxf >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // An empty drawing prints to about 1 KB; ours draws lines, texts, blocks and polylines.
  const auto pdf = folder / "sample.pdf";
  // Asking for the size of a file that does not exist would throw, so its existence is settled
  // first.
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 20000u);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace duvra::dxf
