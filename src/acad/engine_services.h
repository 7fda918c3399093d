#pragma once
// The engine's outside services on top of the drawing and the user-interface service: message
// boxes, status and progress, the log, error marks at the loaded lines' ends and the Esc poll.

#include "acad/drawing_session.h"
#include "engine/engine_services.h"
#include "ui/service.h"

namespace duvra::acad {

class DrawingEngineServices final : public engine::EngineServices {
 public:
  DrawingEngineServices(const DrawingSession& session, ui::Service& ui)
      : session_(session), ui_(ui) {}

  engine::MessageAnswer ShowMessage(std::string_view text,
                                    engine::MessageButtons buttons) override;
  void SetStatusText(std::string_view text) override;
  void SetProgress(int percent) override;
  void SetProgressText(std::string_view text) override;
  void LogText(std::string_view message) override;
  // The mark points at the start or end of the line's drawing entity. A line without one (a
  // network from Excel data) gets no mark, but its message is still logged so that the fault
  // is not lost.
  void MarkError(engine::ErrorMarkAt at, int number, std::string_view message) override;
  bool CancelKeyPressed() override;

 private:
  const DrawingSession& session_;
  ui::Service& ui_;
};

}  // namespace duvra::acad
