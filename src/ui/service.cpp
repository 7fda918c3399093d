#include "ui/service.h"

#include "ui/log_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace duvra::ui {

namespace {

// One object serves as all three sinks. It overrides appendToLog as well, which spares the base
// version's work of building a text that would be thrown away.
class NullSinks final : public StatusSink, public ProgressSink, public LogSink {
 public:
  void setStatus(std::string_view) override {}
  void setProgressValue(int) override {}
  void setProgressText(std::string_view) override {}
  void setProgressVisible(bool) override {}
  std::string logText() const override { return {}; }
  void setLogText(std::string_view) override {}
  void appendToLog(std::string_view) override {}
};

// The static is created on first call, so a Service constructed during program start-up still
// finds it ready.
NullSinks& NullSinksOf() {
  // Stateless: shared by every service that has no panel connected.
  static NullSinks sinks;
  return sinks;
}

// Empty fields are kept, so descriptions and patterns stay in step by position: "a||b" gives three
// parts, and an empty text gives one empty part.
std::vector<std::string_view> SplitOnPipe(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t bar = text.find('|', start);
    parts.push_back(text.substr(start, bar == std::string_view::npos ? text.npos : bar - start));
    if (bar == std::string_view::npos) return parts;
    start = bar + 1;
  }
}

// Keeps empty fields too, which lets ParsePoint refuse "1,,2" instead of reading it as two
// numbers.
std::vector<std::string_view> SplitOnComma(std::string_view text) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    parts.push_back(
        text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    if (comma == std::string_view::npos) return parts;
    start = comma + 1;
  }
}

}  // namespace

std::string_view ToString(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return "OK";
    case MessageButtons::OkCancel: return "OK/Cancel";
    case MessageButtons::YesNo: return "Yes/No";
    case MessageButtons::YesNoCancel: return "Yes/No/Cancel";
    case MessageButtons::RetryCancel: return "Retry/Cancel";
  }
  // Reached only by a value outside the enumeration; the switch has no default, so compilers can
  // warn when a new button set is left out.
  return "?";
}

std::string_view ToString(MessageAnswer answer) {
  switch (answer) {
    case MessageAnswer::Ok: return "OK";
    case MessageAnswer::Cancel: return "Cancel";
    case MessageAnswer::Yes: return "Yes";
    case MessageAnswer::No: return "No";
    case MessageAnswer::Retry: return "Retry";
  }
  return "?";
}

// A default beyond the last button falls back to the first: Third on an OK/Cancel box gives OK.
// Only the three-button box tells Third from First.
MessageAnswer DefaultAnswer(MessageButtons buttons, DefaultButton defaultButton) {
  const bool second = defaultButton == DefaultButton::Second;
  switch (buttons) {
    case MessageButtons::YesNoCancel:
      return second                                  ? MessageAnswer::No
             : defaultButton == DefaultButton::Third ? MessageAnswer::Cancel
                                                     : MessageAnswer::Yes;
    case MessageButtons::Ok: return MessageAnswer::Ok;
    case MessageButtons::OkCancel: return second ? MessageAnswer::Cancel : MessageAnswer::Ok;
    case MessageButtons::YesNo: return second ? MessageAnswer::No : MessageAnswer::Yes;
    case MessageButtons::RetryCancel: return second ? MessageAnswer::Cancel : MessageAnswer::Retry;
  }
  return MessageAnswer::Ok;
}

bool AnswerFits(MessageButtons buttons, MessageAnswer answer) {
  switch (buttons) {
    case MessageButtons::Ok: return answer == MessageAnswer::Ok;
    case MessageButtons::OkCancel:
      return answer == MessageAnswer::Ok || answer == MessageAnswer::Cancel;
    case MessageButtons::YesNo: return answer == MessageAnswer::Yes || answer == MessageAnswer::No;
    case MessageButtons::YesNoCancel:
      return answer == MessageAnswer::Yes || answer == MessageAnswer::No ||
             answer == MessageAnswer::Cancel;
    case MessageButtons::RetryCancel:
      return answer == MessageAnswer::Retry || answer == MessageAnswer::Cancel;
  }
  return false;
}

// Reads and stores the whole text for each message; a sink with a costly text box can override
// this.
void LogSink::appendToLog(std::string_view message) { setLogText(AppendToLog(logText(), message)); }

// The three pointers are never null, which the accessors rely on when they dereference them.
Service::Service() : status_(&NullSinksOf()), progress_(&NullSinksOf()), log_(&NullSinksOf()) {}

Service::~Service() = default;

// The sinks are not owned: each must live until it is replaced here or the service is no longer
// used. A null argument disconnects that sink alone.
void Service::connectSinks(StatusSink* status, ProgressSink* progress, LogSink* log) {
  status_ = status ? status : &NullSinksOf();
  progress_ = progress ? progress : &NullSinksOf();
  log_ = log ? log : &NullSinksOf();
}

std::optional<Point> ParsePoint(std::string_view text) {
  std::vector<double> values;
  for (std::string_view part : SplitOnComma(text)) {
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
    double value = 0.0;
    // from_chars ignores the locale and skips no leading blanks, hence the trimming above. The end
    // check refuses "12mm", and the finite check refuses "inf" and "nan", which from_chars
    // accepts. A comma always separates values, so "1,5" is x 1 and y 5.
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (part.empty() || error != std::errc() || end != part.data() + part.size() ||
        !std::isfinite(value))
      return std::nullopt;
    values.push_back(value);
  }
  if (values.size() != 2 && values.size() != 3) return std::nullopt;
  return Point{values[0], values[1], values.size() == 3 ? values[2] : 0.0};
}

std::string FormatPoint(const Point& point) {
  // A number takes at most 22 characters here (sign, 15 digits, point, exponent such as e+308), so
  // three with separators and the final zero need 71.
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%.15g, %.15g, %.15g", point.x, point.y, point.z);
  return buffer;
}

std::string QtFileFilter(std::string_view pipeFilter) {
  const std::vector<std::string_view> parts = SplitOnPipe(pipeFilter);
  std::string result;
  // Walks description and pattern pairs; a last description without a pattern is dropped, so
  // "A|*.a|B" gives "A (*.a)".
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns(parts[i + 1]);
    for (char& c : patterns)
      if (c == ';') c = ' ';
    std::string entry(parts[i]);
    const std::string shown = "(" + patterns + ")";
    // A description that already ends in its patterns is not given them twice: "Report
    // (*.prn)|*.prn" stays "Report (*.prn)".
    if (!entry.ends_with(shown)) entry += (entry.empty() ? "" : " ") + shown;
    if (!result.empty()) result += ";;";
    result += entry;
  }
  return result;
}

std::string DefaultSuffix(std::string_view pipeFilter) {
  const std::vector<std::string_view> parts = SplitOnPipe(pipeFilter);
  if (parts.size() < 2) return {};
  std::string_view pattern = parts[1];
  // Without a semicolon, find returns npos and the whole pattern is kept.
  pattern = pattern.substr(0, pattern.find(';'));
  if (!pattern.starts_with("*.")) return {};
  pattern.remove_prefix(2);
  // What follows "*." must be a plain extension: "*.dxf" gives "dxf", while "*.*" leaves "*" and
  // so gives no suffix.
  if (pattern.empty() || pattern.find_first_of("*?") != std::string_view::npos) return {};
  return std::string(pattern);
}

// The returned question holds a reference to ui, so the service must outlive it. Only Yes counts
// as consent.
support::ReadOnlyQuestion AskBeforeReplacingReadOnly(Service& ui) {
  return [&ui](const std::string& path) {
    return ui.message(path + " is read-only. Replace it?", MessageButtons::YesNo,
                      DefaultButton::Second) == MessageAnswer::Yes;
  };
}

}  // namespace duvra::ui
