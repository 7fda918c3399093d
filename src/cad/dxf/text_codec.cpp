/*
 * Converts strings between the encodings of DXF files and UTF-8. Decoding has two stages: the raw
 * bytes become UTF-8 by one of three routes (cleaned UTF-8, an iconv converter, or Windows-1252),
 * then caret and backslash escapes are expanded. The TextDecoder constructor picks the route from
 * version and code page, and Windows-1252 also serves when iconv cannot do the job. Encoding goes
 * the other way in one pass, writing Windows-1252 bytes and escaping what that code page lacks.
 * Decode is const but drives the decoder's iconv state, so one decoder must not be used by two
 * threads at once.
 */
#include "cad/dxf/text_codec.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

#include "support/encoding.h"
#include "support/fixed_text.h"

namespace duvra::dxf {

namespace {

// Control characters count as plain here, so AppendAnsi1252 has to look for them separately.
bool IsAsciiPlain(std::string_view text) {
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 || c == '^' || c == '\\') return false;
  }
  return true;
}

// Reads one UTF-8 sequence at `i`; invalid bytes read as Windows-1252 characters, one byte each.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int length = 0;
  char32_t value = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  }
  bool valid = length > 0 && i + length <= text.size();
  for (int k = 1; valid && k < length; ++k) {
    const auto byte = static_cast<unsigned char>(text[i + k]);
    valid = (byte & 0xC0) == 0x80;
    value = (value << 6) | (byte & 0x3F);
  }
  // Smallest value each sequence length may carry, indexed by length, which rejects overlong
  // forms: C0 AF yields 0x2F, below the 0x80 needed for two bytes.
  const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
  valid = valid && value >= minimum[length] && value <= 0x10FFFF &&
          !(value >= 0xD800 && value <= 0xDFFF);
  if (!valid) {
    // Only the lead byte is consumed, so the bytes after it are read afresh: E9 20 gives U+00E9
    // and then a space.
    ++i;
    return support::Windows1252ToUnicode(lead);
  }
  i += length;
  return value;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// On false, `value` may hold a partial result and must not be used.
bool ReadHex(std::string_view text, std::size_t at, std::size_t kDigits, unsigned& value) {
  if (at + kDigits > text.size()) return false;
  value = 0;
  for (std::size_t k = 0; k < kDigits; ++k) {
    const int d = HexDigit(text[at + k]);
    if (d < 0) return false;
    value = value * 16 + static_cast<unsigned>(d);
  }
  return true;
}

const char* MultibyteCodePage(char digit) {
  switch (digit) {
    case '1': return "CP932";
    case '2': return "CP950";
    case '3': return "CP949";
    case '4': return "JOHAB";
    case '5': return "CP936";
    default: return nullptr;
  }
}

// Converts `input` from `charset` to UTF-8 with iconv; false when the text does not convert whole.
bool ConvertWithIconv(iconv_t converter, std::string_view input, std::string& out) {
  // Returns the converter to its initial state, since an earlier failed conversion may have left
  // it mid-sequence.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  std::vector<char> in(input.begin(), input.end());
  std::vector<char> buffer(input.size() * 4 + 16);
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = buffer.data();
  std::size_t outLeft = buffer.size();
  if (iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
    return false;
  if (iconv(converter, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
    return false;
  // Reached only after conversion and flush both succeed, so `out` is untouched on failure.
  // DecodeEscapes relies on this to copy a bad escape as plain text.
  out.append(buffer.data(), outPtr);
  return true;
}

// The caller has already matched the backslash, M and plus at `i`. For example, \M+182A0 selects
// CP932 and converts the bytes 82 A0 to U+3042.
bool DecodeMultibyteEscape(std::string_view text, std::size_t i, std::string& out) {
  // \M+NXXXX: N picks the code page, XXXX the two bytes.
  unsigned bytes = 0;
  const char* charset = i + 3 < text.size() ? MultibyteCodePage(text[i + 3]) : nullptr;
  if (!charset || !ReadHex(text, i + 4, 4, bytes)) return false;
  iconv_t converter = iconv_open("UTF-8", charset);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  const char pair[2] = {static_cast<char>(bytes >> 8), static_cast<char>(bytes & 0xFF)};
  const bool ok = ConvertWithIconv(converter, std::string_view(pair, 2), out);
  iconv_close(converter);
  return ok;
}

// Caret and backslash escapes, applied to text already in UTF-8.
std::string DecodeEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '^' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == ' ') {
        out += '^';
        i += 2;
        continue;
      }
      // ^J becomes 'J' - '@' = 10, a line feed. Lowercase letters fall outside the range, so their
      // caret stays literal.
      if (next >= '@' && next <= '_') {
        out += static_cast<char>(next - '@');
        i += 2;
        continue;
      }
    }
    if (c == '\\' && i + 2 < text.size() && text[i + 2] == '+') {
      unsigned unit = 0;
      if (text[i + 1] == 'U' && ReadHex(text, i + 3, 4, unit)) {
        std::size_t consumed = 7;
        char32_t codePoint = unit;
        unsigned low = 0;
        const bool highSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
        // The substr start cannot pass the end, because ReadHex has just confirmed seven
        // characters from `i`.
        if (highSurrogate && text.substr(i + 7, 3) == "\\U+" && ReadHex(text, i + 10, 4, low) &&
            low >= 0xDC00 && low <= 0xDFFF) {
          // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
          codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          consumed = 14;
        }
        // A surrogate without its partner has no UTF-8 form, so its escape stays as text.
        if (!(codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
          support::AppendUtf8(out, codePoint);
          i += consumed;
          continue;
        }
      }
      if (text[i + 1] == 'M' && DecodeMultibyteEscape(text, i, out)) {
        i += 8;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view raw) {
  std::string out;
  out.reserve(raw.size() + raw.size() / 4);
  for (char c : raw)
    support::AppendUtf8(out, support::Windows1252ToUnicode(static_cast<unsigned char>(c)));
  return out;
}

std::string Utf8Cleaned(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) support::AppendUtf8(out, NextCodePoint(raw, i));
  return out;
}

std::string IconvNameForCodePage(std::string_view codePage) {
  // "ANSI_1251" -> "CP1251", "DOS437" -> "CP437"; others are not understood.
  std::string upper;
  for (char c : codePage) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  for (std::string_view prefix : {"ANSI_", "DOS"})
    if (upper.rfind(prefix, 0) == 0) return "CP" + upper.substr(prefix.size());
  return "";
}

// `unit` must fit in 16 bits, as four digits are written: 0x0416 becomes \U+0416. Larger code
// points must be split into surrogates first.
void AppendUnicodeEscape(std::string& out, unsigned unit) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\U+";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
}

}  // namespace

// Owns an open iconv descriptor. Construct it only after iconv_open succeeds, because the
// destructor closes the handle unconditionally.
struct TextDecoder::Converter {
  iconv_t handle;
  ~Converter() { iconv_close(handle); }
};

// The special members are defined here because Converter is a complete type only from this point
// on.
TextDecoder::TextDecoder() = default;
TextDecoder::~TextDecoder() = default;
TextDecoder::TextDecoder(TextDecoder&&) noexcept = default;
TextDecoder& TextDecoder::operator=(TextDecoder&&) noexcept = default;

TextDecoder::TextDecoder(std::string_view acadVersion, std::string_view codePage) {
  // AC1021 and later files are UTF-8 ("AC1021" > "AC1018" as text, all versions being 6
  // characters).
  if (acadVersion.size() == 6 && acadVersion >= "AC1021") {
    utf8_ = true;
    return;
  }
  const std::string charset = IconvNameForCodePage(codePage);
  // Leaving converter_ unset is what sends Decode to its Windows-1252 route; a failed iconv_open
  // below ends the same way.
  if (charset.empty() || charset == "CP1252") return;
  iconv_t handle = iconv_open("UTF-8", charset.c_str());
  if (handle != reinterpret_cast<iconv_t>(-1)) converter_.reset(new Converter{handle});
}

std::string TextDecoder::Decode(std::string_view raw) const {
  if (IsAsciiPlain(raw)) return std::string(raw);
  // Escapes are expanded last because they produce UTF-8, which a charset conversion would garble.
  // If iconv rejects any part, the whole string is reread as Windows-1252, so one result never
  // mixes the two.
  std::string utf8;
  if (utf8_)
    utf8 = Utf8Cleaned(raw);
  else if (!converter_ || !ConvertWithIconv(converter_->handle, raw, utf8))
    utf8 = Cp1252ToUtf8(raw);
  return DecodeEscapes(utf8);
}

void AppendAnsi1252(std::string& out, std::string_view utf8) {
  if (IsAsciiPlain(utf8)) {
    bool control = false;
    for (char c : utf8) control = control || static_cast<unsigned char>(c) < 0x20;
    if (!control) {
      out += utf8;
      return;
    }
  }
  for (std::size_t i = 0; i < utf8.size();) {
    const char c = utf8[i];
    // A backslash that would read back as an escape is itself written as one.
    if (c == '\\' && i + 2 < utf8.size() && utf8[i + 2] == '+' &&
        (utf8[i + 1] == 'U' || utf8[i + 1] == 'M')) {
      // Literal \U+0041 is written as \U+005CU+0041, which decodes to the original text. Only the
      // backslash is consumed; the rest follows as ordinary characters.
      AppendUnicodeEscape(out, '\\');
      ++i;
      continue;
    }
    const char32_t codePoint = NextCodePoint(utf8, i);
    if (codePoint < 0x20) {
      // Inverse of the caret decoding: a line feed, 10 + '@', is written as ^J.
      out += '^';
      out += static_cast<char>(codePoint + '@');
    } else if (codePoint == '^') {
      // The added space keeps a literal caret from combining with the next character into a
      // control code.
      out += "^ ";
    } else if (const int byte = support::UnicodeToWindows1252(codePoint); byte >= 0) {
      out += static_cast<char>(byte);
    } else if (codePoint >= 0x10000) {
      // Splits into a surrogate pair that DecodeEscapes joins again: 0x1F600 has offset 0xF600,
      // giving D83D and DE00.
      const char32_t offset = codePoint - 0x10000;
      AppendUnicodeEscape(out, 0xD800 + (offset >> 10));
      AppendUnicodeEscape(out, 0xDC00 + (offset & 0x3FF));
    } else {
      AppendUnicodeEscape(out, codePoint);
    }
  }
}

std::string EncodeAnsi1252(std::string_view utf8) {
  std::string out;
  AppendAnsi1252(out, utf8);
  return out;
}

}  // namespace duvra::dxf
