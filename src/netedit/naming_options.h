#pragma once
// What Set-lateral, By Len and Mhname are asked to do, as the panel's lists offer it.

#include <cstddef>

namespace duvra::netedit {

// What the command does: rank by colour, rank by length, or name the manholes.
enum class NamingMode { RankByColour, RankByLength, NameManholes };

// The "Latname Option" entries, in the list's order.
enum class LatnameOption {
  Joined,      // "Att10101"
  Separated,   // "Att01-01"
  ByOutfall,   // "prefix-01"
  Flat,        // "L01"
  Latno101,    // "Latno-101"
  Latno1010,   // "Latno-1010"
  Latno10101,  // "Latno-10101"
  KeepColour,  // "Unchange color"
};

// The "Mhname Option" entries, in the list's order.
enum class MhnameOption {
  EndNumber,  // "End Att100"
  LatNumber,  // "Lat Att-01"
  EndPrefix,  // "End-prefix"
  LatPrefix,  // "Lat-prefix"
  Group3,     // "Latno-101": groups of the laterals' first 3 characters
  Group4,     // "Latno-1010"
  Group5,     // "Latno-10101"
};

// The entry chosen in the mode's list: the Latname list ranks, the Mhname list names manholes.
struct NamingOption {
  LatnameOption latname = LatnameOption::Joined;
  MhnameOption mhname = MhnameOption::EndNumber;
};

// The length of the lateral-name prefix that groups the laterals (0 for the options that name
// the manholes from blocks).
constexpr std::size_t GroupPrefixLength(MhnameOption option) {
  switch (option) {
    case MhnameOption::Group3: return 3;
    case MhnameOption::Group4: return 4;
    case MhnameOption::Group5: return 5;
    default: return 0;
  }
}

}  // namespace duvra::netedit
