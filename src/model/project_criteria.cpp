/*
 * Turns criteria texts into values: a number that keeps its source text, and a switch that tells
 * an empty text (off) from an unreadable one (no value).
 */
#include "model/project_criteria.h"

#include <cctype>

#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::model {

CriteriaNumber CriteriaNumber::FromText(std::string text) {
  // The number is read before the text is moved away.
  CriteriaNumber value(support::Val(text));
  value.isText_ = true;
  value.text_ = std::move(text);
  return value;
}

std::optional<bool> ReadSwitch(std::string_view text) {
  const std::string letter = support::TrimText(text);
  if (letter.empty()) return false;
  if (letter.size() != 1) return std::nullopt;
  switch (std::toupper(static_cast<unsigned char>(letter[0]))) {
    case 'Y': return true;
    case 'N': return false;
    default: return std::nullopt;
  }
}

}  // namespace duvra::model
