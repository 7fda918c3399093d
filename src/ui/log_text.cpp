#include "ui/log_text.h"

#include "support/fixed_text.h"

namespace duvra::ui {

std::string AppendToLog(std::string_view log, std::string_view message) {
  std::u32string text = support::DecodeUtf8(log);
  const std::size_t messageLength = support::DecodeUtf8(message).size();
  if (messageLength + text.size() > static_cast<std::size_t>(kLogLimit)) {
    // Position (message length + 100) counted from 1 is index (message length + 99).
    const std::size_t from = messageLength + 99;
    const std::size_t pair = from < text.size() ? text.find(U"\r\n", from) : std::u32string::npos;
    if (pair == std::u32string::npos) {
      text.erase(0, 1);
    } else {
      text.erase(0, pair + 2);
    }
  }
  std::string result = support::EncodeUtf8(text);
  result.append(message);
  result.append("\r\n");
  return result;
}

void LogText(Service& ui, std::string_view message) {
  LogSink& sink = ui.log();
  sink.setLogText(AppendToLog(sink.logText(), message));
}

}  // namespace duvra::ui
