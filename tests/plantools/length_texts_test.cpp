// Set Length: length texts, threshold marks and the total; Err-Display: the two forms of the
// error marks.

#include "plantools/length_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "cad/document.h"
#include "plantools_test_bench.h"

namespace duvra::plantools {
namespace {

using testing::Bench;
using testing::P;

// 0.125 and 0.375 are exact in binary, so they are true ties: 0.125 goes to the even 0.12 and
// 0.375 to the even 0.38. Trailing zeros are dropped after rounding, so 19.996 becomes 20.00 and
// then "20".
TEST(SetLength, LengthTextsToTwoDecimalsHalvesToEven) {
  struct Case {
    double length;
    const char* text;
  };
  const Case cases[] = {{0.125, "0.12"}, {0.375, "0.38"}, {12.5, "12.5"},    {20.0, "20"},
                        {19.996, "20"},  {40.0049, "40"}, {3.14159, "3.14"}, {0.0, "0"}};
  for (const Case& c : cases) EXPECT_EQ(LengthText(c.length), c.text) << c.length;
}

// The first character chooses the test and the rest is the threshold, read as a number for
// comparing but repeated in the message as typed. That is why "< 5.0m" yields two spaces after the
// sign. Both tests include the threshold itself, and a value without a sign never marks in these
// cases.
TEST(SetLength, ValueBoxChoosesTheTestAndItsThreshold) {
  struct Case {
    const char* value;
    double length;
    const char* mark;  // nullptr: no mark
  };
  const Case cases[] = {
      {">20", 20.0, "Msg : Length  > 20"},  // exactly the threshold is marked
      {">20", 19.99, nullptr},
      {">20", 35.0, "Msg : Length  > 20"},
      {"<5", 5.0, "Msg :Length  < 5"},
      {"<5", 4.0, "Msg :Length  < 5"},
      {"<5", 5.01, nullptr},
      {"< 5.0m", 5.0, "Msg :Length  <  5.0m"},  // the threshold text as typed
      {">abc", 0.5, "Msg : Length  > abc"},     // no number: the threshold is 0
      {"20", 1.0, nullptr},                     // no test asked for, and no other mark
      {"20", 25.0, nullptr},
      {"", 1.0, nullptr},
  };
  for (const Case& c : cases) {
    const auto mark = ReadLengthTest(c.value).MarkFor(c.length);
    if (c.mark == nullptr) {
      EXPECT_FALSE(mark.has_value()) << c.value << " " << c.length;
    } else {
      EXPECT_EQ(mark.value_or("(none)"), c.mark) << c.value << " " << c.length;
    }
  }
}

Outcome RunSetLength(Bench& bench, const char* value) {
  return SetLengthTexts(bench.context, "sewer", value);
}

// Returns the strings in the order in which the bench finds the entities, so the tests can compare
// the texts line by line with the order of drawing.
std::vector<std::string> Texts(Bench& bench) {
  std::vector<std::string> texts;
  for (cad::Entity* e : bench.On("TEXT", "OUT-TEXT"))
    texts.emplace_back(static_cast<cad::Text*>(e)->TextString());
  return texts;
}

TEST(SetLength, TextsAtTheMiddlesMarksAndTheTotal) {
  Bench bench;
  // The ends differ in height to show that the length is measured in plan. In space it would be
  // about 10.30 and the text "10.3"; the expected text is "10.25", and the text itself is placed
  // at height 0.
  bench.Line(P(0, 0, 5), P(10.25, 0, 4), "sewer");
  bench.Line(P(10.25, 0), P(10.25, 10.25), "sewer");
  bench.Line(P(0, 50), P(30, 50), "EDIT");
  // At 500 units this line would change the texts, the marks and the total if its layer were taken
  // in. The EDIT line above it does count.
  bench.Line(P(0, 90), P(500, 90), "other");  // not a sewer line
  bench.Line(P(7, 7), P(1, 1), "ERROR");      // an old mark goes
  ASSERT_EQ(RunSetLength(bench, ">20"), Outcome::Done);

  cad::Text& first = *static_cast<cad::Text*>(bench.On("TEXT", "out-text").at(0));
  EXPECT_EQ(first.TextString(), "10.25");
  EXPECT_EQ(first.InsertionPoint(), P(5.125, 0, 0));
  EXPECT_EQ(first.Height(), 3.0);
  EXPECT_EQ(Texts(bench), (std::vector<std::string>{"10.25", "10.25", "30"}));
  // Only the 30 m line reaches 20; the mark runs from the project point to its start.
  EXPECT_EQ(bench.Marks(8), (std::vector<cad::Point3>{P(0, 50)}));
  // Counts the lines on the layer whatever their colour, so the old mark would be noticed even
  // though the check of colour 8 might pass it by.
  EXPECT_EQ(bench.On("LINE", "ERROR").size(), 1u);
  EXPECT_TRUE(bench.Logged("Msg : Length  > 20"));
  const auto lines = bench.ui.logLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "total length= 50");  // 10.25 + 10.25 + 30 = 50.5 -> 50
  EXPECT_EQ(lines.back(), "Set len...");
  EXPECT_EQ(bench.ui.status(), "Clear Text");
  EXPECT_EQ(bench.ui.progressValue(), 0);
}

TEST(SetLength, TotalIsSummedInFullAndRoundedOnce) {
  Bench bench;
  bench.Line(P(0, 0), P(10.25, 0), "sewer");
  bench.Line(P(0, 10), P(10.25, 10), "sewer");
  ASSERT_EQ(RunSetLength(bench, "<5"), Outcome::Done);
  // The sum is 10.25 + 10.25 = 20.5, which rounding half up would turn into 21.
  EXPECT_TRUE(bench.Logged("total length= 20"));  // 20.5 to even
  EXPECT_TRUE(bench.Marks(8).empty());
}

// Lengths 4, 5 and 6 against "<5" mark the first two lines, since 5 itself counts. The first run
// erases one text, the note; the second erases the three texts made by the first.
TEST(SetLength, RunningTwiceLeavesOneTextALineAndClearsTheLayer) {
  Bench bench;
  bench.Line(P(0, 0), P(4, 0), "sewer");
  bench.Line(P(0, 10), P(5, 10), "sewer");
  bench.Line(P(0, 20), P(6, 20), "sewer");
  bench.Text("a note", P(100, 100), "OUT-TEXT");  // the layer is cleared as a whole
  ASSERT_EQ(RunSetLength(bench, "<5"), Outcome::Done);
  EXPECT_TRUE(bench.Logged("Texts erased on out-text: 1"));
  EXPECT_EQ(bench.Marks(8), (std::vector<cad::Point3>{P(0, 0), P(0, 10)}));
  ASSERT_EQ(RunSetLength(bench, "<5"), Outcome::Done);
  EXPECT_TRUE(bench.Logged("Texts erased on out-text: 3"));
  EXPECT_EQ(Texts(bench), (std::vector<std::string>{"4", "5", "6"}));
  EXPECT_EQ(bench.Marks(8).size(), 2u);  // the marks of the first run went
}

TEST(SetLength, WithoutSewerLinesTheTotalIsZero) {
  Bench bench;
  ASSERT_EQ(RunSetLength(bench, "20"), Outcome::Done);
  EXPECT_TRUE(bench.Logged("total length= 0"));
  // The text layer is created even when there is no line to label.
  EXPECT_TRUE(bench.Doc().Layers().Find("out-text") != nullptr);
}

TEST(SetLength, EscStopsWithoutTheTotal) {
  Bench bench;
  for (int i = 0; i < 4; ++i) bench.Line(P(0, 10.0 * i), P(8, 10.0 * i), "sewer");
  // Esc is polled once for each line, before that line is handled. Stopping at the third poll
  // therefore leaves two texts, and two marks because 8 reaches the threshold of 5.
  bench.ui.pressEscapeAtPoll(3);  // the third line
  EXPECT_EQ(RunSetLength(bench, ">5"), Outcome::Cancelled);
  EXPECT_EQ(Texts(bench).size(), 2u);  // what was made stays
  EXPECT_EQ(bench.Marks(8).size(), 2u);
  EXPECT_EQ(bench.ui.status(), "Ready");
  EXPECT_EQ(bench.ui.progressValue(), 0);
  EXPECT_EQ(bench.ui.progressText(), "");
  // rfind with position 0 can match only at the start of the string, so this tests that no log
  // line begins with the total.
  for (const std::string& line : bench.ui.logLines())
    EXPECT_EQ(line.rfind("total length=", 0), std::string::npos) << line;
}

TEST(ErrDisplay, MarksTurnIntoCirclesAndBackInTheirColours) {
  Bench bench;
  // A circle keeps just the marked place, so turning back has to draw the line from the project
  // point. The point is set to the start of both marks so that the round trip gives the same lines
  // again.
  bench.session.projectPoint = P(-50, -50);
  cad::Line& green = bench.Line(P(-50, -50), P(10, 20), "ERROR");
  green.SetColor(3);
  // The layer name is in lower case here, and the mark must still be taken.
  cad::Line& grey = bench.Line(P(-50, -50), P(30, 40), "error");
  grey.SetColor(8);
  bench.Line(P(0, 0), P(1, 1), "sewer");  // not a mark

  ASSERT_EQ(ToggleErrorMarks(bench.context), Outcome::Done);
  EXPECT_TRUE(bench.On("LINE", "ERROR").empty());
  const auto circles = bench.On("CIRCLE", "ERROR");
  ASSERT_EQ(circles.size(), 2u);
  const auto& c1 = static_cast<cad::Circle&>(*circles[0]);
  const auto& c2 = static_cast<cad::Circle&>(*circles[1]);
  // The circle sits at the end point of the mark line, which is the marked place, and takes over
  // the colour of the line. The colour has to survive because it is what tells the kinds of marks
  // apart in the next check.
  EXPECT_EQ(c1.Center(), P(10, 20));
  EXPECT_EQ(c1.Radius(), 3.0);
  EXPECT_EQ(c1.Color(), 3);
  EXPECT_EQ(c2.Center(), P(30, 40));
  EXPECT_EQ(c2.Color(), 8);

  // No line marks are left now, so the same command goes the other way and turns the circles into
  // lines.
  ASSERT_EQ(ToggleErrorMarks(bench.context), Outcome::Done);
  EXPECT_TRUE(bench.On("CIRCLE", "ERROR").empty());
  EXPECT_EQ(bench.Marks(3), (std::vector<cad::Point3>{P(10, 20)}));
  EXPECT_EQ(bench.Marks(8), (std::vector<cad::Point3>{P(30, 40)}));
  for (cad::Entity* e : bench.On("LINE", "ERROR"))
    EXPECT_EQ(static_cast<cad::Line*>(e)->StartPoint(), P(-50, -50));
  EXPECT_EQ(bench.On("LINE", "sewer").size(), 1u);
  EXPECT_TRUE(bench.ui.logLines().empty());
}

// With both forms present, the line marks decide the direction: the one line becomes a circle and
// the two circles stay, which makes three.
TEST(ErrDisplay, OneLineMarkTurnsAndCirclesStayCircles) {
  Bench bench;
  bench.Line(P(0, 0), P(5, 5), "ERROR").SetColor(1);
  for (int i = 0; i < 2; ++i) {
    cad::Circle& c = bench.Model().AddCircle(P(20.0 * i, 50), 3.0);
    c.SetLayer("ERROR");
    c.SetColor(2);
  }
  ASSERT_EQ(ToggleErrorMarks(bench.context), Outcome::Done);
  EXPECT_TRUE(bench.On("LINE", "ERROR").empty());
  EXPECT_EQ(bench.On("CIRCLE", "ERROR").size(), 3u);
}

TEST(ErrDisplay, WithoutMarksNothingChanges) {
  Bench bench;
  bench.Line(P(0, 0), P(5, 5), "sewer");
  // An unchanged revision is stricter than counting entities, since it would also show a write
  // that leaves the same entities behind.
  const auto revision = bench.Doc().Revision();
  ASSERT_EQ(ToggleErrorMarks(bench.context), Outcome::Done);
  EXPECT_EQ(bench.Doc().Revision(), revision);
  EXPECT_TRUE(bench.ui.messages().empty());
}

}  // namespace
}  // namespace duvra::plantools
