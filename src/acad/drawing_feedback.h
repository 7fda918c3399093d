#pragma once
// The command feedback of a drawing command: the user-interface service's (message boxes,
// status and progress, the log, the Esc poll) plus error marks in the drawing, at the loaded
// lines' ends or at any point. Every drawing command and the engine speak through it.

#include <optional>

#include "acad/drawing_session.h"
#include "cad/geometry.h"
#include "ui/service_feedback.h"

namespace duvra::acad {

class DrawingFeedback final : public ui::ServiceFeedback {
 public:
  DrawingFeedback(const DrawingSession& session, ui::Service& ui)
      : ui::ServiceFeedback(ui), session_(session) {}

  // The mark points at the start or end of the line's drawing entity. A line without one (a
  // network from Excel data) gets no mark, but its message is still logged so that the fault
  // is not lost.
  void MarkError(command::ErrorMarkAt at, int number, std::string_view message) override;
  // Esc, or a close of the drawing asked for while the command runs: either ends the command
  // here, as Esc does, and the close waits for that end.
  bool CancelKeyPressed() override;

  // A mark from the project point to `point` (nothing without a point).
  void MarkErrorAt(const std::optional<cad::Point3>& point, int number, std::string_view message);
  void MarkErrorAt(const std::optional<cad::Point3>& point, const command::ErrorMark& mark) {
    MarkErrorAt(point, mark.number, mark.text);
  }

 private:
  const DrawingSession& session_;
};

}  // namespace duvra::acad
