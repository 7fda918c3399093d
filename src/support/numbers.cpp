#include "support/numbers.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <limits>
#include <system_error>

#include "support/fixed_text.h"
#include "support/single_decimal.h"

namespace duvra::support {

// --- Rounding -------------------------------------------------------------------------------

template <std::floating_point T>
T RoundHalfEven(T x) {
  // From 2^(digits - 1) on every value is whole; NaN and the infinities fail the test as well.
  constexpr T kAllWhole = T(std::uint64_t{1} << (std::numeric_limits<T>::digits - 1));
  const T magnitude = std::fabs(x);
  if (!(magnitude < kAllWhole)) return x;
  // Below that bound the magnitude's whole part fits the integer, whose truncation is the floor,
  // and x - floor(x) is exact, so the half-way test is.
  using Whole = std::conditional_t<sizeof(T) <= 4, std::int32_t, std::int64_t>;
  const auto lowerWhole = static_cast<Whole>(magnitude);
  const T lower = static_cast<T>(lowerWhole);
  const T fraction = magnitude - lower;
  T rounded = lower;
  if (fraction > T(0.5) || (fraction == T(0.5) && (lowerWhole & 1) != 0)) rounded = lower + T(1);
  return std::copysign(rounded, x);
}

template <std::floating_point T>
T RoundToHundredths(T x) {
  return RoundHalfEven(x * T(100)) / T(100);
}

template <std::floating_point T>
T RoundToTenThousandths(T x) {
  return RoundHalfEven(x * T(10000)) / T(10000);
}

template float RoundHalfEven<float>(float);
template double RoundHalfEven<double>(double);
template float RoundToHundredths<float>(float);
template double RoundToHundredths<double>(double);
template float RoundToTenThousandths<float>(float);
template double RoundToTenThousandths<double>(double);

namespace {

// The powers of ten that a double holds exactly (5^22 < 2^53): also the products of a loop of
// multiplications by ten.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

template <typename I>
std::optional<I> RoundToInteger(double x) {
  const double r = RoundHalfEven(x);
  if (std::isnan(r) || r < static_cast<double>(std::numeric_limits<I>::min()) ||
      r > static_cast<double>(std::numeric_limits<I>::max())) {
    return std::nullopt;
  }
  return static_cast<I>(r);
}

template <typename I>
I ClampToInteger(double x) {
  if (std::isnan(x)) return 0;
  const double r = RoundHalfEven(x);
  if (r <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
  if (r >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
  return static_cast<I>(r);
}

}  // namespace

// 10^exponent; exact for the exponents the system uses (0..22), 1 / 10^-exponent below zero.
double PowerOfTen(int exponent) {
  const int magnitude = std::abs(exponent);
  double result = 1.0;
  if (magnitude <= 22) {
    result = kExactPowersOfTen[magnitude];
  } else {
    for (int k = 0; k < magnitude; ++k) result *= 10.0;
  }
  return exponent < 0 ? 1.0 / result : result;
}

double RoundToDecimals(double x, int decimals) {
  const double scale = PowerOfTen(decimals);
  return RoundHalfEven(x * scale) / scale;
}

double Int(double x) { return std::floor(x); }
double Fix(double x) { return std::trunc(x); }

std::optional<std::int16_t> RoundToInt16(double x) { return RoundToInteger<std::int16_t>(x); }
std::optional<std::int32_t> RoundToInt32(double x) { return RoundToInteger<std::int32_t>(x); }
std::int16_t ClampToInt16(double x) { return ClampToInteger<std::int16_t>(x); }
std::int32_t ClampToInt32(double x) { return ClampToInteger<std::int32_t>(x); }

std::optional<float> ToFloat(double x) {
  // Magnitudes from the largest float plus half its last step on round to infinity.
  constexpr double kFirstOverflow = 0x1.ffffffp127;
  if (!(std::fabs(x) < kFirstOverflow)) return std::nullopt;
  return static_cast<float>(x);
}

// --- Reading numbers ----------------------------------------------------------------------------

namespace {

bool IsSkippedInNumber(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int DigitValue(char c, int radix) {
  int value = -1;
  if (c >= '0' && c <= '9')
    value = c - '0';
  else if (c >= 'a' && c <= 'f')
    value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    value = c - 'A' + 10;
  return value >= 0 && value < radix ? value : -1;
}

// Walks a text the way the leading-number reading does: blanks, tabs and line feeds are skipped
// wherever they stand.
class NumberCursor {
 public:
  explicit NumberCursor(std::string_view text) : text_(text) {}
  char Peek() {
    while (pos_ < text_.size() && IsSkippedInNumber(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void Advance() { ++pos_; }
  std::size_t Position() const { return pos_; }
  void Rewind(std::size_t pos) { pos_ = pos; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// "&H1F", "&O17": the whole number of the digits that follow, in the given radix.
LeadingNumber ReadRadixNumber(NumberCursor& cursor, int radix) {
  LeadingNumber result;
  double value = 0.0;
  for (int digit = DigitValue(cursor.Peek(), radix); digit >= 0;
       digit = DigitValue(cursor.Peek(), radix)) {
    value = value * radix + digit;
    result.hasDigits = true;
    cursor.Advance();
    result.consumed = cursor.Position();
  }
  if (!std::isfinite(value)) {
    result.overflow = true;
    value = 0.0;
  }
  result.value = value;
  return result;
}

// Decimal magnitude of a digit string (integer digits, fraction digits, exponent), used only to
// tell an overflow from an underflow when the value is out of range.
long long DecimalMagnitude(const std::string& integerDigits, const std::string& fractionDigits,
                           long long exponent) {
  const std::size_t firstNonZero = integerDigits.find_first_not_of('0');
  if (firstNonZero != std::string::npos) {
    return static_cast<long long>(integerDigits.size() - firstNonZero) + exponent;
  }
  const std::size_t leadingZeros = fractionDigits.find_first_not_of('0');
  return exponent - static_cast<long long>(leadingZeros == std::string::npos ? 0 : leadingZeros);
}

// The number of the digits in `mantissa` (blanks skipped, one point at most) times 10^exponent
// through the text conversion, for what the short way leaves: more than 15 significant digits
// or powers of ten beyond 10^22. Sets the value and the overflow of `number`.
void ConvertThroughText(std::string_view mantissa, long long exponent, bool negative,
                        LeadingNumber& number) {
  std::string integerDigits;
  std::string fractionDigits;
  bool seenPoint = false;
  for (char c : mantissa) {
    if (IsDigit(c)) {
      (seenPoint ? fractionDigits : integerDigits).push_back(c);
    } else if (c == '.') {
      seenPoint = true;
    }
  }
  std::string plain = (integerDigits.empty() ? std::string("0") : integerDigits);
  if (!fractionDigits.empty()) plain += "." + fractionDigits;
  plain += "e" + std::to_string(exponent);
  double value = 0.0;
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    value = 0.0;
    number.overflow = DecimalMagnitude(integerDigits, fractionDigits, exponent) > 0;
  } else if (error != std::errc()) {
    value = 0.0;
  }
  number.value = negative ? -value : value;
}

}  // namespace

LeadingNumber ReadLeadingNumber(std::string_view text) {
  NumberCursor cursor(text);
  if (cursor.Peek() == '&') {
    const std::size_t ampersand = cursor.Position();
    cursor.Advance();
    const char kind = cursor.Peek();
    if (kind == 'H' || kind == 'h' || kind == 'O' || kind == 'o') {
      cursor.Advance();
      return ReadRadixNumber(cursor, kind == 'H' || kind == 'h' ? 16 : 8);
    }
    cursor.Rewind(ampersand);
    return {};
  }

  LeadingNumber result;
  bool negative = false;
  if (cursor.Peek() == '+' || cursor.Peek() == '-') {
    negative = cursor.Peek() == '-';
    cursor.Advance();
  }
  // The digits as one whole number from the first that is not zero, and the count of decimals.
  const std::size_t mantissaBegin = cursor.Position();
  std::uint64_t significand = 0;
  std::size_t significantDigits = 0;
  std::size_t decimals = 0;
  bool digits = false;
  bool seenPoint = false;
  for (char c = cursor.Peek();; c = cursor.Peek()) {
    if (IsDigit(c)) {
      digits = true;
      if (seenPoint) ++decimals;
      if (significantDigits > 0 || c != '0') {
        if (significantDigits < 15) significand = significand * 10 + static_cast<unsigned>(c - '0');
        ++significantDigits;
      }
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      break;
    }
    cursor.Advance();
    result.consumed = cursor.Position();
  }
  if (!digits) return {};
  result.hasDigits = true;
  const std::string_view mantissa = text.substr(mantissaBegin, result.consumed - mantissaBegin);

  // Exponent: only when E or D is followed by digits (after an optional sign).
  long long exponent = 0;
  const char marker = cursor.Peek();
  if (marker == 'E' || marker == 'e' || marker == 'D' || marker == 'd') {
    cursor.Advance();
    bool exponentNegative = false;
    if (cursor.Peek() == '+' || cursor.Peek() == '-') {
      exponentNegative = cursor.Peek() == '-';
      cursor.Advance();
    }
    bool exponentDigits = false;
    while (IsDigit(cursor.Peek())) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (cursor.Peek() - '0');
      exponentDigits = true;
      cursor.Advance();
      result.consumed = cursor.Position();
    }
    if (exponentNegative) exponent = -exponent;
    if (!exponentDigits) exponent = 0;
  }

  // Up to 15 significant digits are exact in a double, and so are 10^0..10^22: one product or
  // quotient of the two is the correctly rounded value, the very one the text conversion gives.
  const long long exponent10 = exponent - static_cast<long long>(decimals);
  if (significantDigits > 15 || exponent10 < -22 || exponent10 > 22) {
    ConvertThroughText(mantissa, exponent, negative, result);
    return result;
  }
  const auto whole = static_cast<double>(significand);
  const double value = exponent10 >= 0 ? whole * kExactPowersOfTen[exponent10]
                                       : whole / kExactPowersOfTen[-exponent10];
  result.value = negative ? -value : value;
  return result;
}

double Val(std::string_view text) { return ReadLeadingNumber(text).value; }

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

CheckedNumber CheckNumberText(std::string_view text) {
  const LeadingNumber read = ReadLeadingNumber(text);
  if (!read.hasDigits) {
    const bool blank = TrimText(text).empty();
    return {0.0, blank ? NumberTextFault::Blank : NumberTextFault::NotANumber};
  }
  if (read.overflow || !ToFloat(read.value)) return {0.0, NumberTextFault::OutOfRange};
  std::string_view rest = text.substr(std::min(read.consumed, text.size()));
  while (!rest.empty() && IsBlankChar(rest.front())) rest.remove_prefix(1);
  if (rest.size() >= 2 && rest[0] == ',' && rest[1] >= '0' && rest[1] <= '9')
    return {read.value, NumberTextFault::DecimalComma};
  if (!rest.empty()) return {read.value, NumberTextFault::TrailingText};
  return {read.value, NumberTextFault::None};
}

std::string_view NumberTextFaultText(NumberTextFault fault) {
  switch (fault) {
    case NumberTextFault::None: return {};
    case NumberTextFault::Blank: return "is empty";
    case NumberTextFault::NotANumber: return "is not a number";
    case NumberTextFault::DecimalComma:
      return "has a comma in its number (the decimal point is \".\", and numbers take no "
             "thousands separator)";
    case NumberTextFault::TrailingText: return "holds more than a number";
    case NumberTextFault::OutOfRange:
      return "is beyond the range of numbers this program stores (about -3.4E+38 to 3.4E+38)";
  }
  return {};
}

TypedNumber ReadTypedNumber(std::string_view text) {
  const CheckedNumber checked = CheckNumberText(text);
  switch (checked.fault) {
    case NumberTextFault::None:
    case NumberTextFault::Blank:
    case NumberTextFault::TrailingText: return {checked.value, TypedNumber::Fault::None};
    case NumberTextFault::NotANumber: return {0.0, TypedNumber::Fault::NotANumber};
    case NumberTextFault::DecimalComma: return {0.0, TypedNumber::Fault::DecimalComma};
    case NumberTextFault::OutOfRange: return {0.0, TypedNumber::Fault::OutOfRange};
  }
  return {};
}

std::string_view TypedNumberFaultText(TypedNumber::Fault fault) {
  switch (fault) {
    case TypedNumber::Fault::None: return {};
    case TypedNumber::Fault::NotANumber: return NumberTextFaultText(NumberTextFault::NotANumber);
    case TypedNumber::Fault::OutOfRange: return NumberTextFaultText(NumberTextFault::OutOfRange);
    case TypedNumber::Fault::DecimalComma:
      return NumberTextFaultText(NumberTextFault::DecimalComma);
  }
  return {};
}

namespace {

bool IsSurroundingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\0';
}

std::string_view TrimSurroundingBlanks(std::string_view text) {
  while (!text.empty() && IsSurroundingBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSurroundingBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool IsStrictRadixNumber(std::string_view text) {
  if (text.size() < 3 || text[0] != '&') return false;
  const char kind = text[1];
  const int radix = (kind == 'H' || kind == 'h') ? 16 : (kind == 'O' || kind == 'o') ? 8 : 0;
  if (radix == 0) return false;
  for (char c : text.substr(2)) {
    if (DigitValue(c, radix) < 0) return false;
  }
  return true;
}

bool IsStrictDecimalNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i == text.size()) return true;
  const char marker = text[i];
  if (marker != 'E' && marker != 'e' && marker != 'D' && marker != 'd') return false;
  ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (!IsDigit(text[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  const std::string_view trimmed = TrimSurroundingBlanks(text);
  if (!IsStrictRadixNumber(trimmed) && !IsStrictDecimalNumber(trimmed)) return std::nullopt;
  const LeadingNumber number = ReadLeadingNumber(trimmed);
  if (number.overflow) return std::nullopt;
  return number.value;
}

bool IsNumeric(std::string_view text) { return ParseNumber(text).has_value(); }

// --- Number texts -----------------------------------------------------------------------------

namespace {

// The general text of `significantDigits` (7 or 15) digits of a value of magnitude 1 up to
// 10^significantDigits, where it is the fixed form with significantDigits - 1 - floor(log10
// |value|) decimals, trailing zeros dropped: the digits are the value times a power of ten,
// rounded to the nearest whole number (ties to even) in exact integer arithmetic, which gives the
// very text of the general conversion for a fraction of its work. Returns the length written to
// `out` (24 characters at most), or 0 outside that range and where the rounding reaches
// 10^significantDigits.
size_t FixedGeneralDigits(double value, int significantDigits, char* out) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const int last = significantDigits - 1;  // the exponent of the highest plain value
  const bool negative = value < 0.0;
  const double magnitude = negative ? -value : value;
  if (!(magnitude >= 1.0 && magnitude < kPowersOfTen[significantDigits])) return 0;
  int exponent10 = 0;  // floor(log10(magnitude)); these powers of ten are exact doubles
  while (magnitude >= kPowersOfTen[exponent10 + 1]) ++exponent10;
  // magnitude = mantissa * 2^exponent2, and magnitude * 10^scale, in [10^last, 10^(last + 1)),
  // is mantissa * 5^scale * 2^(exponent2 + scale): below 2^86 before the shift.
  const auto bits = std::bit_cast<uint64_t>(magnitude);
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  const int exponent2 = static_cast<int>(bits >> 52) - 1075;
  const int scale = last - exponent10;
  static constexpr uint64_t kPowersOfFive[] = {
      1,       5,         25,        125,        625,         3'125,         15'625,       78'125,
      390'625, 1'953'125, 9'765'625, 48'828'125, 244'140'625, 1'220'703'125, 6'103'515'625};
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPowersOfFive[scale];
  const int shift = exponent2 + scale;
  uint64_t digits = 0;
  if (shift >= 0) {
    digits = static_cast<uint64_t>(scaled << shift);
  } else {
    const int dropped = -shift;
    const unsigned __int128 kept = scaled >> dropped;
    const unsigned __int128 rest = scaled - (kept << dropped);
    const unsigned __int128 half = static_cast<unsigned __int128>(1) << (dropped - 1);
    digits = static_cast<uint64_t>(kept);
    if (rest > half || (rest == half && (digits & 1u) != 0)) ++digits;
  }
  const auto limit = static_cast<uint64_t>(kPowersOfTen[significantDigits]);
  if (digits >= limit) {  // rounded up to the next power of ten
    if (exponent10 == last) return 0;
    ++exponent10;
    digits = limit / 10;
  }
  char text[15];
  std::to_chars(text, text + sizeof text, digits);  // significantDigits digits
  size_t length = 0;
  if (negative) out[length++] = '-';
  const int whole = exponent10 + 1;
  std::memcpy(out + length, text, static_cast<size_t>(whole));
  length += static_cast<size_t>(whole);
  int end = last;  // the last decimal that is not a trailing zero
  while (end >= whole && text[end] == '0') --end;
  if (end >= whole) {
    out[length++] = '.';
    const auto count = static_cast<size_t>(end - whole + 1);
    std::memcpy(out + length, text + whole, count);
    length += count;
  }
  return length;
}

// The general text of the value at `out` (64 characters at most); returns its length.
size_t GeneralDigits(double value, int significantDigits, char* out) {
  const auto put = [out](std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return text.size();
  };
  if (value == 0.0) return put("0");  // also -0
  if (std::isnan(value)) return put("NaN");
  if (std::isinf(value)) return put(value < 0 ? "-Inf" : "Inf");
  if (significantDigits == 7 || significantDigits == 15) {
    if (const size_t length = FixedGeneralDigits(value, significantDigits, out)) return length;
  }
  const auto result =
      std::to_chars(out, out + 64, value, std::chars_format::general, significantDigits);
  for (char* c = out; c != result.ptr; ++c) {
    if (*c == 'e') *c = 'E';
  }
  return static_cast<size_t>(result.ptr - out);
}

// The general text in the given style: a sign or a blank before it, ".5" for "0.5" unless the
// style keeps the zero. `text` stands in a buffer with one free character before it.
std::string StyleNumber(char* text, size_t length, NumberTextStyle style) {
  const bool negative = length > 0 && text[0] == '-';
  char* digits = negative ? text + 1 : text;
  size_t digitsLength = negative ? length - 1 : length;
  if (!style.leadingZero && digitsLength > 1 && digits[0] == '0' && digits[1] == '.') {
    ++digits;
    --digitsLength;
  }
  if (negative || style.leadingBlank) {
    *--digits = negative ? '-' : ' ';
    ++digitsLength;
  }
  return std::string(digits, digitsLength);
}

}  // namespace

std::string NumberText(float value, NumberTextStyle style) {
  char buffer[1 + 64];
  const size_t length = GeneralDigits(static_cast<double>(value), 7, buffer + 1);
  return StyleNumber(buffer + 1, length, style);
}

std::string NumberText(double value, NumberTextStyle style) {
  char buffer[1 + 64];
  const size_t length = GeneralDigits(value, 15, buffer + 1);
  return StyleNumber(buffer + 1, length, style);
}

std::string NumberText(long long value, NumberTextStyle style) {
  char buffer[1 + 24];
  const auto end = std::to_chars(buffer + 1, buffer + sizeof buffer, value).ptr;
  return StyleNumber(buffer + 1, static_cast<size_t>(end - (buffer + 1)), style);
}

double SingleAsDecimal(float value) {
  if (!std::isfinite(value)) return static_cast<double>(value);
  // A whole number below 2^24 is its own shortest decimal: any other decimal lies at least 1
  // away, farther than the half unit that reads back as this float.
  if (std::fabs(value) < 16777216.0f && std::trunc(value) == value)
    return static_cast<double>(value);
  char text[32];
  const auto written = std::to_chars(text, text + sizeof text, value);  // shortest that reads back
  double decimal = static_cast<double>(value);
  std::from_chars(text, written.ptr, decimal);
  return decimal;
}

void PadToNextPrintZone(std::string& line) {
  const int column = CharCount(line);
  const int next = (column / kPrintZoneWidth + 1) * kPrintZoneWidth;
  line.append(static_cast<std::size_t>(next - column), ' ');
}

}  // namespace duvra::support
