#pragma once
// One run of the program: the session, the ui service, the main window and the drawing window
// beside it. main() builds one; tests build their own.

#include "cadview/drawing_window.h"
#include "panel/qt/main_window.h"
#include "session/session.h"
#include "ui/qt/qt_service.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace duvra::app {

class Program {
 public:
  Program();
  ~Program();

  // Shows the main window and, to its right, the drawing window; opens `drawing` when given.
  void show(const QString& drawing = {});
  // File > Quit: asks about every modified drawing, then ends the program; false when the user
  // chose to stay.
  bool quit();

  session::Session& session() { return *session_; }
  ui::qt::QtService& ui() { return *ui_; }
  panel::MainWindow& mainWindow() { return *mainWindow_; }
  cadview::DrawingWindow& drawingWindow() { return *drawingWindow_; }

 private:
  bool settleAndEnd();
  // Closes the windows open beside the main and the drawing window (each asks what it asks on
  // closing); false when one of them stays open.
  bool closeWorkWindows();
  // Before `document` closes: closes the windows that write into it; false when one stays open.
  bool closeWindowsOnDrawing(const cad::Document& document);
  std::vector<QPointer<QWidget>> workWindows() const;
  void placeSideBySide();
  // Places the windows again once the window manager has framed them (their decorations known).
  void placeAgainOnceFramed();

  std::unique_ptr<session::Session> session_;
  std::unique_ptr<ui::qt::QtService> ui_;
  std::unique_ptr<panel::MainWindow> mainWindow_;
  std::unique_ptr<cadview::DrawingWindow> drawingWindow_;
};

}  // namespace duvra::app
