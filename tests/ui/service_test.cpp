/*
 * Checks the parts of the service interface that need no windows: the default answer of a message
 * box, the conversion of file filters, the reading and writing of points, and the sinks for
 * status, progress and log. The text and answer helpers are plain functions run over tables of
 * cases. The sinks are tested through a minimal service, first with nothing connected and then
 * with a status recorder, to show that a command may report at any time.
 */
#include "ui/service.h"
#include "ui/service_feedback.h"

#include <gtest/gtest.h>

namespace duvra::ui {
namespace {

TEST(DefaultAnswer, FollowsButtonsAndDefault) {
  struct Case {
    MessageButtons buttons;
    DefaultButton defaultButton;
    MessageAnswer expected;
  };
  // DefaultButton counts the buttons in the order of the set's name: the second of Yes/No/Cancel
  // is No, the third Cancel.
  const Case cases[] = {
      {MessageButtons::Ok, DefaultButton::First, MessageAnswer::Ok},
      {MessageButtons::Ok, DefaultButton::Second,
       MessageAnswer::Ok},  // a single button is always the default
      {MessageButtons::OkCancel, DefaultButton::Second, MessageAnswer::Cancel},
      {MessageButtons::YesNo, DefaultButton::First, MessageAnswer::Yes},
      {MessageButtons::YesNo, DefaultButton::Second, MessageAnswer::No},
      {MessageButtons::RetryCancel, DefaultButton::First, MessageAnswer::Retry},
      {MessageButtons::YesNoCancel, DefaultButton::Second, MessageAnswer::No},
      {MessageButtons::YesNoCancel, DefaultButton::Third, MessageAnswer::Cancel},
      {MessageButtons::YesNo, DefaultButton::Third,
       MessageAnswer::Yes},  // beyond the last button: the first
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultAnswer(c.buttons, c.defaultButton), c.expected) << ToString(c.buttons);
    // A default answer must also be one of the buttons shown.
    EXPECT_TRUE(AnswerFits(c.buttons, c.expected));
  }
  EXPECT_FALSE(AnswerFits(MessageButtons::YesNo, MessageAnswer::Ok));
  EXPECT_FALSE(AnswerFits(MessageButtons::Ok, MessageAnswer::Cancel));
}

TEST(QtFileFilter, ConvertsPipeNotation) {
  // Pipe notation alternates caption and patterns. Patterns the caption already names are not
  // added again; otherwise they follow it in brackets, with ";" turned into a space, and ";;"
  // joins the pairs.
  const std::pair<const char*, const char*> cases[] = {
      {"DUVRA File (*.cfg)|*.cfg", "DUVRA File (*.cfg)"},
      {"Duv File (*.cfg)|*.cfg", "Duv File (*.cfg)"},
      {"Drawing|*.dxf|All|*.*", "Drawing (*.dxf);;All (*.*)"},
      {"Tables|*.prn;*.out", "Tables (*.prn *.out)"},
      {"", ""},
  };
  for (const auto& [pipe, qt] : cases) EXPECT_EQ(QtFileFilter(pipe), qt) << pipe;
}

TEST(DefaultSuffix, IsTheFirstPatternsExtension) {
  // Only the first pattern counts, so "*.prn;*.out" gives "prn". A wildcard extension as in "*.*"
  // gives no suffix.
  const std::pair<const char*, const char*> cases[] = {
      {"DXF File (*.dxf)|*.dxf", "dxf"},
      {"Drawing|*.dxf|All|*.*", "dxf"},
      {"Tables|*.prn;*.out", "prn"},
      {"All|*.*", ""},
      {"Anything|*", ""},
      {"", ""},
      {"Caption without patterns", ""},
  };
  for (const auto& [pipe, suffix] : cases) EXPECT_EQ(DefaultSuffix(pipe), suffix) << pipe;
}

TEST(ParsePoint, ReadsTwoOrThreeCoordinates) {
  EXPECT_EQ(ParsePoint("1300, 949.5"), (Point{1300, 949.5, 0}));
  // Spaces around a number and exponents are accepted: -1.5e3 reads as -1500.
  EXPECT_EQ(ParsePoint(" -1.5e3 ,2, 7 "), (Point{-1500, 2, 7}));
  // The whole text must be two or three finite numbers separated by commas, so trailing letters
  // and "inf" are refused.
  for (const char* bad : {"", "1", "1,", "1,2,3,4", "a,b", "1;2", "1,2x", "inf,1"})
    EXPECT_FALSE(ParsePoint(bad).has_value()) << bad;
  // What FormatPoint writes must read back as exactly the same point.
  EXPECT_EQ(ParsePoint(FormatPoint({0.1, -2.25, 1e7})), (Point{0.1, -2.25, 1e7}));
}

TEST(Sinks, GoNowhereUntilThePanelConnectsThem) {
  struct Recorder : StatusSink {
    void setStatus(std::string_view text) override { last = text; }
    std::string last;
  };
  // Fills in just the calls a service must supply; log() and connectSinks() come from the base
  // class.
  struct Minimal final : Service {
    MessageAnswer message(std::string_view, MessageButtons, DefaultButton) override {
      return MessageAnswer::Ok;
    }
    std::optional<std::string> inputText(std::string_view, std::string_view) override { return {}; }
    std::optional<std::string> openFileName(const FileRequest&) override { return {}; }
    std::optional<std::string> saveFileName(const FileRequest&) override { return {}; }
    std::optional<Point> getPoint(const PointRequest&) override { return {}; }
    void showDrawingWindow() override {}
    void showProgramWindow() override {}
    void acquireKeyboard() override {}
    bool cancelKeyPressed() override { return false; }
    void repaintWindows() override { ++repaints; }
    void beginCommand() override {}
    void endCommand() override {}
    int repaints = 0;
  } service;
  ServiceFeedback feedback(service);
  command::LeaveReady(feedback);  // no panel yet: must not crash
  EXPECT_EQ(service.log().logText(), "");
  Recorder recorder;
  // Only the status is connected; the null sinks must be as harmless as before. `feedback` was
  // made earlier and still reaches the recorder, so sinks can be connected late.
  service.connectSinks(&recorder, nullptr, nullptr);
  command::LeaveReady(feedback);
  EXPECT_EQ(recorder.last, "Ready");
  // Every move of the progress bar lets the windows repaint: a command without an Esc poll of
  // its own shows its progress.
  service.repaints = 0;
  // Counted from zero, as LeaveReady above may have repainted too: three moves, three repaints.
  for (int percent : {10, 20, 30}) feedback.SetProgress(percent);
  EXPECT_EQ(service.repaints, 3);
}

}  // namespace
}  // namespace duvra::ui
