#include "ui/log_text.h"

#include "support/fixed_text.h"

namespace duvra::ui {

namespace {

// The byte length of the first `characters` characters of the UTF-8 text, read as DecodeUtf8
// reads them.
std::size_t BytesOfCharacters(std::string_view text, std::size_t characters) {
  std::size_t bytes = 0;
  for (; bytes < text.size() && characters > 0; --characters) support::DecodeUtf8Char(text, bytes);
  return bytes;
}

}  // namespace

std::size_t LogHeadCut(std::string_view log, std::string_view message) {
  const std::u32string text = support::DecodeUtf8(log);
  const std::size_t messageLength = support::DecodeUtf8(message).size();
  if (messageLength + text.size() <= static_cast<std::size_t>(kLogLimit)) return 0;
  // Position (message length + 100) counted from 1 is index (message length + 99).
  const std::size_t from = messageLength + 99;
  const std::size_t pair = from < text.size() ? text.find(U"\r\n", from) : std::u32string::npos;
  const std::size_t characters = pair == std::u32string::npos ? 1 : pair + 2;
  return BytesOfCharacters(log, characters);
}

std::string AppendToLog(std::string_view log, std::string_view message) {
  std::string result(log.substr(LogHeadCut(log, message)));
  result.append(message);
  result.append("\r\n");
  return result;
}

void LogText(Service& ui, std::string_view message) {
  ui.log().appendToLog(message);
  ui.repaintWindows();
}

}  // namespace duvra::ui
