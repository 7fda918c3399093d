#include "engine/status_letters.h"

#include <gtest/gtest.h>

#include <string>

namespace duvra::engine {
namespace {

// Every letter A-Z is found exactly where the status's own flag search finds it, whatever else
// the status holds: lower case, digits, blanks and NULs, letters beyond ASCII.
TEST(StatusLetters, HasEveryLetterTheFlagSearchFinds) {
  using namespace std::string_literals;
  const std::string cases[] = {
      "",
      "0",
      "E",
      "sed",
      "N.015 F",
      "T25 d",
      "azAZ@[`{",
      "\0\0E\0"s,
      "\xC3\xA9\xC3\xBF"
      "D",
      "\xC3\x89n",
      "ABCDEFG",
  };
  for (const std::string& text : cases) {
    support::FixedText<7> status;
    status.Clear();
    status.Assign(std::string_view(text));
    const StatusLetters letters(status);
    for (char32_t letter = U'A'; letter <= U'Z'; ++letter) {
      EXPECT_EQ(letters.Has(letter), status.HasFlag(letter))
          << text << " " << static_cast<char>(letter);
    }
  }
}

}  // namespace
}  // namespace duvra::engine
