#pragma once
// Fixed-width text fields as the network records hold them, and the small text helpers their
// readers share. Texts are UTF-8 in memory; widths count characters, not bytes.

#include <array>
#include <string>
#include <string_view>

namespace duvra::support {

// --- UTF-8 --------------------------------------------------------------------------------
// Invalid bytes decode to U+FFFD each, so that a damaged text never stops a load.
std::u32string DecodeUtf8(std::string_view utf8);
// The character at `pos` (U+FFFD for an invalid byte), moving `pos` past it.
char32_t DecodeUtf8Char(std::string_view utf8, std::size_t& pos);
std::string EncodeUtf8(std::u32string_view text);
// UpperText(EncodeUtf8(text)) in one pass.
std::string EncodeUpperUtf8(std::u32string_view text);
void AppendUtf8(std::string& out, char32_t c);
// Appends the characters in UTF-8, NULs as blanks with `nulsAsBlanks`: the leading ASCII ones (all
// of them in nearly every field's value) byte for byte, the rest sequence by sequence.
void AppendUtf8Text(std::string& out, std::u32string_view text, bool nulsAsBlanks = false);
// The end of the run of ASCII bytes (below 0x80) from `pos` on, found eight bytes at a time.
std::size_t AsciiRunEnd(std::string_view bytes, std::size_t pos);
int CharCount(std::string_view utf8);
// The first `count` characters of the text (all of a shorter one), without copying: a reader that
// keeps only a few characters of a text need not walk or copy the rest of a long one.
std::string_view LeadingChars(std::string_view utf8, int count);

// --- Trimming and case ----------------------------------------------------------------------
// A field never assigned holds NULs; readers treat NUL like a blank when they trim.
constexpr bool IsBlankChar(char32_t c) { return c == U' ' || c == U'\0'; }
std::string TrimText(std::string_view utf8);       // both ends
std::string TrimLeftText(std::string_view utf8);   // leading blanks/NULs
std::string TrimRightText(std::string_view utf8);  // trailing blanks/NULs
// Upper case of ASCII and Latin-1 letters, the letters the flag fields and names use.
char32_t UpperChar(char32_t c);
// UpperChar with its ASCII part inline.
inline char32_t UpperCharInline(char32_t c) {
  if (c < 0x80) return c >= U'a' && c <= U'z' ? c - 32 : c;
  return UpperChar(c);
}
std::string UpperText(std::string_view utf8);
// The text left-aligned in a field of `width` characters: padded with blanks or cut.
std::string FitText(std::string_view utf8, int width);
// 1-based character position of the first `needle` in `haystack` at or after `start`, 0 when none.
int FindText(std::string_view haystack, std::string_view needle, int start = 1);
// Characters start.. (1-based) of a text, at most `length` of them.
std::string MidText(std::string_view utf8, int start, int length = -1);

// --- FixedText<N> ---------------------------------------------------------------------------
// A field of N characters. Assigning left-aligns, pads with blanks and cuts; a field never
// assigned (or Clear()ed) holds NULs. Flag letters are searched in the upper-cased field.
template <int N>
class FixedText {
  static_assert(N > 0);

 public:
  static constexpr int kWidth = N;

  FixedText() = default;
  explicit FixedText(std::string_view utf8) { Assign(utf8); }
  FixedText& operator=(std::string_view utf8) {
    Assign(utf8);
    return *this;
  }

  // Decoded straight into the field: a field is assigned for every cell of a table.
  void Assign(std::string_view utf8) {
    int i = 0;
    for (std::size_t pos = 0; i < N && pos < utf8.size(); ++i) {
      chars_[i] = DecodeUtf8Char(utf8, pos);
    }
    for (; i < N; ++i) chars_[i] = U' ';
  }
  void Assign(std::u32string_view text) {
    for (int i = 0; i < N; ++i) {
      chars_[i] = i < static_cast<int>(text.size()) ? text[i] : U' ';
    }
  }
  // Field to field: the source's characters as stored (NULs included), padded or cut.
  template <int M>
  void Assign(const FixedText<M>& other) {
    Assign(other.Chars());
  }
  void Clear() { chars_.fill(U'\0'); }

  // All N characters as stored, blanks and NULs included.
  std::string Text() const { return EncodeUtf8(Chars()); }
  // Blanks and NULs encode as single bytes that no other character gives, so trimming the
  // characters before encoding them gives the texts of trimming the encoded field.
  std::string Trimmed() const {
    const std::size_t head = LeadingBlanks();
    if (head == N) return {};
    return EncodeUtf8(Chars().substr(head, N - head - TrailingBlanks()));
  }
  std::string TrimmedLeft() const { return EncodeUtf8(Chars().substr(LeadingBlanks())); }
  std::string TrimmedRight() const { return EncodeUtf8(Chars().substr(0, N - TrailingBlanks())); }
  std::string Upper() const { return EncodeUpperUtf8(Chars()); }
  // True when the field holds only blanks and NULs.
  bool IsBlank() const {
    for (char32_t c : chars_) {
      if (!IsBlankChar(c)) return false;
    }
    return true;
  }

  // 1-based position of the first occurrence of `letter` in the upper-cased field, 0 when none.
  int FindFlag(char32_t letter) const {
    const char32_t wanted = UpperCharInline(letter);
    if (wanted < 0x80) {
      // Only a-z upper-case to ASCII: the field holds the flag as it is or in lower case.
      const char32_t lower = wanted >= U'A' && wanted <= U'Z' ? wanted + 32 : wanted;
      for (int i = 0; i < N; ++i) {
        if (chars_[i] == wanted || chars_[i] == lower) return i + 1;
      }
      return 0;
    }
    for (int i = 0; i < N; ++i) {
      if (UpperChar(chars_[i]) == wanted) return i + 1;
    }
    return 0;
  }
  bool HasFlag(char32_t letter) const { return FindFlag(letter) != 0; }
  // The characters after the first occurrence of `letter` (the number a flag carries), or "".
  std::string TextAfterFlag(char32_t letter) const {
    const int at = FindFlag(letter);
    return at == 0 ? std::string() : Mid(at + 1);
  }

  // 1-based character access; positions outside 1..N read as NUL and are ignored on write.
  char32_t At(int position) const { return InRange(position) ? chars_[position - 1] : U'\0'; }
  void SetAt(int position, char32_t c) {
    if (InRange(position)) chars_[position - 1] = c;
  }
  std::string Mid(int start, int length = -1) const { return MidText(Text(), start, length); }

  std::u32string_view Chars() const { return std::u32string_view(chars_.data(), N); }

  bool operator==(const FixedText&) const = default;

 private:
  static constexpr bool InRange(int position) { return position >= 1 && position <= N; }
  std::size_t LeadingBlanks() const {
    std::size_t i = 0;
    while (i < N && IsBlankChar(chars_[i])) ++i;
    return i;
  }
  std::size_t TrailingBlanks() const {
    std::size_t i = N;
    while (i > 0 && IsBlankChar(chars_[i - 1])) --i;
    return N - i;
  }
  std::array<char32_t, N> chars_{};
};

}  // namespace duvra::support
