/*
 * Fills the session with pointers into the struct's own `app`, so a copied CommandDrawing would
 * still point at the original's application.
 */
#include "bench_drawing_support.h"

namespace duvra::bench {

cad::Document& CommandDrawing::AttachSession() {
  cad::Document& document = app.ActiveDocument();
  session.acadApp = &app;
  session.acadDoc = &document;
  session.modelSpace = &document.ModelSpace();
  session.paperSpace = &document.PaperSpace();
  session.projectPoint = {-100.0, -100.0, 0.0};
  session.connected = true;
  return document;
}

}  // namespace duvra::bench
