#pragma once
// The one session of a program run: the state of every subsystem, owned here by value and handed
// to every command by reference. The drawing access and the engine work on contexts of references
// into its parts, built here for each command. Tests build their own session.

#include <string>
#include <string_view>

#include "acad/acad_context.h"
#include "acad/drawing_session.h"
#include "cad/application.h"
#include "command/feedback.h"
#include "engine/engine_context.h"
#include "engine/engine_state.h"
#include "model/network.h"
#include "model/panel_state.h"
#include "model/project_criteria.h"
#include "model/settings.h"
#include "ui/service.h"

namespace duvra::session {

struct Session {
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  cad::Application cad;
  // The attached drawing, its lines' entities (lineObjects) and the project point.
  acad::DrawingSession drawing;
  model::NetworkTables network;
  engine::EngineState engine;
  model::ProjectCriteria criteria;
  model::SettingsTables settings;
  model::PanelState panel;
  // The .xlsx file that Set Excel wrote or Get Excel read last (the next dialog starts there).
  std::string lastWorkbook;

  // The drawing access's view of the session, speaking through `ui`.
  acad::AcadContext Acad(ui::Service& ui);
  // The engine's view of the session, speaking through `feedback`.
  engine::EngineContext Engine(command::Feedback& feedback);

 private:
  // Tells the drawing session when its drawing closes, whose objects then go.
  class ClosingWatch final : public cad::ApplicationObserver {
   public:
    explicit ClosingWatch(acad::DrawingSession& drawing) : drawing_(drawing) {}
    void DocumentsChanged() override { drawing_.ForgetClosedDrawing(); }

   private:
    acad::DrawingSession& drawing_;
  };
  ClosingWatch closingWatch_{drawing};
};

// The file `fileName` in the folder of the attached drawing, where the commands write what
// belongs to it; the name alone (the dialog's own folder) when no drawing is attached or it was
// never saved.
std::string BesideDrawing(const Session& session, std::string_view fileName);

}  // namespace duvra::session
