#include "acad/drawing_session.h"

namespace duvra::acad {

cad::Line* DrawingSession::LineObject(std::int64_t k) const {
  if (k < 1 || k >= static_cast<std::int64_t>(lineObjects.size())) return nullptr;
  cad::Line* line = lineObjects[static_cast<std::size_t>(k)];
  if (line == nullptr || line->IsErased()) return nullptr;
  return line;
}

bool DrawingSession::DrawingOpen() const {
  return acadDoc != nullptr && !acadDoc->IsClosed() && modelSpace != nullptr;
}

bool RequireDrawing(const DrawingSession& session, command::Feedback& feedback) {
  if (session.DrawingOpen()) return true;
  feedback.ShowMessage(kNeedDrawing);
  return false;
}

}  // namespace duvra::acad
