#include "session/session.h"

#include <filesystem>

#include "cad/document.h"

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

std::string BesideDrawing(const Session& session, std::string_view fileName) {
  const cad::Document* document = session.drawing.acadDoc;
  if (document == nullptr || document->IsClosed()) return std::string(fileName);
  // A drawing never saved has no folder: its full name is its name alone.
  return std::filesystem::path(document->FullName()).replace_filename(fileName).string();
}

}  // namespace duvra::session
