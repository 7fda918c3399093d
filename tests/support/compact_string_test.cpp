/*
 * Checks a string that keeps up to seven bytes inside the object and longer texts on the heap.
 * Texts supplies samples on both sides of that limit, and the tests take them through
 * construction, copy, move and assignment. Contents are compared through View, which carries a
 * length, so embedded NULs and trailing blanks count.
 */
#include "support/compact_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace duvra::support {
namespace {

// Texts on both sides of the in-place limit, with the bytes a drawing's texts hold verbatim.
std::vector<std::string> Texts() {
  // The two texts with a NUL need their lengths spelled out, since a plain literal would end at
  // the NUL. The one of 6 bytes stays in place and the one of 10 goes to the heap.
  return {"",
          "2.35",
          "MH-12",
          " lead and trail ",
          "%%c300",
          "seven!!",   // 7: the longest in place
          "eight!!!",  // 8: the shortest on the heap
          std::string("nul\0in", 6),
          std::string("nul\0inside", 10),
          "fifteen bytes!!",
          "sixteen bytes!!!",
          std::string(1000, 'x') + " end  "};
}

TEST(CompactStringTest, KeepsEveryTextVerbatimInPlaceOrOnTheHeap) {
  for (const std::string& text : Texts()) {
    SCOPED_TRACE(text.size());
    const CompactString stored(text);
    EXPECT_EQ(std::string(stored.View()), text);
    EXPECT_EQ(stored.Size(), text.size());
    EXPECT_EQ(stored.Empty(), text.empty());
    EXPECT_EQ(stored.OnHeap(), text.size() > 7);
    EXPECT_TRUE(stored == text);
  }
}

TEST(CompactStringTest, CopiesMovesAndAssignmentsKeepTheText) {
  for (const std::string& text : Texts()) {
    SCOPED_TRACE(text.size());
    CompactString original(text);
    CompactString copied(original);
    EXPECT_EQ(copied.View(), text);
    EXPECT_EQ(original.View(), text);
    // Different addresses show that the copy has its own bytes and does not share the original's
    // heap block.
    EXPECT_NE(copied.View().data(), original.View().data());

    CompactString moved(std::move(copied));
    EXPECT_EQ(moved.View(), text);
    EXPECT_TRUE(copied.Empty());  // NOLINT(bugprone-use-after-move): moved-from is empty

    // Each of the 12 samples is overwritten with the current text, so targets pass from place to
    // heap, from heap to place, and stay within either.
    for (const std::string& other : Texts()) {
      CompactString target(other);
      target = original;
      EXPECT_EQ(target.View(), text);
      // A fresh source is made for each round because the move empties it, while original must
      // keep its text for the next target.
      CompactString source(text);
      CompactString movedInto(other);
      movedInto = std::move(source);
      EXPECT_EQ(movedInto.View(), text);
      movedInto = std::string_view(other);
      EXPECT_EQ(movedInto.View(), other);
    }
  }
}

TEST(CompactStringTest, AssignsFromItsOwnTextAndItself) {
  CompactString longText(std::string(40, 'a') + "tail");
  // The view points into the buffer being replaced, so the bytes must be taken before that buffer
  // is freed or overwritten. Of the 44 bytes, those from 30 on are ten a's and the tail.
  longText = longText.View().substr(30);  // a part of its own heap text
  EXPECT_EQ(longText.View(), "aaaaaaaaaatail");
  // The three bytes left are few enough to be held in place, though their source is still the
  // longer text.
  longText = longText.View().substr(1, 3);
  EXPECT_EQ(longText.View(), "aaa");

  CompactString shortText("1:250");
  shortText = shortText.View().substr(2);  // a part of its own text in place
  EXPECT_EQ(shortText.View(), "250");

  CompactString same("MH-12");
  CompactString& alias = same;
  // Through the reference the object is its own source, so neither assignment may drop the old
  // text before reading it.
  same = alias;
  EXPECT_EQ(same.View(), "MH-12");
  same = std::move(alias);
  EXPECT_EQ(same.View(), "MH-12");
}

TEST(CompactStringTest, ComparesByTheBytes) {
  EXPECT_TRUE(CompactString("2.35") == CompactString("2.35"));
  EXPECT_FALSE(CompactString("2.35") == CompactString("2.35 "));
  EXPECT_FALSE(CompactString("fifteen bytes!!") == CompactString("sixteen bytes!!!"));
  EXPECT_TRUE(CompactString(std::string(20, 'y')) == CompactString(std::string(20, 'y')));
  EXPECT_TRUE(CompactString() == CompactString(""));
}

}  // namespace
}  // namespace duvra::support
