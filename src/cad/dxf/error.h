#pragma once
// Errors of the DXF reader and writer: every message names the file and, for a bad input, the line
// and what was expected there, so that a user can find the fault with a text editor.

#include <cstddef>
#include <stdexcept>
#include <string>

namespace duvra::dxf {

class Error : public std::runtime_error {
 public:
  // A fault in the input: `line` is 1-based; `expected` says what should have been there.
  Error(std::size_t line, std::string expected, std::string found);
  // A fault not tied to a line (a file that cannot be opened or written).
  explicit Error(std::string message);

  std::size_t Line() const { return line_; }  // 0 when not tied to a line
  const std::string& Expected() const { return expected_; }
  const std::string& Found() const { return found_; }
  const std::string& FileName() const { return fileName_; }

  // Returns a copy whose message begins with the file name.
  Error InFile(const std::string& fileName) const;

 private:
  Error(std::string message, std::size_t line, std::string expected, std::string found,
        std::string fileName);

  std::size_t line_ = 0;
  std::string expected_;
  std::string found_;
  std::string fileName_;
};

// Shortens a found value for a message (long or binary input would make it unreadable): its
// first characters are shown, up to this many.
inline constexpr std::size_t kMostQuotedCharacters = 40;
std::string QuoteForMessage(std::string_view text);

}  // namespace duvra::dxf
