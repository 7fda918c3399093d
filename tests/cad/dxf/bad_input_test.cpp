// A malformed or truncated file never crashes and never yields a drawing: the error names the line
// and what was expected there.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cad/dxf/dxf_file.h"
#include "sample_drawing.h"

namespace duvra::dxf {
namespace {

std::string Entities(const std::string& records) {
  return "  0\nSECTION\n  2\nENTITIES\n" + records + "  0\nENDSEC\n  0\nEOF\n";
}

// One malformed text and the error it must give. `line` counts from 1 and `expected` is the
// wording right after "expected " in the message.
struct BadFile {
  std::string name;
  std::string text;
  // A bad code or value is reported at its own line, a fault of a whole record at the line of its
  // opening group code 0, and a text that ends too early at the line after its last one.
  std::size_t line;
  std::string expected;
};

// Takes its cases from the instantiation below; each case is a test of its own.
class BadFileTest : public ::testing::TestWithParam<BadFile> {};

// Also when the text is large enough to be split ahead of the reading.
TEST_P(BadFileTest, NamesLineAndExpectation) {
  const BadFile& c = GetParam();
  const bool binary = c.text.starts_with("AutoCAD Binary");
  for (const bool large : {false, true}) {
    // The binary mark counts only at the very start of the text, so a comment put ahead of it
    // would make another case of it.
    if (large && binary) continue;
    try {
      ReadDxf(large ? testing::BehindALongComment(c.text) : c.text);
      // ADD_FAILURE does not leave the function, so the large variant is still tried after the
      // short one was wrongly read.
      ADD_FAILURE() << "read without error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Line(), c.line + (large ? testing::kCommentLines : 0)) << e.what();
      EXPECT_NE(std::string(e.what()).find("expected " + c.expected), std::string::npos)
          << e.what();
    }
  }
}

// The lambda at the end makes each `name` part of the test's name, so names must be unique and
// hold only letters, digits and underscores. The binary text is given with its length because it
// holds a zero byte, where a plain C string would end.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTest,
    ::testing::Values(
        BadFile{"NotANumber", Entities("  0\nLINE\n  8\n0\n 10\n1,5\n"), 10,
                "a real number for group code 10"},
        BadFile{"NotFinite", Entities("  0\nLINE\n 10\nnan\n"), 8, "a finite real number"},
        BadFile{"HugeTextHeight", Entities("  0\nTEXT\n  1\nx\n 40\n1e308\n"), 10,
                "a number from -1e20 to 1e20 for group code 40"},
        BadFile{"HugeCircle", Entities("  0\nCIRCLE\n 10\n8e307\n 40\n1e308\n"), 8,
                "a number from -1e20 to 1e20 for group code 10"},
        BadFile{"HugeVertex",
                Entities("  0\nPOLYLINE\n 66\n1\n  0\nVERTEX\n 10\n-1e21\n  0\nSEQEND\n"), 12,
                "a number from -1e20 to 1e20 for group code 10"},
        BadFile{"BadCode", Entities("  0\nLINE\nten\n1\n"), 7, "a group code"},
        BadFile{"MissingValue", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n", 8,
                "the value of group code 10"},
        BadFile{"TruncatedRecord", "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n", 9,
                "an entity or \"ENDSEC\""},
        BadFile{"NoEndOfFile", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n", 7,
                "\"SECTION\" or \"EOF\""},
        BadFile{"NoSectionName", "  0\nSECTION\n  8\nX\n", 3, "group code 2 with the section name"},
        BadFile{"NotASection", "  0\nLINE\n  0\nEOF\n", 1, "\"SECTION\" or \"EOF\""},
        BadFile{"CircleWithoutRadius", Entities("  0\nCIRCLE\n 10\n1\n"), 5,
                "a CIRCLE with a radius above 0"},
        BadFile{"DuplicateHandle", Entities("  0\nLINE\n  5\n1A\n  0\nLINE\n  5\n1A\n"), 9,
                "a handle not used before"},
        BadFile{"BadHandle", Entities("  0\nLINE\n  5\nXYZ\n"), 8, "a hexadecimal handle"},
        BadFile{"StrayVertex", Entities("  0\nVERTEX\n 10\n0\n"), 5, "an entity"},
        BadFile{"PolylineWithoutVertices", Entities("  0\nPOLYLINE\n 66\n1\n  0\nSEQEND\n"), 5,
                "a POLYLINE followed by at least one VERTEX"},
        BadFile{
            "BadAttributeTag",
            Entities("  0\nINSERT\n  2\nB\n 66\n1\n  0\nATTRIB\n  2\nA B\n  1\nx\n  0\nSEQEND\n"),
            11, "a valid ATTRIB record"},
        BadFile{"XDataWithoutApplication", Entities("  0\nLINE\n1000\nx\n"), 7, "group code 1001"},
        BadFile{"TruncatedBlock", "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n", 9,
                "an entity or \"ENDBLK\""},
        BadFile{"MissingEndOfBlock",
                "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n  0\nBLOCK\n  2\nC\n", 9,
                "an entity or \"ENDBLK\""},
        BadFile{"MissingEndOfEntities", "  0\nSECTION\n  2\nENTITIES\n  0\nSECTION\n  2\nOBJECTS\n",
                5, "an entity or \"ENDSEC\""},
        BadFile{"MissingEndOfTable",
                "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nTABLE\n  2\nLTYPE\n", 9,
                "a table record or \"ENDTAB\""},
        BadFile{"Binary", std::string("AutoCAD Binary DXF\r\n\x1a\0", 23), 1, "an ASCII DXF file"}),
    [](const auto& info) { return info.param.name; });

// Cuts one good text at many places. Wherever the cut falls, in a code, in a value or between
// records, the read must throw an Error that names a line.
TEST(BadInput, EveryTruncationOfAGoodFileIsReportedNotRead) {
  auto doc = testing::MakeSampleDrawing();
  const std::string text = WriteDxf(*doc);
  std::size_t cuts = 0;
  // The first cut leaves an empty text. The bound leaves at least 8 bytes off at each cut, since a
  // text that lacks only its last line end might rightly be read.
  for (std::size_t end = 0; end + 7 < text.size(); end += 211) {
    ++cuts;
    try {
      ReadDxf(text.substr(0, end));
      ADD_FAILURE() << "a file cut at byte " << end << " was read";
    } catch (const Error& e) {
      // Lines count from 1, so 0 would mean an error without a place, also for the empty text.
      EXPECT_GT(e.Line(), 0u) << e.what();
    }
  }
  // Keeps the test from passing on next to nothing: more than 50 cuts in steps of 211 need a text
  // of at least 10,558 bytes.
  EXPECT_GT(cuts, 50u);
}

TEST(BadInput, CommentsAndLooseFormattingAreAccepted) {
  // Comments, blanks around codes and numbers, LF line ends, ".4" numbers, no handles, no header.
  const std::string text =
      "999\nmade by hand\n 0 \nSECTION\n 2 \nENTITIES\n 0 \nLINE\n 8 \nPROFILE\n"
      " 10 \n .4 \n 20 \n-0\n 11 \n10\n 21 \n 0 \n 0 \nENDSEC\n 0 \nEOF\n";
  ReadResult result = ReadDxf(text);
  // Must hold before Item(0) is taken and cast below; it also shows that the 999 comment made no
  // entity.
  ASSERT_EQ(result.document->ModelSpace().Count(), 1u);
  auto& line = static_cast<cad::Line&>(result.document->ModelSpace().Item(0));
  EXPECT_EQ(line.StartPoint().x, 0.4);
  EXPECT_EQ(line.Layer(), "PROFILE");
  // The text has no table of layers, so the layer can only come from the entity that names it. It
  // is asked for in lower case because layer names match whatever their case.
  EXPECT_TRUE(result.document->Layers().Contains("profile"));
}

TEST(BadInput, LoadErrorNamesTheFile) {
  const auto path = testing::UniqueTempPath("truncated.dxf");
  // The stream is a temporary, closed at the end of the statement, so the six lines are on the
  // disk before the load.
  std::ofstream(path) << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n";
  try {
    LoadDxf(path.string());
    FAIL() << "read without error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(path.string() + ": line 7: expected", 0), 0u) << e.what();
    EXPECT_EQ(e.FileName(), path.string());
  }
  std::filesystem::remove(path);
  // With the file gone, failing to open it must be reported by the same Error type as bad
  // contents.
  EXPECT_THROW(LoadDxf(path.string()), Error);
}

// Gives each test an empty folder of its own, so that whatever a save leaves behind can be
// counted.
class AtomicSave : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::UniqueTempPath("atomic");
    // Clears what an interrupted earlier run may have left under the same name.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::filesystem::path folder_;
};

TEST_F(AtomicSave, ReplacesTheFileAndLeavesNoTemporary) {
  const auto path = (folder_ / "plan.dxf").string();
  std::ofstream(path) << "old";
  auto doc = testing::MakeSampleDrawing();
  SaveDxf(*doc, path);
  // A successful save also moves the document to the new file: its name and folder follow the path
  // and it no longer counts as modified.
  EXPECT_EQ(doc->Name(), "plan.dxf");
  EXPECT_EQ(doc->Path(), folder_.string());
  EXPECT_FALSE(doc->Modified());
  // A single entry means that the drawing is there and no temporary file is beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
  EXPECT_EQ(LoadDxf(path).document->ModelSpace().Count(), doc->ModelSpace().Count());
}

TEST_F(AtomicSave, FailureKeepsTheOldFileAndNamesIt) {
  const auto path = (folder_ / "plan.dxf").string();
  std::ofstream(path) << "old contents";
  auto doc = testing::MakeSampleDrawing();
  {
    // The limit lasts only for the inner block, so it is over before the checks that follow.
    const testing::FileSizeLimit limit(100);  // the temporary file cannot be written whole
    try {
      SaveDxf(*doc, path);
      ADD_FAILURE() << "saved without error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
  std::ifstream old(path);
  std::string contents((std::istreambuf_iterator<char>(old)), {});
  EXPECT_EQ(contents, "old contents");
  // The document keeps the sample's own name, as a failed save must not tie it to a file that was
  // never written.
  EXPECT_EQ(doc->Name(), "sample.dxf");
  // A folder that does not exist is an Error too; the save does not create it.
  EXPECT_THROW(SaveDxf(*doc, (folder_ / "missing" / "plan.dxf").string()), Error);
}

}  // namespace
}  // namespace duvra::dxf
