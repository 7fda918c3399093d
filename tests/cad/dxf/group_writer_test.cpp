// The pieces a writer hands to its sink: each ends a line, none ends short of the piece's size
// but the last, none reaches twice its size but by a line, and together they are the text,
// however long the texts appended whole.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cad/dxf/group_writer.h"

namespace duvra::dxf {
namespace {

TEST(GroupWriterPieces, EndALineBetweenOnceAndTwiceThePieceSize) {
  constexpr std::size_t kPiece = 64;
  struct Case {
    const char* name;
    std::vector<std::string> appended;
  };
  const std::string longLine(3 * kPiece, 'x');
  const Case cases[] = {
      {"short groups", std::vector<std::string>(40, "  8\r\n0\r\n")},
      {"texts of most of a piece",
       std::vector<std::string>(20, " 10\r\n" + std::string(50, '7') + "\r\n")},
      {"a text of many pieces",
       {std::string(30, 'a') + "\r\n" +
        [] {
          std::string many;
          for (int k = 0; k < 50; ++k) many += " 10\r\n" + std::to_string(k) + ".5\r\n";
          return many;
        }()}},
      {"a line longer than a piece", {"  0\r\n", longLine + "\r\n", "  0\r\nEOF\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> pieces;
    GroupWriter writer;
    writer.SetSink(
        [&](std::string& piece, std::size_t size) { pieces.push_back(piece.substr(0, size)); },
        kPiece);
    std::string whole;
    for (const std::string& text : c.appended) {
      writer.Append(text);
      whole += text;
    }
    writer.Flush();
    std::string joined;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      joined += pieces[k];
      EXPECT_EQ(pieces[k].back(), '\n') << k;
      if (k + 1 < pieces.size()) {
        EXPECT_GE(pieces[k].size(), kPiece) << k;
      }
      // Past twice the size by one line at most: the line that crosses it.
      const std::size_t lastLineStart = pieces[k].find_last_of('\n', pieces[k].size() - 2);
      if (lastLineStart != std::string::npos) {
        EXPECT_LT(lastLineStart, 2 * kPiece) << k;
      }
    }
    EXPECT_EQ(joined, whole);
    EXPECT_GE(pieces.size(), 2u);
  }
}

}  // namespace
}  // namespace duvra::dxf
