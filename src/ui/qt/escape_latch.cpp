#include "ui/qt/escape_latch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace duvra::ui::qt {

namespace {

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: return true;
    default: return false;
  }
}

}  // namespace

EscapeLatch::EscapeLatch(QObject* parent) : QObject(parent) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

EscapeLatch::~EscapeLatch() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

void EscapeLatch::endCommand() {
  if (commandDepth_ > 0) --commandDepth_;
  // An Esc pressed during a command belongs to it: the next command does not see it.
  if (commandDepth_ == 0) latched_ = false;
}

void EscapeLatch::endInteraction() {
  if (interactionDepth_ > 0) --interactionDepth_;
}

bool EscapeLatch::eventFilter(QObject* watched, QEvent* event) {
  // A close box clicked mid-command is input too; a close() called by the program is not.
  const bool userClose = event->type() == QEvent::Close && event->spontaneous();
  if (commandDepth_ == 0 || interactionDepth_ > 0 || !(IsUserInput(event->type()) || userClose))
    return QObject::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
    latched_ = true;
  event->ignore();
  return true;
}

}  // namespace duvra::ui::qt
