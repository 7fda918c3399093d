/*
 * Checks the DXF text that the profile writer appends to a string, line by line. Lines and texts
 * go through a Plotter, which cleans the line type before the writer turns each into pairs of
 * group code and value. While writing, the writer also gathers the extents and the line types
 * used, so the preamble can be asked for only after the entities, although it stands before them
 * in a drawing. The last test closes the writer and follows what the Plotter does with the
 * failures.
 */
#include "profile/render/targets/profile_dxf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "engine/engine_context.h"
#include "engine/recording_services.h"
#include "profile/render/primitives.h"

namespace duvra::profile::render {
namespace {

// Splits the output at CR LF and drops the line ends. A last piece without its line end fails the
// test and is left out, while an empty text gives an empty list.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    // Steps over both characters of the line end.
    start = end + 2;
  }
  return lines;
}

TEST(ProfileDxfTest, LineRecordsByColourAndLineType) {
  struct Case {
    double colour;
    const char* lineType;
    std::vector<std::string> expected;
  };
  // Coordinates are written at ten times the sheet value: 8.4 becomes 84 and -1.5 becomes -15. A
  // number has a sign place in front, blank when it is not negative, and a blank behind, hence "
  // 84 " and "-15 ".
  const Case cases[] = {
      // Colour 4: layer 4, colour 30.
      {4,
       "",
       {" 0 ", "LINE", " 8 ", "4", " 62 ", " 30", " 10 ", " 84 ", " 20 ", " 500 ", " 30 ", " 0 ",
        " 11 ", " 120 ", " 21 ", "-15 ", " 31 ", " 0 "}},
      // A dotted line goes to layer S with its own colour and line type.
      {3, "dot ", {" 0 ",  "LINE",  " 8 ",  "S",   " 62 ", " 3",    " 6 ",  "DOT",  " 10 ", " 84 ",
                   " 20 ", " 500 ", " 30 ", " 0 ", " 11 ", " 120 ", " 21 ", "-15 ", " 31 ", " 0 "}},
      {4, "DOT", {" 0 ",  "LINE",  " 8 ",  "S",   " 62 ", " 30",   " 6 ",  "DOT",  " 10 ", " 84 ",
                  " 20 ", " 500 ", " 30 ", " 0 ", " 11 ", " 120 ", " 21 ", "-15 ", " 31 ", " 0 "}},
      // A text style where a line type would stand: a continuous line, no line type item.
      {3,
       "ROMANS",
       {" 0 ", "LINE", " 8 ", "3", " 62 ", " 3", " 10 ", " 84 ", " 20 ", " 500 ", " 30 ", " 0 ",
        " 11 ", " 120 ", " 21 ", "-15 ", " 31 ", " 0 "}},
      // Colour 0: no colour item.
      {0,
       "",
       {" 0 ", "LINE", " 8 ", "0", " 10 ", " 84 ", " 20 ", " 500 ", " 30 ", " 0 ", " 11 ", " 120 ",
        " 21 ", "-15 ", " 31 ", " 0 "}},
  };
  for (const Case& c : cases) {
    std::string out;
    // A new writer and string for each case keep the records of earlier cases out of the
    // comparison.
    ProfileDxf dxf(out);
    Plotter plotter(PlotTargets{nullptr, &dxf, nullptr});
    double colour = c.colour;
    plotter.Line(8.4, 50, 12, -1.5, PlotMode::DxfFile, colour, c.lineType);
    EXPECT_EQ(Lines(out), c.expected) << c.colour << " " << c.lineType;
    EXPECT_EQ(colour, c.colour) << "the caller's colour is left as it was";
  }
}

TEST(ProfileDxfTest, PreambleHoldsTheExtentsAndTheLineTypesUsed) {
  std::string out;
  ProfileDxf dxf(out);
  EXPECT_EQ(dxf.Preamble(), "") << "nothing written, nothing before the entities";
  Plotter plotter(PlotTargets{nullptr, &dxf, nullptr});
  double colour = 3;
  plotter.Line(8.4, 50, 12, -1.5, PlotMode::DxfFile, colour, "dot");
  // The same type as "dot" above once it is in upper case, so it must not lead to a second
  // definition.
  plotter.Line(8.4, 50, 12, -1.5, PlotMode::DxfFile, colour, "DOT");
  plotter.Line(-2, 3, 1, 1, PlotMode::DxfFile, colour, "ROMANS");
  // The origin is moved after the lines are written, so it shifts the text alone: 800 + 2 * 10 =
  // 820. Had it applied to the lines too, the smallest y would not be -15.
  dxf.originY = 800;
  plotter.Text(30, 2, 7, 0.25, 0, "", "MH1", PlotMode::DxfFile);
  const std::vector<std::string> expected = {
      " 0 ", "SECTION", " 2 ", "HEADER",
      // x from -20 (the line) to 300 (the text), y from -15 to 820 (the text at 800 + 20).
      " 9 ", "$EXTMIN", " 10 ", "-20 ", " 20 ", "-15 ", " 30 ", " 0 ", " 9 ", "$EXTMAX", " 10 ",
      " 300 ", " 20 ", " 820 ", " 30 ", " 0 ", " 0 ", "ENDSEC",
      // DOT is defined once; ROMANS is no line type.
      " 0 ", "SECTION", " 2 ", "TABLES", " 0 ", "TABLE", " 2 ", "LTYPE", " 70 ", " 1 ", " 0 ",
      "LTYPE", " 2 ", "DOT", " 70 ", " 0 ", " 3 ", "Dot . . . . . . . .", " 72 ", " 65 ", " 73 ",
      " 2 ", " 40 ", " 2.5 ", " 49 ", " 0 ", " 49 ", "-2.5 ", " 0 ", "ENDTAB", " 0 ", "ENDSEC"};
  // All entities must be written by now, because the preamble describes what has been gathered so
  // far.
  EXPECT_EQ(Lines(dxf.Preamble()), expected);
}

TEST(ProfileDxfTest, PreambleDefinesTheLineTypesUsedByName) {
  std::string out;
  ProfileDxf dxf(out);
  Plotter plotter(PlotTargets{nullptr, &dxf, nullptr});
  // Seven calls name four types: upper case and trimming make "hidden" and "center " repeats, and
  // the empty name defines nothing. The definitions come out in alphabetical order, not in order
  // of use.
  for (const char* type : {"hidden", "DASHDOT", "CENTER", "HIDDEN", "", "DASHED", "center "}) {
    plotter.Line(0, 0, 1, 1, PlotMode::DxfFile, 3, type);
  }
  const std::vector<std::string> lines = Lines(dxf.Preamble());
  std::vector<std::string> defined;
  for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
    // The table's own name is also "LTYPE", but " 70 " follows it. Asking for " 2 " next finds the
    // entries alone.
    if (lines[k] == "LTYPE" && lines[k + 1] == " 2 ") defined.push_back(lines[k + 2]);
  }
  EXPECT_EQ(defined, (std::vector<std::string>{"CENTER", "DASHDOT", "DASHED", "HIDDEN"}));
  // The first " 70 " belongs to the table and the later ones to its entries. The extents come
  // before it, but here they are just 0 and 10 and cannot be mistaken for it.
  const auto count = std::find(lines.begin(), lines.end(), " 70 ");
  ASSERT_NE(count, lines.end());
  EXPECT_EQ(*(count + 1), " 4 ") << "the table's entry count";
}

TEST(ProfileDxfTest, TextRecordAndOrigin) {
  std::string out;
  ProfileDxf dxf(out);
  Plotter plotter(PlotTargets{nullptr, &dxf, nullptr});
  // The text asks for "ROMANS", yet the record names the style STANDARD. The height grows tenfold
  // like the coordinates, from 0.25 to 2.5.
  plotter.Text(8.4, 50, 7, 0.25, 0, "ROMANS", "MH1", PlotMode::DxfFile);
  EXPECT_EQ(Lines(out),
            (std::vector<std::string>{" 0 ",  "TEXT",     " 8 ",   "7",     " 62 ", " 7 ",  " 10 ",
                                      " 84 ", " 20 ",     " 500 ", " 30 ",  " 0 ",  " 50 ", " 0 ",
                                      " 7 ",  "STANDARD", " 40 ",  " 2.5 ", " 1 ",  "MH1"}));
  // The writer appends to this string, so the first record has to go before the second is
  // compared.
  out.clear();
  dxf.originY = 800;
  // Colour 0 leaves out the colour pair, which makes the record 18 lines long instead of 20. The y
  // value is 800 + 1 * 10 = 810, the angle is written in degrees, and the leading blanks of the
  // text are dropped.
  plotter.Text(0, 1, 0, 0.4, 90, "", "  A", PlotMode::DxfFile);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{" 0 ", "TEXT", " 8 ", "0", " 10 ", " 0 ", " 20 ",
                                                  " 810 ", " 30 ", " 0 ", " 50 ", " 90 ", " 7 ",
                                                  "STANDARD", " 40 ", " 4 ", " 1 ", "A"}));
}

// DXF is read as alternating lines of code and value, so a line break inside a value would shift
// every pair after it. Each such character becomes one blank, and CR LF therefore becomes two.
TEST(ProfileDxfTest, LineBreaksAndNulInsideAValueBecomeBlanks) {
  struct Case {
    std::string text;
    std::string written;
  };
  const Case cases[] = {
      {"A\r\nB", "A  B"},
      {std::string("M\0H", 3), "M H"},
      {"  \nX", " X"},  // leading blanks go first, the line feed stays as a blank
      {"LAST\r", "LAST "},
  };
  for (const Case& c : cases) {
    std::string out;
    ProfileDxf dxf(out);
    Plotter plotter(PlotTargets{nullptr, &dxf, nullptr});
    plotter.Text(1, 1, 7, 0.25, 0, "", c.text, PlotMode::DxfFile);
    const std::vector<std::string> lines = Lines(out);
    // An ASSERT, because the two checks below index the last pair of the record.
    ASSERT_EQ(lines.size(), 20u) << "one record of 20 lines";
    EXPECT_EQ(lines[18], " 1 ");
    EXPECT_EQ(lines[19], c.written);
  }
  // A line type with a line break is none the file defines: it is left off, the record whole.
  std::string out;
  ProfileDxf dxf(out);
  // The primitive goes straight to the writer, without the Plotter's cleaning, so the writer's own
  // handling of the name is tested.
  dxf.Line(LinePrimitive{
      .mode = PlotMode::DxfFile, .from = {0, 0}, .to = {1, 1}, .colour = 3, .lineType = "DA\nSH"});
  const std::vector<std::string> lines = Lines(out);
  ASSERT_EQ(lines.size(), 18u);
  // The first coordinate follows directly on the colour pair, where code 6 and the line type would
  // otherwise stand.
  EXPECT_EQ(lines[6], " 10 ");
}

TEST(ProfileDxfTest, HeaderTrailerAndAClosedStream) {
  std::string out;
  ProfileDxf dxf(out);
  dxf.Header();
  dxf.Trailer();
  EXPECT_EQ(Lines(out), (std::vector<std::string>{" 0 ", "SECTION", " 2 ", "ENTITIES", " 0 ",
                                                  "ENDSEC", " 0 ", "EOF"}));
  // A text on a closed stream: one message, and the pass goes on on the screen.
  dxf.Close();
  // Emptied after closing, so that the final check proves that neither the line nor the text wrote
  // anything.
  out.clear();
  engine::testing::RecordingServices feedback;
  PlotMode mode = PlotMode::DxfFile;
  Plotter plotter(PlotTargets{nullptr, &dxf, nullptr});
  plotter.SetFailureHandling(&feedback, &mode, nullptr);
  // The line comes before the text because the failed text switches the mode to the screen, and
  // later calls with this mode would no longer reach the DXF writer.
  plotter.Line(0, 0, 1, 1, mode, 3);
  EXPECT_TRUE(feedback.messages.empty()) << "a line that cannot be written is dropped silently";
  plotter.Text(0, 0, 3, 0.4, 0, "", "T", mode);
  EXPECT_EQ(feedback.messages.size(), 1u);
  EXPECT_EQ(mode, PlotMode::Screen);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace duvra::profile::render
