#include "program.h"

#include "cadview/drawing_files.h"
#include "cadview/step_pictures.h"
#include "model/settings.h"
#include "project/infiltration_table.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace duvra::app {

namespace {
// Time for the window manager to frame the new windows.
constexpr int kReplaceAfterMs = 250;
constexpr int kCheckPlaceAfterMs = 1500;
}  // namespace

Program::Program()
    : session_(std::make_unique<session::Session>()), ui_(std::make_unique<ui::qt::QtService>()) {
  mainWindow_ = std::make_unique<panel::MainWindow>(*session_, *ui_);
  ui_->setProgramWindow(mainWindow_.get());
  drawingWindow_ = std::make_unique<cadview::DrawingWindow>(session_->cad, *ui_);
  ui_->setPointPicker(drawingWindow_.get());
  drawingWindow_->setDrawingFiles(cadview::DxfDrawingFiles());
  drawingWindow_->setQuitHandler([this] { quit(); });
  drawingWindow_->setBeforeClosingHandler(
      [this](cad::Document& document) { return closeWindowsOnDrawing(document); });
  cadview::DrawingWindow* drawing = drawingWindow_.get();
  mainWindow_->setDrawingCommands(
      {// A drawing opened from the main window is shown, whether or not its window was.
       [drawing] {
         if (drawing->openDrawing()) drawing->showAndRaise();
       },
       [drawing] { drawing->saveDrawing(); }, [drawing] { drawing->saveDrawingAs(); },
       [drawing] { drawing->showAndRaise(); }, [this] { return settleAndEnd(); }});
  mainWindow_->setOtherWindows([this] { return workWindows(); });
  // The guide's pictures are drawn by the drawing window's renderer.
  mainWindow_->setPictureSource({&cadview::StepPicture, &cadview::SplashPicture});
  // The Active Document list follows the drawings' names, also after Save As.
  panel::CommandPanel* panel = &mainWindow_->panel();
  QObject::connect(drawing, &cadview::DrawingWindow::drawingsChanged, panel,
                   [panel] { panel->refreshDocumentNames(); });
  mainWindow_->panel().controller().SetDrawingWindowOpen(
      [drawing] { return drawing->isVisible(); });
}

Program::~Program() {
  ui_->setPointPicker(nullptr);
  drawingWindow_.reset();
  mainWindow_.reset();
}

bool Program::quit() { return mainWindow_->close(); }

bool Program::settleAndEnd() {
  // The program's other windows close first, while the drawings they write into are still open:
  // the profile designer asks whether its design goes into the drawing before the drawing's own
  // question. A window that stays open keeps the program running.
  if (!closeWorkWindows()) return false;
  if (!drawingWindow_->settleAllChanges()) return false;
  drawingWindow_->hide();
  QCoreApplication::quit();
  return true;
}

bool Program::closeWindowsOnDrawing(const cad::Document& document) {
  // The profile designer edits the design of the attached drawing and writes it back there: it
  // closes as it does when the program quits, asking " Setdata to Plan" while the drawing is
  // still open. A designer that stays open keeps the drawing open.
  if (session_->drawing.acadDoc != &document) return true;
  QWidget* designer = mainWindow_->panel().designerWindow();
  return designer == nullptr || !designer->isVisible() || designer->close();
}

bool Program::closeWorkWindows() {
  for (const QPointer<QWidget>& window : workWindows()) {
    if (window != nullptr && window->isVisible() && !window->close()) return false;
  }
  return true;
}

std::vector<QPointer<QWidget>> Program::workWindows() const {
  std::vector<QPointer<QWidget>> windows;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = widget->windowType();
    if (widget == mainWindow_.get() || widget == drawingWindow_.get() || !widget->isVisible() ||
        (type != Qt::Window && type != Qt::Dialog))
      continue;
    windows.emplace_back(widget);
  }
  return windows;
}

void Program::show(const QString& drawing) {
  // Placed before they are shown, so the window manager takes the places as given; placed again
  // once the frames' decorations are known.
  placeSideBySide();
  mainWindow_->show();
  placeSideBySide();
  drawingWindow_->show();
  placeAgainOnceFramed();
  if (!drawing.isEmpty()) {
    drawingWindow_->openDrawing(drawing);
    // The window manager's framing may wait for a long open to end, and the placings above with
    // it: placed again, counted from the open's end.
    placeAgainOnceFramed();
  }
  mainWindow_->raise();
  // The infiltration coefficients start from the last saved table, not only the built-in one.
  const std::string problem =
      project::LoadInfiltrationFile(session_->criteria, model::StandardProgramFolders());
  if (!problem.empty()) static_cast<ui::Service&>(*ui_).message(problem);
}

void Program::placeAgainOnceFramed() {
  QTimer::singleShot(kReplaceAfterMs, mainWindow_.get(), [this] { placeSideBySide(); });
  // A window manager slow to frame the windows leaves the first placings without the frames'
  // size: a drawing window that then reaches below the screen (its status bar, where point
  // prompts appear, out of sight) is placed again.
  QTimer::singleShot(kCheckPlaceAfterMs, mainWindow_.get(), [this] {
    const QScreen* screen = drawingWindow_->screen();
    if (screen != nullptr && drawingWindow_->isVisible() &&
        !screen->availableGeometry().contains(drawingWindow_->frameGeometry()))
      placeSideBySide();
  });
}

// The main window at the left of the screen, the drawing window filling the space to its right;
// neither covers the other.
void Program::placeSideBySide() {
  const QScreen* screen = mainWindow_->screen();
  if (screen == nullptr) return;
  if (mainWindow_->isMaximized() || drawingWindow_->isMaximized()) return;
  const QRect available = screen->availableGeometry();
  mainWindow_->move(available.topLeft());
  const QRect main = mainWindow_->frameGeometry();
  // The frame's decoration, measured on the shown main window, is the same for both.
  const QSize decoration = main.size() - mainWindow_->size();
  const int left = main.right() + 1;
  const int width =
      std::max(available.right() + 1 - left, drawingWindow_->minimumSizeHint().width());
  const int height = available.height();
  drawingWindow_->move(left, available.top());
  drawingWindow_->resize(std::max(width - decoration.width(), 200),
                         std::max(height - decoration.height(), 200));
}

}  // namespace duvra::app
