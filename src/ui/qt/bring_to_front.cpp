#include "ui/qt/bring_to_front.h"

namespace duvra::ui::qt {

void BringToFront(QWidget& window) {
  // show() and raise() leave a minimised window minimised.
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

}  // namespace duvra::ui::qt
