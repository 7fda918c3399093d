#include "session/session.h"

namespace duvra::session {

// The program starts with the first sheet length choice; reading a settings file keeps it.
Session::Session() {
  settings.sheetLayoutType = 1;
  cad.AddObserver(&closingWatch_);
}

Session::~Session() { cad.RemoveObserver(&closingWatch_); }

acad::AcadContext Session::Acad(ui::Service& ui) {
  return acad::AcadContext{drawing, network, criteria, panel, engine, settings, ui};
}

engine::EngineContext Session::Engine(command::Feedback& feedback) {
  return engine::EngineContext{network, engine, criteria, panel, settings, feedback};
}

}  // namespace duvra::session
