#include "acad/log_text.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/testing/scripted_service.h"

namespace duvra::acad {
namespace {

// A log of `lines` lines "Lnnn...." of `width` characters each (line break included).
std::string LogOfLines(int lines, int width) {
  std::string log;
  for (int i = 0; i < lines; ++i) {
    std::string line = "L" + std::to_string(i);
    line.resize(static_cast<std::size_t>(width - 2), '.');
    log += line + "\r\n";
  }
  return log;
}

struct TrimCase {
  const char* name;
  std::string log;
  std::string message;
  std::string expected;
};

class LogTrimTest : public ::testing::TestWithParam<TrimCase> {};

TEST_P(LogTrimTest, AppendsAndCutsTheHead) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(AppendToLog(c.log, c.message), c.expected);
}

// 29 lines of 50 characters = 1450; a 60-character message makes 1510 > 1500. Position 160
// (index 159) lies in line 3 (indexes 150..199), whose break begins at index 198: lines 0..3 go.
const std::string kLog1450 = LogOfLines(29, 50);
const std::string kMessage60(60, 'm');
// Exactly 1500 together: 1450 + 50.
const std::string kMessage50(50, 'n');
// A message longer than the log, the sum above 1500: only the first character goes.
const std::string kShortLog = LogOfLines(2, 50);
const std::string kLongMessage(1460, 'x');

INSTANTIATE_TEST_SUITE_P(Cases, LogTrimTest,
                         ::testing::Values(TrimCase{"Empty", "", "Ready", "Ready\r\n"},
                                           TrimCase{"OverLimit", kLog1450, kMessage60,
                                                    kLog1450.substr(200) + kMessage60 + "\r\n"},
                                           TrimCase{"ExactlyAtLimit", kLog1450, kMessage50,
                                                    kLog1450 + kMessage50 + "\r\n"},
                                           TrimCase{"NoBreakFarEnough", kShortLog, kLongMessage,
                                                    kShortLog.substr(1) + kLongMessage + "\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogTrim, CountsCharactersNotBytes) {
  // 1450 characters of which 29 are two-byte letters: still 1450 characters, no cut at 1450 + 50.
  std::string log;
  for (int i = 0; i < 29; ++i) log += "\xC3\x98" + std::string(47, '.') + "\r\n";
  EXPECT_EQ(AppendToLog(log, kMessage50), log + kMessage50 + "\r\n");
}

TEST(LogTrim, LogTextWritesThroughTheLogSink) {
  ui::testing::ScriptedService ui;
  LogText(ui, "Get data");
  LogText(ui, "Ok");
  EXPECT_EQ(ui.logText(), "Get data\r\nOk\r\n");
}

}  // namespace
}  // namespace duvra::acad
