/*
 * Turns the facts of a DXF fault into one readable message and keeps them beside it, so that
 * InFile can put a file name in front without losing the line or either text.
 */
#include "cad/dxf/error.h"

#include <string_view>

namespace duvra::dxf {

namespace {

std::string LineMessage(std::size_t line, const std::string& expected, const std::string& found) {
  return "line " + std::to_string(line) + ": expected " + expected + ", found " + found;
}

}  // namespace

// The base is built before the members, so LineMessage reads both strings before they are moved
// from.
Error::Error(std::size_t line, std::string expected, std::string found)
    : std::runtime_error(LineMessage(line, expected, found)), line_(line),
      expected_(std::move(expected)), found_(std::move(found)) {}

Error::Error(std::string message) : std::runtime_error(std::move(message)) {}

Error::Error(std::string message, std::size_t line, std::string expected, std::string found,
             std::string fileName)
    : std::runtime_error(std::move(message)), line_(line), expected_(std::move(expected)),
      found_(std::move(found)), fileName_(std::move(fileName)) {}

Error Error::InFile(const std::string& fileName) const {
  return Error(fileName + ": " + what(), line_, expected_, found_, fileName);
}

std::string QuoteForMessage(std::string_view text) {
  std::string shown;
  for (char c : text.substr(0, kMostQuotedCharacters)) {
    const auto byte = static_cast<unsigned char>(c);
    // A line break in the input would split the message. Without the unsigned cast, bytes from
    // 0x80 up would count as control characters where char is signed.
    shown += (byte < 0x20 || byte == 0x7F) ? '?' : c;
  }
  if (text.size() > kMostQuotedCharacters) shown += "...";
  return "\"" + shown + "\"";
}

}  // namespace duvra::dxf
