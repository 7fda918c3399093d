// Damaged and hostile drawings: what opens can always be saved and read back, deep nesting and
// blocks that insert each other neither crash nor loop, and a text in a wide encoding is named.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "cad/block.h"
#include "cad/dxf/dxf_file.h"
#include "cad/entity.h"
#include "duvra_fixtures.h"

namespace duvra::dxf {
namespace {

namespace fs = std::filesystem;

std::string CorpusFile(const std::string& name) {
  std::ifstream in(fs::path(DUVRA_FIXTURES) / "../../fuzz/corpus" / name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Opened, zoomed to its extents, written and read back: what a user does with a drawing.
ReadResult OpenZoomSaveAndReadBack(const std::string& text) {
  ReadResult read = ReadDxf(text);
  EXPECT_NO_THROW(read.document->ZoomExtents());
  std::string written;
  EXPECT_NO_THROW(written = WriteDxf(*read.document));
  EXPECT_NO_THROW(ReadDxf(written));
  return read;
}

// Values that overflowed what is computed from them at load: left out with a line in the log.
TEST(HostileDrawing, ValuesThatWouldOverflowAreLeftOutAndLogged) {
  const struct {
    const char* file;
    const char* repair;
  } cases[] = {
      {"vport_too_large.dxf", "a view (VPORT) too large to show replaced by the default view"},
      {"limits_too_large.dxf",
       "drawing limits ($LIMMIN, $LIMMAX) too large to show replaced by the default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const ReadResult read = OpenZoomSaveAndReadBack(CorpusFile(c.file));
    EXPECT_NE(read.repairs.find(c.repair), std::string::npos) << read.repairs;
    const cad::ViewState view = read.document->ModelView();
    EXPECT_TRUE(std::isfinite(view.width) && std::isfinite(view.height));
  }
}

// A block base point is subtracted from every point of its inserts: beyond the range, the file is
// refused as one with such a coordinate is.
TEST(HostileDrawing, BlockBasePointBeyondTheRangeIsRefused) {
  const std::string text =
      "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nFAR\n10\n1e308\n20\n0\n30\n0\n0\nENDBLK\n0\nENDSEC\n"
      "0\nEOF\n";
  try {
    ReadDxf(text);
    ADD_FAILURE() << "read";
  } catch (const Error& error) {
    EXPECT_EQ(error.Line(), 10u);
    EXPECT_EQ(error.Found(), "\"1e308\"");
  }
}

// A chain of `depth` blocks, each inserting the next, the last holding a line; the model space
// inserts the first.
std::string NestedBlocks(int depth) {
  std::string text = "0\nSECTION\n2\nBLOCKS\n";
  for (int level = 0; level < depth; ++level) {
    text += "0\nBLOCK\n2\nN" + std::to_string(level) + "\n10\n0\n20\n0\n30\n0\n";
    if (level + 1 < depth)
      text += "0\nINSERT\n8\n0\n2\nN" + std::to_string(level + 1) + "\n10\n1\n20\n0\n30\n0\n";
    else
      text += "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n2\n21\n3\n31\n0\n";
    text += "0\nENDBLK\n";
  }
  text += "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nN0\n10\n0\n20\n0\n30\n0\n";
  return text + "0\nENDSEC\n0\nEOF\n";
}

// 40,000 nested insertions crashed the program on opening (its extents were measured by
// recursion) and again on any change to the innermost block.
TEST(HostileDrawing, DeepNestingOpensMeasuresAndChanges) {
  constexpr int kDepth = 40000;
  const ReadResult read = OpenZoomSaveAndReadBack(NestedBlocks(kDepth));
  cad::Document& doc = *read.document;
  const cad::Box2 extents = doc.Extents(doc.ModelSpace());
  EXPECT_EQ(extents, (cad::Box2{kDepth - 1.0, 0, kDepth + 1.0, 3}));
  doc.Blocks().Item("N" + std::to_string(kDepth - 1)).AddLine({0, 0, 0}, {0, 10, 0});
  EXPECT_EQ(doc.Extents(doc.ModelSpace()).maxY, 10);
}

// Blocks that insert each other: the insertion that closes the cycle is dropped and said in the
// log; the rest of the drawing is kept.
TEST(HostileDrawing, BlocksThatInsertEachOtherLoseTheClosingInsertion) {
  const ReadResult read = OpenZoomSaveAndReadBack(CorpusFile("blocks_insert_each_other.dxf"));
  EXPECT_NE(
      read.repairs.find("the insertion of block \"A\" into block \"B\", which made the blocks "
                        "insert each other, dropped"),
      std::string::npos)
      << read.repairs;
  cad::Document& doc = *read.document;
  EXPECT_EQ(doc.Blocks().Item("A").Count(), 2u);  // its insert of B and its line
  EXPECT_EQ(doc.Blocks().Item("B").Count(), 0u);
  EXPECT_EQ(doc.Extents(doc.ModelSpace()), (cad::Box2{0, 0, 1, 1}));
}

// A text in a 16- or 32-bit encoding is refused with its encoding named, with or without a byte
// order mark.
TEST(HostileDrawing, WideEncodingsAreNamed) {
  const std::u16string text16 =
      u"  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
  auto bytes16 = [&](bool bigEndian, bool mark) {
    std::string bytes = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
    for (char16_t c : text16) {
      const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  std::string text32;
  for (char16_t c : text16) text32 += std::string{static_cast<char>(c), '\0', '\0', '\0'};
  const std::vector<std::pair<std::string, const char*>> cases = {
      {bytes16(false, true), "UTF-16 (little-endian)"},
      {bytes16(false, false), "UTF-16 (little-endian)"},
      {bytes16(true, true), "UTF-16 (big-endian)"},
      {bytes16(true, false), "UTF-16 (big-endian)"},
      {text32, "UTF-32 (little-endian)"},
  };
  for (const auto& [bytes, encoding] : cases) {
    try {
      ReadDxf(bytes);
      ADD_FAILURE() << encoding << ": read";
    } catch (const Error& error) {
      EXPECT_EQ(error.Line(), 1u);
      EXPECT_EQ(error.Found(),
                std::string("a text file in ") + encoding + "; save it as ASCII DXF");
    }
  }
}

}  // namespace
}  // namespace duvra::dxf
