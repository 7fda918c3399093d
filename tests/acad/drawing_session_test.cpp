#include "acad/drawing_session.h"

#include <gtest/gtest.h>

#include <vector>

#include "cad/block.h"
#include "cad/document.h"

namespace duvra::acad {
namespace {

// Records 1..6 of six drawn lines, given out against the order they were drawn in; record 4 has
// no line, record 5 shares the line of record 2 and record 6's line is erased.
struct LoadedLines {
  cad::Document doc;
  std::vector<cad::Line*> drawn;
  DrawingSession session;
  LoadedLines() {
    for (int i = 0; i < 6; ++i) {
      drawn.push_back(&doc.ModelSpace().AddLine({0.0, i * 1.0, 0.0}, {1.0, i * 1.0, 0.0}));
    }
    session.lineObjects = {nullptr, drawn[3], drawn[0], drawn[5], nullptr, drawn[0], drawn[4]};
    drawn[4]->Erase();
  }
};

TEST(LoadedLineNumbers, EachLineFindsItsRecordInAnyOrder) {
  LoadedLines lines;
  LoadedLineNumbers numbers(lines.session, 6);
  // Drawn order, then back to front and a repeat: the answer does not depend on the last one.
  const struct {
    int line;
    std::int32_t record;
  } cases[] = {{0, 2}, {1, 0}, {3, 1}, {5, 3}, {4, 0}, {5, 3}, {3, 1}, {0, 2}, {2, 0}, {0, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(numbers.Find(lines.drawn[static_cast<std::size_t>(c.line)]), c.record)
        << "line " << c.line;
  }
  EXPECT_EQ(numbers.Find(nullptr), 0);
}

TEST(LoadedLineNumbers, CountsOnlyTheRecordsAskedFor) {
  LoadedLines lines;
  LoadedLineNumbers numbers(lines.session, 2);
  EXPECT_EQ(numbers.Find(lines.drawn[5]), 0);  // record 3 lies beyond the count
  EXPECT_EQ(numbers.Find(lines.drawn[0]), 2);
  EXPECT_EQ(LoadedLineNumbers(lines.session, 0).Find(lines.drawn[3]), 0);
}

// Lines numbered a piece at a time with the pieces back to front, as lines cut from pieces of
// memory handed out from the top down, and a last record that shares the line of record 3: the
// list by address is a few ascending runs to merge.
TEST(LoadedLineNumbers, FindsTheLinesOfRecordsNumberedInPieces) {
  constexpr int kPieces = 5;
  constexpr int kPerPiece = 80;
  cad::Document doc;
  std::vector<cad::Line*> drawn;
  for (int i = 0; i < kPieces * kPerPiece; ++i)
    drawn.push_back(&doc.ModelSpace().AddLine({0.0, i * 1.0, 0.0}, {1.0, i * 1.0, 0.0}));
  DrawingSession session;
  session.lineObjects = {nullptr};
  for (int piece = kPieces - 1; piece >= 0; --piece)
    for (int k = 0; k < kPerPiece; ++k)
      session.lineObjects.push_back(drawn[static_cast<std::size_t>(piece * kPerPiece + k)]);
  session.lineObjects.push_back(session.lineObjects[3]);
  const auto count = static_cast<std::int32_t>(session.lineObjects.size() - 1);

  LoadedLineNumbers numbers(session, count);
  for (std::int32_t k = 1; k < count; ++k)
    EXPECT_EQ(numbers.Find(session.lineObjects[static_cast<std::size_t>(k)]), k) << "record " << k;
  for (std::size_t i = drawn.size(); i-- > 0;) {
    const auto piece = static_cast<std::int32_t>(i) / kPerPiece;
    const auto record =
        (kPieces - 1 - piece) * kPerPiece + static_cast<std::int32_t>(i) % kPerPiece + 1;
    EXPECT_EQ(numbers.Find(drawn[i]), record) << "line " << i;
  }
}

}  // namespace
}  // namespace duvra::acad
