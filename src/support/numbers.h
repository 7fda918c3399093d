#pragma once
// The number rules every part of the system follows: rounding half to even, Int and Fix, the
// leading-number reading of a text, the strict parse, the general number text, and equality bit
// for bit. All of it is locale-free: the decimal separator is always ".".

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace duvra::support {

// --- Rounding -------------------------------------------------------------------------------
// Nearest whole number, exact halves to the even neighbour (12.5 -> 12, 13.5 -> 14). The
// arithmetic stays in the argument's type, so a float field rounds as a float.
template <std::floating_point T>
T RoundHalfEven(T x);
// Through 100 (10000, 10^decimals) times the value: RoundHalfEven(x * 100) / 100.
template <std::floating_point T>
T RoundToHundredths(T x);
template <std::floating_point T>
T RoundToTenThousandths(T x);
double RoundToDecimals(double x, int decimals);
// 10^exponent as a double (exact for 0..22).
double PowerOfTen(int exponent);

// Int: the largest whole number not above x. Fix: the fraction dropped toward zero.
double Int(double x);
double Fix(double x);

// Whole number nearest to x (halves to even) as an integer; nullopt when it does not fit.
std::optional<std::int16_t> RoundToInt16(double x);
std::optional<std::int32_t> RoundToInt32(double x);
// The same, saturated at the type's limits (stored 16-bit fields; NaN gives 0).
std::int16_t ClampToInt16(double x);
std::int32_t ClampToInt32(double x);

// The value as a 32-bit float (rounded to nearest); nullopt when it is not finite or lies beyond
// the float range (it would become infinite), so that a caller can say so instead of storing inf.
std::optional<float> ToFloat(double x);

// --- Equality bit for bit ---------------------------------------------------------------------
// The two values hold the same bits: -0 differs from 0 and a NaN equals itself, so a value read
// back, kept or compared this way is exactly the one written. For a record, every byte counts:
// only records without padding between their members compare by their values.
template <typename T>
requires std::is_trivially_copyable_v<T>
bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

// --- Reading numbers from texts ---------------------------------------------------------------
// The leading-number reading: blanks, tabs and line feeds are skipped wherever they stand; an
// optional sign, digits with at most one ".", an optional exponent (E or D, optional sign,
// digits); the first other character ends it. "&H" and "&O" read a hexadecimal or octal whole
// number. A text without digits gives 0.
struct LeadingNumber {
  double value = 0.0;
  bool hasDigits = false;    // false: the text does not begin with a number (value 0)
  bool overflow = false;     // the number does not fit a double (value 0)
  std::size_t consumed = 0;  // bytes of the text that formed the number (skipped blanks included)
};
LeadingNumber ReadLeadingNumber(std::string_view text);
double Val(std::string_view text);

// A text read for a number, judged by the leading-number reading: what keeps it from being one
// clean number. The value is the leading number (0 without one). Callers refuse what they must:
// a text without a number (and a decimal comma, which the reading would cut at the comma: "1,5"
// gives 1) everywhere; an empty text and more after the number ("12 m") where the whole text
// must be the number.
enum class NumberTextFault { None, Blank, NotANumber, DecimalComma, TrailingText, OutOfRange };
struct CheckedNumber {
  double value = 0.0;
  NumberTextFault fault = NumberTextFault::None;
};
CheckedNumber CheckNumberText(std::string_view text);
// The fault put as the end of a sentence about the text: "is not a number", ...; empty for None.
std::string_view NumberTextFaultText(NumberTextFault fault);

// A value typed for a number that the design reads, taken by the leading-number reading ("12.5ha"
// gives 12.5). A blank text is taken as 0, as ever; a text that does not begin with a number, one
// with a decimal comma, or one whose number lies beyond the 32-bit float range gives none and
// says why.
struct TypedNumber {
  enum class Fault { None, NotANumber, OutOfRange, DecimalComma };
  double value = 0.0;
  Fault fault = Fault::None;
};
TypedNumber ReadTypedNumber(std::string_view text);
// The fault put as the end of a sentence about the text: "is not a number", ...; empty for None.
std::string_view TypedNumberFaultText(TypedNumber::Fault fault);

// The strict reading: the whole text, blanks (and NULs) around it allowed, must be one number
// (sign, digits, one ".", optional E/D exponent, or &H/&O). nullopt otherwise, also for "".
std::optional<double> ParseNumber(std::string_view text);
bool IsNumeric(std::string_view text);

// --- Number texts ----------------------------------------------------------------------------
// The general text: up to 7 significant digits for a 32-bit value, 15 for a double, no trailing
// zeros, no point for a whole value, scientific form (1.5E-07, 1.234568E+07) outside the plain
// range. By default no leading zero before the point (".5", "-.5"), as the system prints.
struct NumberTextStyle {
  bool leadingBlank = false;  // " 5" for a value that is not negative ("-5" keeps its sign)
  bool leadingZero = false;   // "0.5" instead of ".5"
};
std::string NumberText(float value, NumberTextStyle style = {});
std::string NumberText(double value, NumberTextStyle style = {});
std::string NumberText(long long value, NumberTextStyle style = {});
template <std::integral T>
std::string NumberText(T value, NumberTextStyle style = {}) {
  return NumberText(static_cast<long long>(value), style);
}

// The text a plain number-to-text conversion gives: a blank before a number that is not
// negative (" 200", " .5", "-2.25").
template <typename T>
std::string Str(T value) {
  return NumberText(value, NumberTextStyle{.leadingBlank = true});
}

// The print form of a number in text files: blank or "-", the general text, one blank after.
template <typename T>
std::string PrintNumber(T value) {
  return Str(value) + ' ';
}

// Print zones start every 14 characters from the beginning of a line (columns from 0).
inline constexpr int kPrintZoneWidth = 14;
// Pads `line` with blanks up to the next zone start strictly after its current end.
void PadToNextPrintZone(std::string& line);

}  // namespace duvra::support
