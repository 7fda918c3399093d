#pragma once
// Text in DXF files: the file's character set (UTF-8 from AC1021, else $DWGCODEPAGE), caret-encoded
// control characters ("^J", "^ " for a caret) and \U+XXXX / \M+NXXXX escapes, all turned into UTF-8
// in memory; and the reverse for files we write (Windows-1252, other characters as \U+XXXX).

#include <memory>
#include <string>
#include <string_view>

namespace duvra::dxf {

class TextDecoder {
 public:
  // `acadVersion` e.g. "AC1015"; `codePage` e.g. "ANSI_1252" (empty: Windows-1252).
  TextDecoder(std::string_view acadVersion, std::string_view codePage);
  TextDecoder();  // Windows-1252
  ~TextDecoder();
  TextDecoder(TextDecoder&&) noexcept;
  TextDecoder& operator=(TextDecoder&&) noexcept;

  std::string Decode(std::string_view raw) const;

 private:
  struct Converter;
  std::unique_ptr<Converter> converter_;  // null for UTF-8 and Windows-1252
  bool utf8_ = false;
};

// Encodes UTF-8 text for an AC1015 file written in Windows-1252.
std::string EncodeAnsi1252(std::string_view utf8);
// Appends the encoded form of `utf8` to `out` (the writer's hot path).
void AppendAnsi1252(std::string& out, std::string_view utf8);

}  // namespace duvra::dxf
