#include "support/encoding.h"

#include <cstring>

#include "support/fixed_text.h"

namespace duvra::support {

namespace {

// Characters of bytes 0x80..0x9F; the undefined five keep their own code.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

char32_t Windows1252ToUnicode(unsigned char byte) {
  if (byte >= 0x80 && byte <= 0x9F) return kHighControls[byte - 0x80];
  return byte;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) AppendUtf8(out, Windows1252ToUnicode(static_cast<unsigned char>(b)));
  return out;
}

int UnicodeToWindows1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  for (int k = 0; k < 32; ++k) {
    if (kHighControls[k] == c) return 0x80 + k;
  }
  return -1;
}

std::string Utf8ToWindows1252(std::string_view utf8, char replacement) {
  // One byte a character, and a character takes at least one byte: written in place, then cut.
  std::string out(utf8.size(), '\0');
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    // ASCII stays as it is: runs of it are copied whole.
    const std::size_t asciiEnd = AsciiRunEnd(utf8, pos);
    if (asciiEnd > pos) {
      std::memcpy(out.data() + count, utf8.data() + pos, asciiEnd - pos);
      count += asciiEnd - pos;
      pos = asciiEnd;
      continue;
    }
    const int byte = UnicodeToWindows1252(DecodeUtf8Char(utf8, pos));
    out[count++] = byte < 0 ? replacement : static_cast<char>(byte);
  }
  out.resize(count);
  return out;
}

}  // namespace duvra::support
