#pragma once
// The form of cell values inside the file, shared by both writers.

#include <string>
#include <string_view>

namespace duvra::sheet {

// The longest text a cell may hold.
inline constexpr std::size_t kMaxCellTextLength = 32767;

// A text as a cell's XML carries it, before XML escaping: characters XML cannot carry (controls
// other than tab and line feed, a carriage return that parsers would drop) become "_xHHHH_", a
// literal "_xHHHH_" is protected as "_x005F_xHHHH_", and bytes that are no UTF-8 become U+FFFD.
std::string EncodeCellText(std::string_view text);

// The shortest decimal form that reads back as the same double ("0.1", "1e+20", "-2.5").
std::string NumberForXml(double value);

}  // namespace duvra::sheet
