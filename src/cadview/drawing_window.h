#pragma once
// The drawing window: the program's stand-in for a CAD application's window. It shows the open
// drawings (one active), their model and paper space on tabs, answers point prompts, and opens,
// saves, reloads and closes drawings. It follows the drawing database: zooms, the active
// document and space, visibility and "bring to front" requests made by commands.

#include "cad/application.h"
#include "cad/undo_journal.h"
#include "cadview/drawing_files.h"
#include "cadview/drawing_view.h"
#include "command/feedback.h"
#include "ui/qt/qt_service.h"
#include "ui/service.h"

#include <QMainWindow>

#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QTabBar;

namespace duvra::cadview {

class DrawingWindow final : public QMainWindow,
                            public cad::PointSource,
                            public cad::ApplicationObserver,
                            public ui::qt::PointPicker {
  Q_OBJECT
 public:
  // Registers itself with the application as point source and observer; ui asks the user
  // (save before closing, errors).
  DrawingWindow(cad::Application& application, ui::Service& ui, QWidget* parent = nullptr);
  ~DrawingWindow() override;

  void setDrawingFiles(DrawingFiles files) { files_ = std::move(files); }
  DrawingView& view() { return *view_; }
  // The status line: the prompt of a point request while one is open.
  QString statusLine() const;

  // File commands. Each answers whether it did what it was asked (false when cancelled or
  // failed; the user has been told why).
  bool newDrawing();
  bool openDrawing();                         // asks for the file
  bool openDrawing(const QString& fullPath);  // e.g. from the program's command line
  bool saveDrawing();
  bool saveDrawingAs();
  bool reloadDrawing();
  bool closeDrawing();
  // The tab of a space chosen (0 paper, 1 model): the plan indexes its view looks up in are built
  // first, with the progress on the bar and Esc polled; Esc leaves the space shown before, its
  // tab and view as they were (false then).
  bool showSpace(int space);
  // Edit > Undo and Redo: the active drawing's last command, taken back or done again.
  bool undo();
  bool redo();
  // Before the program quits: asks about every modified drawing in turn (save, discard or
  // cancel); false when the user cancelled or a save failed, and the program should stay.
  bool settleAllChanges();
  // File > Quit (Ctrl+Q) asks the program to end; without a handler it closes the window.
  void setQuitHandler(std::function<void()> quit) { quit_ = std::move(quit); }
  // Asked before a drawing closes (Close, Reload, or its changes discarded as the window closes)
  // while it is still open and before the drawing's own question: the windows that write into it
  // close first. False keeps the drawing open.
  void setBeforeClosingHandler(std::function<bool(cad::Document&)> beforeClosing) {
    beforeClosing_ = std::move(beforeClosing);
  }

  // cad::PointSource
  std::optional<cad::Point3> GetPoint(cad::Document& document, int space,
                                      const std::optional<cad::Point3>& base,
                                      const std::string& prompt) override;
  // cad::ApplicationObserver
  void DocumentsChanged() override;
  void ActiveDocumentChanged(cad::Document* document) override;
  void ViewChanged(cad::Document& document) override;
  void VisibleChanged(bool visible) override;
  void BringToFrontRequested() override;
  // ui::qt::PointPicker
  std::optional<ui::Point> pickPoint(const ui::PointRequest& request) override;
  void showAndRaise() override;

 signals:
  // After drawings were opened, closed or saved under another name.
  void drawingsChanged();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void tellDroppedUndoSteps(const cad::Document& document, const cad::UndoJournal& journal);
  void buildMenus();
  void refreshDocumentList();
  void refreshTitle();
  void refreshUndoActions();
  void refreshSpaceTabs();
  // Builds the plan indexes a view of `space` looks up in that are still to be built; false when
  // Esc stopped the build (the log and the status line say so).
  bool buildIndexesOfView(cad::Document& document, int space);
  bool saveTo(cad::Document& document, const std::string& fullPath);
  // After Esc stopped a save: the panel left ready, and the log and the status line say that
  // the file was left as it was and the drawing is not saved.
  void reportStoppedSave(command::Feedback& feedback, const cad::Document& document,
                         const std::string& fullPath, bool fileExisted);
  bool saveAs(cad::Document& document);
  void typeCoordinates();
  // Reads a drawing with its progress on the bars and Esc polled: null when the read failed (the
  // user was told why) or Esc stopped it (nothing changed; see reportStoppedLoad).
  std::unique_ptr<cad::Document> load(const std::string& fullPath, bool reloading);
  // After Esc stopped a read: the panel left ready, and the log and the status line say that the
  // drawing was not opened (or not reloaded) and that the open drawings are as they were.
  void reportStoppedLoad(command::Feedback& feedback, const std::string& fullPath, bool reloading);
  enum class Settled { Kept, Discarded, Cancelled };
  // Asks to save a modified document first: saved (or unmodified) it is kept, discarded, or
  // the user cancelled (also when the save failed).
  Settled askToSave(cad::Document& document);
  bool settleChanges(cad::Document& document) { return askToSave(document) != Settled::Cancelled; }
  // Closes the drawing, the user having settled its changes, showing that it is closing.
  void closeShowingProgress(cad::Document& document);
  // The before-closing handler's answer (true without one).
  bool readyToClose(cad::Document& document) { return !beforeClosing_ || beforeClosing_(document); }
  // Before the window closes: modified drawings are saved or, when the user discards their
  // changes, closed; false when the user cancelled.
  bool settleBeforeClosing();
  bool filesAvailable();
  // Keeps the database's Visible in step with the window without echoing its notification.
  void reportVisible(bool visible);

  cad::Application& application_;
  ui::Service& ui_;
  DrawingFiles files_;
  DrawingView* view_ = nullptr;
  QTabBar* spaceTabs_ = nullptr;
  QComboBox* documentList_ = nullptr;
  QLabel* promptLabel_ = nullptr;
  QLabel* cursorLabel_ = nullptr;
  // Shown while a drawing is read or saved, or a space's plan indexes are built to show it.
  QProgressBar* fileProgress_ = nullptr;
  QAction* typeCoordinatesAction_ = nullptr;
  QAction* undoAction_ = nullptr;
  QAction* redoAction_ = nullptr;
  std::function<void()> quit_;
  std::function<bool(cad::Document&)> beforeClosing_;
  std::optional<cad::Point3> suggestion_;
  bool refreshing_ = false;
  // The undo steps of the active drawing dropped from its history when last looked at: more
  // since then are told in the status line.
  const cad::Document* droppedSeenIn_ = nullptr;
  std::size_t droppedSeen_ = 0;
};

}  // namespace duvra::cadview
