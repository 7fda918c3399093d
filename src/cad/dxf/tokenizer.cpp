#include "cad/dxf/tokenizer.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cad/dxf/error.h"
#include "cad/dxf/group_codes.h"

namespace duvra::dxf {

namespace {

constexpr int maxGroupCode = 1071;

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

std::string CodeText(int code) { return "group code " + std::to_string(code); }

// A group code is a plain whole number: "+5", "1e3" or "5.0" are not codes, whatever a number
// parser would make of them.
bool ParseGroupCode(std::string_view line, int& code) {
  line = TrimBlanks(line);
  if (line.empty() || line.size() > 4) return false;
  code = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return false;
    code = code * 10 + (c - '0');
  }
  return code <= maxGroupCode;
}

// The code line as writers put it, right-aligned in three columns or four digits ("  0", " 10",
// "100", "1040") and a line end: `at` moves to the line's LF. False for any other line, `at` and
// `code` then as they were.
inline bool ReadWrittenCode(const char*& at, const char* end, unsigned& code) {
  if (end - at < 6) return false;
  const auto digit = [&](int k) {
    return static_cast<unsigned>(static_cast<unsigned char>(at[k]) - '0');
  };
  const unsigned d0 = digit(0), d1 = digit(1), d2 = digit(2);
  if (d2 >= 10) return false;
  unsigned value = 0;
  int length = 3;
  if (at[0] == ' ' && at[1] == ' ') {
    value = d2;
  } else if (at[0] == ' ' && d1 < 10) {
    value = d1 * 10 + d2;
  } else if (d0 < 10 && d1 < 10) {
    value = d0 * 100 + d1 * 10 + d2;
    if (const unsigned d3 = digit(3); d3 < 10) {
      value = value * 10 + d3;
      length = 4;
    }
  } else {
    return false;
  }
  const char* next = at + length;
  if (*next == '\r') ++next;
  if (*next != '\n' || value > static_cast<unsigned>(maxGroupCode)) return false;
  code = value;
  at = next;
  return true;
}

// The first line end from `from` on, before `end`, or null. Most value lines are short: the first
// 32 bytes are looked at here, the rest by memchr.
inline const char* FindLineEnd(const char* from, const char* end) {
#if defined(__SSE2__)
  if (end - from >= 32) {
    const __m128i lineEnd = _mm_set1_epi8('\n');
    for (int half = 0; half < 32; half += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + half));
      if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineEnd)); found != 0)
        return from + half + __builtin_ctz(static_cast<unsigned>(found));
    }
    from += 32;
  }
#endif
  return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
}

}  // namespace

Tokenizer::Tokenizer(std::string_view text)
    : text_(WithoutByteOrderMark(text)), skipped_(text.size() - text_.size()) {}

bool Tokenizer::Extend() {
  if (!more_) return false;
  const std::size_t had = text_.size();
  text_ = more_(skipped_ + had + 1).substr(skipped_);
  if (text_.size() > had) return true;
  more_ = nullptr;  // the text is whole
  return false;
}

bool Tokenizer::OnlyBlankLinesLeft() {
  while (Extend()) {
  }
  for (std::size_t i = position_; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return !hasLookahead_;
}

bool Tokenizer::ReadLine(std::string_view& line) {
  if (position_ >= text_.size() && !Extend()) return false;
  if (position_ >= nextProgress_) {
    // Every 4 MB, the text up to 1 MB behind the current line.
    constexpr std::size_t kStep = std::size_t{4} << 20, kMargin = std::size_t{1} << 20;
    if (readUpTo_ && position_ > kMargin) readUpTo_(text_.data() + (position_ - kMargin));
    nextProgress_ = position_ + kStep;
  }
  std::size_t end = text_.find('\n', position_);
  for (std::size_t searched = text_.size(); end == std::string_view::npos && Extend();
       searched = text_.size())
    end = text_.find('\n', searched);
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  line = text_.substr(position_, stop - position_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  position_ = end == std::string_view::npos ? text_.size() : end + 1;
  ++lineNumber_;
  return true;
}

bool Tokenizer::ReadPair(GroupPair& pair) {
  // The usual pair (a code of plain digits with blanks around it, then a value line) is read
  // here in one go; anything else, faults included, by ReadPairSlowly from the same place.
  const std::size_t size = text_.size();
  if (position_ >= size || position_ >= nextProgress_) return ReadPairSlowly(pair);
  const char* const text = text_.data();
  const char* const end = text + size;
  const char* at = text + position_;
  unsigned code = 0;
  if (!ReadWrittenCode(at, end, code)) {
    while (at != end && (*at == ' ' || *at == '\t')) ++at;
    const char* const digitsStart = at;
    for (unsigned digit; at != end && (digit = static_cast<unsigned char>(*at) - '0') < 10; ++at)
      code = code * 10 + digit;
    const auto digits = at - digitsStart;
    while (at != end && (*at == ' ' || *at == '\t')) ++at;
    if (at != end && *at == '\r') ++at;
    if (digits == 0 || digits > 4 || code > maxGroupCode || at == end || *at != '\n')
      return ReadPairSlowly(pair);
  }
  const std::size_t valueStart = static_cast<std::size_t>(at - text) + 1;
  const char* found = valueStart < size ? FindLineEnd(text + valueStart, end) : nullptr;
  if (found == nullptr) return ReadPairSlowly(pair);  // the last line, or none: rare
  const std::size_t valueEnd = static_cast<std::size_t>(found - text);
  std::size_t valueStop = valueEnd;
  if (valueStop > valueStart && text[valueStop - 1] == '\r') --valueStop;
  pair.code = static_cast<int>(code);
  pair.hasReal = false;
  pair.line = lineNumber_ + 1;
  pair.value = std::string_view(text + valueStart, valueStop - valueStart);
  lineNumber_ += 2;
  position_ = valueEnd + 1;
  return true;
}

bool Tokenizer::ReadPairSlowly(GroupPair& pair) {
  pair.hasReal = false;
  std::string_view codeLine;
  if (!ReadLine(codeLine)) return false;
  pair.line = lineNumber_;
  int code = 0;
  if (!ParseGroupCode(codeLine, code))
    throw Error(lineNumber_, "a group code (a whole number from 0 to 1071)",
                QuoteForMessage(codeLine));
  pair.code = code;
  if (!ReadLine(pair.value))
    throw Error(lineNumber_ + 1, "the value of " + CodeText(pair.code), "the end of the file");
  return true;
}

const GroupPair* Tokenizer::Peek() {
  constexpr int kComment = 999;
  while (!hasLookahead_ && ReadPair(lookahead_)) hasLookahead_ = lookahead_.code != kComment;
  return hasLookahead_ ? &lookahead_ : nullptr;
}

bool Tokenizer::TakeUnlessCode0(GroupPair& pair) {
  constexpr int kComment = 999;
  if (hasLookahead_) {
    if (lookahead_.code == 0) return false;
    pair = lookahead_;
    hasLookahead_ = false;
    return true;
  }
  while (ReadPair(pair)) {
    if (pair.code == kComment) continue;
    if (pair.code != 0) return true;
    lookahead_ = pair;
    hasLookahead_ = true;
    return false;
  }
  return false;
}

GroupPair Tokenizer::Take(std::string_view expected) {
  if (!Peek()) throw Error(EndLine(), std::string(expected), "the end of the file");
  hasLookahead_ = false;
  return lookahead_;
}

double RealValueOfText(const GroupPair& pair) {
  double value = 0;
  if (!ParseReal(pair.value, value))
    throw Error(pair.ValueLine(), "a real number for " + CodeText(pair.code),
                QuoteForMessage(pair.value));
  return value;
}

std::int64_t IntegerValue(const GroupPair& pair) {
  std::int64_t value = 0;
  if (!ParseInteger(pair.value, value))
    throw Error(pair.ValueLine(), "a whole number for " + CodeText(pair.code),
                QuoteForMessage(pair.value));
  return value;
}

std::int64_t IntegerValue(const GroupPair& pair, std::int64_t min, std::int64_t max) {
  const std::int64_t value = IntegerValue(pair);
  if (value < min || value > max)
    throw Error(pair.ValueLine(),
                "a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                    " for " + CodeText(pair.code),
                QuoteForMessage(pair.value));
  return value;
}

bool IsPointerCode(int code) {
  return KindOfCode(code) == ValueKind::Handle && code != 5 && code != 105;
}

std::uint64_t HandleValue(const GroupPair& pair) {
  std::uint64_t handle = 0;
  if (!ParseHandle(pair.value, handle))
    throw Error(pair.ValueLine(), "a hexadecimal handle for " + CodeText(pair.code),
                QuoteForMessage(pair.value));
  return handle;
}

void CheckValueForm(const GroupPair& pair) {
  switch (KindOfCode(pair.code)) {
    case ValueKind::Real: RealValue(pair); break;
    case ValueKind::Integer: IntegerValue(pair); break;
    case ValueKind::Handle: HandleValue(pair); break;
    case ValueKind::Binary:
      for (char c : TrimBlanks(pair.value)) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex)
          throw Error(pair.ValueLine(), "hexadecimal binary data for " + CodeText(pair.code),
                      QuoteForMessage(pair.value));
      }
      break;
    case ValueKind::Text: break;
  }
}

}  // namespace duvra::dxf
