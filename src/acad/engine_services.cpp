/*
 * Carries the engine's messages, progress, log lines, error marks and cancel polls to the user
 * interface and the drawing. A message box has its button set translated on the way out and its
 * answer on the way back. The other calls are passed on as they come, except that an error mark
 * first needs the drawing entity of its line.
 */
#include "acad/engine_services.h"

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"

namespace duvra::acad {

namespace {

ui::Buttons ToUi(engine::MessageButtons buttons) {
  switch (buttons) {
    case engine::MessageButtons::Ok: return ui::Buttons::ok;
    case engine::MessageButtons::OkCancel: return ui::Buttons::okCancel;
    case engine::MessageButtons::YesNo: return ui::Buttons::yesNo;
    case engine::MessageButtons::YesNoCancel: return ui::Buttons::yesNoCancel;
    case engine::MessageButtons::RetryCancel: return ui::Buttons::retryCancel;
  }
  // Reached only by a value outside the listed enumerators, which then shows a plain OK box.
  return ui::Buttons::ok;
}

engine::MessageAnswer ToEngine(ui::Answer answer) {
  switch (answer) {
    case ui::Answer::ok: return engine::MessageAnswer::Ok;
    case ui::Answer::cancel: return engine::MessageAnswer::Cancel;
    case ui::Answer::yes: return engine::MessageAnswer::Yes;
    case ui::Answer::no: return engine::MessageAnswer::No;
    case ui::Answer::retry: return engine::MessageAnswer::Retry;
  }
  return engine::MessageAnswer::Ok;
}

}  // namespace

engine::MessageAnswer DrawingEngineServices::ShowMessage(std::string_view text,
                                                         engine::MessageButtons buttons) {
  return ToEngine(ui_.message(text, ToUi(buttons)));
}

void DrawingEngineServices::SetStatusText(std::string_view text) { ui_.status().setStatus(text); }

void DrawingEngineServices::SetProgress(int percent) { ui_.progress().setProgressValue(percent); }

void DrawingEngineServices::SetProgressText(std::string_view text) {
  ui_.progress().setProgressText(text);
}

void DrawingEngineServices::LogText(std::string_view message) { acad::LogText(ui_, message); }

void DrawingEngineServices::MarkError(engine::ErrorMarkAt at, int number,
                                      std::string_view message) {
  // LineObject also answers null for an index out of range, an erased line or a closed drawing, so
  // these cases end in a log entry too, or in nothing when the message is empty.
  const cad::Line* line = session_.LineObject(at.objectIndex);
  if (line == nullptr) {
    if (!message.empty()) acad::LogText(ui_, message);
    return;
  }
  const cad::Point3 point =
      at.end == engine::LineEnd::Start ? line->StartPoint() : line->EndPoint();
  acad::MarkError(session_, ui_, point, number, message);
}

bool DrawingEngineServices::CancelKeyPressed() { return acad::CancelKeyPressed(ui_); }

}  // namespace duvra::acad
