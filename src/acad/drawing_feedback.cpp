#include "acad/drawing_feedback.h"

#include "acad/drawing_helpers.h"
#include "acad/log_text.h"

namespace duvra::acad {

void DrawingFeedback::MarkError(command::ErrorMarkAt at, int number, std::string_view message) {
  const cad::Line* line = session_.LineObject(at.objectIndex);
  if (line == nullptr) {
    if (!message.empty()) LogText(message);
    return;
  }
  const cad::Point3 point =
      at.end == command::LineEnd::Start ? line->StartPoint() : line->EndPoint();
  acad::MarkError(session_, *this, point, number, message);
}

bool DrawingFeedback::CancelKeyPressed() {
  // The poll runs first: it lets the windows work, and a close may be asked for there.
  const bool escape = ui::ServiceFeedback::CancelKeyPressed();
  return escape || session_.CloseRequested();
}

void DrawingFeedback::MarkErrorAt(const std::optional<cad::Point3>& point, int number,
                                  std::string_view message) {
  acad::MarkError(session_, *this, point, number, message);
}

}  // namespace duvra::acad
