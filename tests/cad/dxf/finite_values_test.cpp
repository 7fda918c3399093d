// Nothing non-finite or out of range enters the drawing or leaves the writer: huge values are
// refused with a message, extents that overflow are left out, and what the writer gives reads back.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "cad/dxf/dxf_file.h"
#include "cad/error.h"
#include "cad/selection.h"
#include "duvra_fixtures.h"

namespace duvra::dxf {
namespace {

namespace fs = std::filesystem;
using cad::Point3;

TEST(FiniteValues, ValuesBeyondTheRangeAreRefusedByTheDatabase) {
  cad::Document doc("range.dxf");
  cad::Block& model = doc.ModelSpace();
  EXPECT_THROW(model.AddCircle({8e307, 0, 0}, 1), cad::Error);
  EXPECT_THROW(model.AddCircle({0, 0, 0}, 1e308), cad::Error);
  EXPECT_THROW(model.AddText("huge", {0, 0, 0}, 1e308), cad::Error);
  EXPECT_THROW(model.AddLine({0, 0, 0}, {NAN, 0, 0}), cad::Error);
  EXPECT_NO_THROW(model.AddCircle({1e20, -1e20, 0}, 1e20));
}

// Blocks nested so deep, each at a scale of 1e20, that the outer insert's extent overflows.
cad::Insert& OverflowingInsert(cad::Document& doc) {
  doc.Blocks().Add({0, 0, 0}, "B0").AddLine({-1, -1, 0}, {1e20, 1e20, 0});
  for (int level = 1; level <= 17; ++level)
    doc.Blocks()
        .Add({0, 0, 0}, "B" + std::to_string(level))
        .InsertBlock({0, 0, 0}, "B" + std::to_string(level - 1), 1e20, 1e20, 1, 0);
  return doc.ModelSpace().InsertBlock({0, 0, 0}, "B17", 1e20, 1e20, 1, 0);
}

TEST(FiniteValues, OverflowingExtentsAreLeftOutOfExtentsAndIndex) {
  cad::Document doc("overflow.dxf");
  doc.ModelSpace().AddLine({0, 0, 0}, {10, 5, 0});
  const cad::Insert& insert = OverflowingInsert(doc);
  EXPECT_FALSE(insert.PlanExtents().IsFinite());
  const cad::Box2 extents = doc.Extents(doc.ModelSpace());
  EXPECT_EQ(extents, (cad::Box2{0, 0, 10, 5}));
  cad::SelectionSet& set = doc.SelectionSets().Add("all");
  set.Select(1, {-1e300, -1e300, 0}, {1e300, 1e300, 0});
  EXPECT_EQ(set.Count(), 1u);  // the line; the insert cannot be found by place
  doc.ZoomExtents();

  const std::string text = WriteDxf(doc);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  EXPECT_EQ(text.find("inf"), std::string::npos);
  ReadResult again = ReadDxf(text);
  EXPECT_EQ(again.document->ModelSpace().Count(), 2u);
}

// Every file of the fuzzer's corpus keeps the fuzz target's rule: a file read is written and
// read back without error.
TEST(FiniteValues, FuzzCorpusKeepsTheRoundTripRule) {
  const fs::path corpus = fs::path(DUVRA_FIXTURES) / "../../fuzz/corpus";
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ReadResult result;
    try {
      result = ReadDxf(bytes);
    } catch (const Error&) {
      continue;
    }
    std::string written;
    EXPECT_NO_THROW(written = WriteDxf(*result.document)) << entry.path();
    EXPECT_NO_THROW(ReadDxf(written)) << entry.path();
  }
  EXPECT_GE(files, 6u);
}

}  // namespace
}  // namespace duvra::dxf
