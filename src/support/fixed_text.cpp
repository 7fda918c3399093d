/*
 * Converts text between UTF-8 and code points, and trims, upper-cases, pads, searches and cuts it
 * by character rather than by byte. DecodeOne does the UTF-8 decoding for these functions and
 * steps forward at least one byte per call, so their loops end on damaged input too. AppendUtf8 is
 * its counterpart for output. Trimming and ASCII runs skip the decoder and test eight bytes at a
 * time, then finish byte by byte. The functions share no state beyond constants.
 */
#include "support/fixed_text.h"

#include <cstdint>
#include <cstring>

namespace duvra::support {

namespace {

constexpr char32_t kReplacement = U'\uFFFD';

// Length of the sequence a lead byte announces, 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 could only start overlong forms of ASCII, and 0xF5 upward would exceed 0x10FFFF,
  // so neither counts as a lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one character at `pos`, advancing it; malformed input yields U+FFFD for one byte.
char32_t DecodeOne(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  const int length = SequenceLength(lead);
  if (length == 1) {
    ++pos;
    return lead;
  }
  // The length test comes before any continuation byte is read, so a sequence cut off by the end
  // of the text never reads past it.
  if (length == 0 || pos + static_cast<std::size_t>(length) > s.size()) {
    ++pos;
    return kReplacement;
  }
  // Keeps the payload bits of the lead byte. For C3 A9 the length is 2, the mask 0xFF >> 3 = 0x1F
  // leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
  char32_t c = lead & (0xFF >> (length + 1));
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(s[pos + k]);
    if ((next & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is decoded afresh: E2
      // 41 gives U+FFFD and then 'A'.
      ++pos;
      return kReplacement;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Two-byte overlong forms need no test here, as SequenceLength already refuses their lead bytes.
  const bool overlong = (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return kReplacement;
  }
  pos += static_cast<std::size_t>(length);
  return c;
}

// Eight bytes at a time: a byte is a blank or a NUL exactly when it has no bit but 0x20.
constexpr std::uint64_t kAllButBlankBits = 0xDFDF'DFDF'DFDF'DFDFull;
constexpr std::uint64_t kHighBits = 0x8080'8080'8080'8080ull;

// memcpy allows a read at any alignment. Byte order does not matter, since the masks repeat the
// same value in all eight bytes. The caller must make sure that eight bytes are there.
std::uint64_t EightBytes(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

bool IsBlankByte(char c) { return c == ' ' || c == '\0'; }

std::size_t LeadingBlankBytes(std::string_view s) {
  std::size_t i = 0;
  while (i + 8 <= s.size() && (EightBytes(s.data() + i) & kAllButBlankBits) == 0) i += 8;
  while (i < s.size() && IsBlankByte(s[i])) ++i;
  return i;
}

std::size_t TrailingBlankBytes(std::string_view s) {
  std::size_t i = s.size();
  while (i >= 8 && (EightBytes(s.data() + i - 8) & kAllButBlankBits) == 0) i -= 8;
  while (i > 0 && IsBlankByte(s[i - 1])) --i;
  return s.size() - i;
}

}  // namespace

std::size_t AsciiRunEnd(std::string_view bytes, std::size_t pos) {
  while (pos + 8 <= bytes.size() && (EightBytes(bytes.data() + pos) & kHighBits) == 0) pos += 8;
  while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
  return pos;
}

char32_t DecodeUtf8Char(std::string_view utf8, std::size_t& pos) { return DecodeOne(utf8, pos); }

std::u32string DecodeUtf8(std::string_view utf8) {
  // At most one character a byte: written in place, then cut to the count.
  std::u32string out(utf8.size(), U'\0');
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto byte = static_cast<unsigned char>(utf8[pos]);
    if (byte < 0x80) {
      out[count++] = byte;
      ++pos;
    } else {
      out[count++] = DecodeOne(utf8, pos);
    }
  }
  out.resize(count);
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values above 0x10FFFF have no valid UTF-8 form, so what is appended is always
  // well formed.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// ASCII takes one byte a character, so the leading run can be sized once and filled by index. Text
// already in `out` is kept.
void AppendUtf8Text(std::string& out, std::u32string_view text, bool nulsAsBlanks) {
  const auto kept = [nulsAsBlanks](char32_t c) { return c == U'\0' && nulsAsBlanks ? U' ' : c; };
  std::size_t ascii = 0;
  while (ascii < text.size() && text[ascii] < 0x80) ++ascii;
  const std::size_t start = out.size();
  out.resize(start + ascii);
  for (std::size_t i = 0; i < ascii; ++i) out[start + i] = static_cast<char>(kept(text[i]));
  for (char32_t c : text.substr(ascii)) AppendUtf8(out, kept(c));
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendUtf8Text(out, text);
  return out;
}

int CharCount(std::string_view utf8) {
  int count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    DecodeOne(utf8, pos);
    ++count;
  }
  return count;
}

// Upper-casing ASCII gives ASCII, so the first pass writes one byte per character at the same
// index; at the first other character the buffer is cut there and the rest is appended.
std::string EncodeUpperUtf8(std::u32string_view text) {
  std::string out(text.size(), '\0');
  std::size_t ascii = 0;
  for (; ascii < text.size() && text[ascii] < 0x80; ++ascii) {
    out[ascii] = static_cast<char>(UpperCharInline(text[ascii]));
  }
  if (ascii == text.size()) return out;
  out.resize(ascii);
  out.reserve(text.size() + 8);
  for (char32_t c : text.substr(ascii)) AppendUtf8(out, UpperChar(c));
  return out;
}

// The result points into the caller's text and is valid only as long as that is. A count of zero
// or less gives an empty view.
std::string_view LeadingChars(std::string_view utf8, int count) {
  std::size_t pos = 0;
  for (int n = 0; n < count && pos < utf8.size(); ++n) DecodeOne(utf8, pos);
  return utf8.substr(0, pos);
}

// Blanks and NULs are single bytes in UTF-8 and never part of a longer sequence, so trimming
// can work on bytes.
std::string TrimText(std::string_view utf8) {
  const std::size_t head = LeadingBlankBytes(utf8);
  // In an all-blank text head and tail would both cover everything, and the subtraction below
  // would wrap around.
  if (head == utf8.size()) return {};
  const std::size_t tail = TrailingBlankBytes(utf8);
  return std::string(utf8.substr(head, utf8.size() - head - tail));
}

std::string TrimLeftText(std::string_view utf8) {
  return std::string(utf8.substr(LeadingBlankBytes(utf8)));
}

std::string TrimRightText(std::string_view utf8) {
  return std::string(utf8.substr(0, utf8.size() - TrailingBlankBytes(utf8)));
}

char32_t UpperChar(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  // Latin-1 lower-case letters (except the division sign); y-diaeresis has its own upper case.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;
  return c;
}

std::string UpperText(std::string_view utf8) {
  // The leading ASCII characters byte for byte, the rest character by character.
  const std::size_t ascii = AsciiRunEnd(utf8, 0);
  std::string out(utf8.substr(0, ascii));
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  if (ascii == utf8.size()) return out;
  // A hint only: a malformed byte becomes the three bytes of U+FFFD, so the result can outgrow it.
  out.reserve(utf8.size() + 8);
  std::size_t pos = ascii;
  while (pos < utf8.size()) AppendUtf8(out, UpperChar(DecodeOne(utf8, pos)));
  return out;
}

// Width counts characters, so the result may have more bytes: "é" at width 3 becomes é and two
// blanks, four bytes.
std::string FitText(std::string_view utf8, int width) {
  if (width <= 0) return {};
  std::string out;
  out.reserve(static_cast<std::size_t>(width));
  std::size_t pos = 0;
  int count = 0;
  while (pos < utf8.size() && count < width) {
    AppendUtf8(out, DecodeOne(utf8, pos));
    ++count;
  }
  out.append(static_cast<std::size_t>(width - count), ' ');
  return out;
}

int FindText(std::string_view haystack, std::string_view needle, int start) {
  const std::u32string text = DecodeUtf8(haystack);
  const std::u32string wanted = DecodeUtf8(needle);
  if (start < 1) start = 1;
  // A start just past the last character is let through, so an empty needle is found there;
  // anything further returns 0.
  if (static_cast<std::size_t>(start - 1) > text.size()) return 0;
  const std::size_t at = text.find(wanted, static_cast<std::size_t>(start - 1));
  // From index back to position: "A" in "ABCA" from start 2 is searched from index 1, found at
  // index 3 and returned as 4.
  return at == std::u32string::npos ? 0 : static_cast<int>(at) + 1;
}

// A start below 1 gives an empty text here, whereas FindText raises it to 1. "ABCD" with start 2
// and length 2 gives "BC".
std::string MidText(std::string_view utf8, int start, int length) {
  if (start < 1 || length == 0) return {};
  const std::u32string text = DecodeUtf8(utf8);
  const auto first = static_cast<std::size_t>(start - 1);
  if (first >= text.size()) return {};
  // Any negative length means up to the end; substr cuts a count that reaches beyond the text.
  const std::size_t count = length < 0 ? std::u32string::npos : static_cast<std::size_t>(length);
  return EncodeUtf8(std::u32string_view(text).substr(first, count));
}

}  // namespace duvra::support
