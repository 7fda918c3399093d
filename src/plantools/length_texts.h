#pragma once
// Set Length: the plan length of every sewer line as a text at its middle on layer "out-text",
// marks on the lines beyond a threshold typed in the Value box, and the total length in the log.
// Err-Display: the error marks switched between lines from the project point and circles.

#include <optional>
#include <string>
#include <string_view>

#include "acad/acad_context.h"
#include "plantools/plantools_common.h"

namespace duvra::plantools {

inline constexpr std::string_view kLengthLayer = "out-text";
inline constexpr double kLengthTextHeight = 3.0;
inline constexpr int kLengthMarkNumber = 8;
inline constexpr double kMarkCircleRadius = 3.0;

// The text of a plan length: to two decimals (halves to even), without trailing zeros.
std::string LengthText(double planLength);

// The length test the Value box asks for: ">" marks lines at least the threshold long, "<"
// lines at most the threshold long; any other first character asks for none.
struct LengthTest {
  enum class Kind { None, LongLines, ShortLines };
  Kind kind = Kind::None;
  double threshold = 0.0;     // the rest of the text read as a number (0 when it is none)
  std::string thresholdText;  // the rest of the text as typed
  // The message of a marked line, or nullopt when the line is not marked.
  std::optional<std::string> MarkFor(double planLength) const;
};
LengthTest ReadLengthTest(std::string_view valueBox);

Outcome SetLengthTexts(acad::AcadContext& context, std::string_view sewerLayer,
                       std::string_view valueBox);

Outcome ToggleErrorMarks(acad::AcadContext& context);

}  // namespace duvra::plantools
