#pragma once

// What the tests read of a line's flag letters with their own reading: a letter in either case,
// and the Manning n a line gives itself after its "N".

#include <cctype>
#include <cstdlib>
#include <string>

#include "model/network.h"

namespace duvra::testing {

inline bool Flag(const model::SewerLine& l, char letter) {
  for (char c : l.status.Text()) {
    if (std::toupper(static_cast<unsigned char>(c)) == letter) return true;
  }
  return false;
}

// Manning's n of a line: the number after its "N" when it lies in 0.01..0.04, else its row's.
inline double ManningN(const model::SewerLine& l, double rowN) {
  std::string text = l.status.Text();
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const size_t at = text.find('N');
  if (at == std::string::npos) return rowN;
  const double n = std::atof(text.substr(at + 1, 7).c_str());
  return n >= 0.01 && n <= 0.04 ? n : rowN;
}

}  // namespace duvra::testing
