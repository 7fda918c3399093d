/*
 * Plays the user from a queue of steps. The expect calls append steps, and each request for an
 * answer passes through take, which checks it against the front step and removes that step when
 * the kind matches. The request methods start from a default or cancelled answer, replace it when
 * a step supplies one, and append a record either way, so unforeseen requests are recorded too.
 * Esc runs apart from the queue, on a poll counter and a latch.
 */
#include "ui/testing/scripted_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace duvra::ui::testing {

namespace {

// For the record only: the stream's default six significant digits keep 1308.7 as it is but turn
// 1234567.5 into 1.23457e+06. The caller still gets the unrounded point.
std::string Describe(const Point& p) {
  std::ostringstream out;
  out << p.x << "," << p.y << "," << p.z;
  return out.str();
}

const std::string cancelled = "(cancelled)";

}  // namespace

std::string_view ToString(InteractionKind kind) {
  switch (kind) {
    case InteractionKind::Message: return "message box";
    case InteractionKind::Input: return "input box";
    case InteractionKind::OpenFile: return "open dialog";
    case InteractionKind::SaveFile: return "save dialog";
    case InteractionKind::Point: return "point prompt";
  }
  return "?";
}

ScriptedService::ScriptedService() { connectSinks(&sinks_, &sinks_, &sinks_); }

ScriptedService::~ScriptedService() {
  // ADD_FAILURE is non-fatal and does not return, so the loop reports each leftover step.
  for (const Step& step : script_)
    ADD_FAILURE() << "scripted " << ToString(step.kind) << " \"" << step.text
                  << "\" was never shown";
}

ScriptedService& ScriptedService::expectMessage(std::string text, MessageAnswer answer) {
  script_.push_back({InteractionKind::Message, std::move(text), answer, {}, {}});
  return *this;
}

ScriptedService& ScriptedService::expectInput(std::string prompt,
                                              std::optional<std::string> answer) {
  script_.push_back({InteractionKind::Input, std::move(prompt), {}, std::move(answer), {}});
  return *this;
}

ScriptedService& ScriptedService::expectOpenFile(std::optional<std::string> fileName) {
  script_.push_back({InteractionKind::OpenFile, {}, {}, std::move(fileName), {}});
  return *this;
}

ScriptedService& ScriptedService::expectSaveFile(std::optional<std::string> fileName) {
  script_.push_back({InteractionKind::SaveFile, {}, {}, std::move(fileName), {}});
  return *this;
}

ScriptedService& ScriptedService::expectPoint(std::string prompt, std::optional<Point> point) {
  script_.push_back({InteractionKind::Point, std::move(prompt), {}, {}, point});
  return *this;
}

ScriptedService& ScriptedService::pressEscapeAtPoll(int pollNumber) {
  escapePolls_.push_back(pollNumber);
  return *this;
}

std::vector<std::string> ScriptedService::messages() const {
  std::vector<std::string> texts;
  for (const Interaction& interaction : interactions_)
    if (interaction.kind == InteractionKind::Message) texts.push_back(interaction.text);
  return texts;
}

std::string ScriptedService::status() const {
  return sinks_.statusHistory.empty() ? std::string() : sinks_.statusHistory.back();
}

std::vector<std::string> ScriptedService::logLines() const {
  std::vector<std::string> lines;
  const std::string& log = sinks_.log;
  size_t start = 0;
  // A line break ends a line rather than starting another: "a\r\nb" gives "a" and "b", while
  // "a\r\n" gives only "a", because start then equals the size. Empty lines in between are kept,
  // and a lone "\n" does not split.
  while (start < log.size()) {
    const size_t end = log.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(log.substr(start));
      break;
    }
    lines.push_back(log.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A step of another kind stays at the front: if an input box is scripted and an open dialog comes
// first, the dialog fails and gets nothing, but the input box still finds its step. A wrong text
// only adds a failure; the step is consumed and its answer used, which keeps the script aligned
// with the command.
std::optional<ScriptedService::Step> ScriptedService::take(InteractionKind kind,
                                                           std::string_view text) {
  if (script_.empty()) {
    ADD_FAILURE() << "unexpected " << ToString(kind) << " \"" << text << "\" (script is empty)";
    return std::nullopt;
  }
  // A copy, since pop_front destroys the element that a reference would point to.
  Step step = script_.front();
  if (step.kind != kind) {
    ADD_FAILURE() << "unexpected " << ToString(kind) << " \"" << text << "\"; the script expects a "
                  << ToString(step.kind) << " \"" << step.text << "\"";
    return std::nullopt;
  }
  script_.pop_front();
  const bool anyText = kind == InteractionKind::OpenFile || kind == InteractionKind::SaveFile;
  if (!anyText && step.text != text)
    ADD_FAILURE() << ToString(kind) << " shows \"" << text << "\" where the script expects \""
                  << step.text << "\"";
  return step;
}

MessageAnswer ScriptedService::message(std::string_view text, MessageButtons buttons,
                                       DefaultButton defaultButton) {
  if (whileMessageShown) whileMessageShown(text);
  Interaction record{
      InteractionKind::Message, std::string(text), buttons, defaultButton, {}, false};
  MessageAnswer answer = DefaultAnswer(buttons, defaultButton);
  if (const std::optional<Step> step = take(InteractionKind::Message, text)) {
    record.expected = true;
    // Message steps come only from expectMessage, which always fills in the answer, so the
    // dereference holds. An answer the buttons do not offer leaves the default in place, though
    // the record still counts as expected.
    if (AnswerFits(buttons, *step->answer))
      answer = *step->answer;
    else
      ADD_FAILURE() << "message box \"" << text << "\" has " << ui::ToString(buttons)
                    << " buttons; the script answers " << ui::ToString(*step->answer);
  }
  record.answer = ui::ToString(answer);
  interactions_.push_back(std::move(record));
  return answer;
}

std::optional<std::string> ScriptedService::textAnswer(InteractionKind kind,
                                                       std::string_view text) {
  Interaction record{
      kind, std::string(text), MessageButtons::OkCancel, DefaultButton::First, cancelled, false};
  std::optional<std::string> answer;
  if (const std::optional<Step> step = take(kind, text)) {
    record.expected = true;
    answer = step->textAnswer;
  }
  // A scripted empty string is an answer, recorded as "", whereas nullopt leaves "(cancelled)".
  if (answer) record.answer = *answer;
  interactions_.push_back(std::move(record));
  return answer;
}

std::optional<std::string> ScriptedService::inputText(std::string_view prompt, std::string_view) {
  return textAnswer(InteractionKind::Input, prompt);
}

std::optional<std::string> ScriptedService::openFileName(const FileRequest& request) {
  // Kept whether or not the dialog is scripted or cancelled.
  proposedFileNames_.push_back(request.initialName);
  return textAnswer(InteractionKind::OpenFile, request.title);
}

std::optional<std::string> ScriptedService::saveFileName(const FileRequest& request) {
  proposedFileNames_.push_back(request.initialName);
  return textAnswer(InteractionKind::SaveFile, request.title);
}

std::optional<Point> ScriptedService::getPoint(const PointRequest& request) {
  if (whilePointPicked) whilePointPicked();
  Interaction record{InteractionKind::Point, request.prompt, MessageButtons::OkCancel,
                     DefaultButton::First,   cancelled,      false};
  std::optional<Point> answer;
  if (const std::optional<Step> step = take(InteractionKind::Point, request.prompt)) {
    record.expected = true;
    answer = step->point;
  }
  if (answer) record.answer = Describe(*answer);
  interactions_.push_back(std::move(record));
  return answer;
}

// Clears the latch but not the poll count, so poll numbers run on across commands.
void ScriptedService::acquireKeyboard() {
  ++acquires_;
  escapeLatched_ = false;
}

// After pressEscapeAtPoll(3), polls 1 and 2 return false, and poll 3 and later ones return true
// until acquireKeyboard.
bool ScriptedService::cancelKeyPressed() {
  ++polls_;
  if (whilePolled) whilePolled();
  // Searched after the hook has run, so whilePolled can still press Esc for the current poll by
  // passing pollCount().
  if (std::find(escapePolls_.begin(), escapePolls_.end(), polls_) != escapePolls_.end())
    escapeLatched_ = true;
  return escapeLatched_;
}

// Commands may nest; an unmatched end fails the test and leaves the depth at 0 instead of
// negative.
void ScriptedService::endCommand() {
  if (commandDepth_ == 0) {
    ADD_FAILURE() << "endCommand without beginCommand";
    return;
  }
  --commandDepth_;
}

}  // namespace duvra::ui::testing
