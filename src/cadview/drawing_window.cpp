#include "cadview/drawing_window.h"

#include "acad/log_text.h"
#include "cad/block.h"
#include "cad/error.h"
#include "cad/undo_journal.h"
#include "command/feedback.h"
#include "ui/qt/bring_to_front.h"
#include "ui/service_feedback.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace duvra::cadview {

namespace {

const char* const drawingFilter = "Drawing (*.dxf)|*.dxf";
constexpr int kModelTab = 0;
constexpr int kPaperTab = 1;
// How often the title catches up with unsaved changes made by commands.
constexpr int kTitleRefreshMs = 250;

std::string WithDxfSuffix(const std::string& path) {
  return QFileInfo(QString::fromStdString(path)).suffix().isEmpty() ? path + ".dxf" : path;
}

// The feedback of a read or a save: the progress goes to the program's bar and to the drawing
// window's own, shown beside its status line while it runs (the program's bar may be out of
// sight). The program's status panel names the work while it runs, not the command before it,
// and reads "Ready" once it is done.
class FileFeedback final : public ui::ServiceFeedback {
 public:
  FileFeedback(ui::Service& ui, QProgressBar& bar, std::string_view work)
      : ui::ServiceFeedback(ui), bar_(bar) {
    SetStatusText(work);
    bar_.setValue(0);
    bar_.show();
  }
  ~FileFeedback() override { bar_.hide(); }
  FileFeedback(const FileFeedback&) = delete;
  FileFeedback& operator=(const FileFeedback&) = delete;

  void SetProgress(int percent) override {
    bar_.setValue(percent);
    ui::ServiceFeedback::SetProgress(percent);
  }
  // The work done ("Ready") or failed ("Error"; the user is told why): the progress cleared.
  void Finish(bool done) {
    ClearProgress();
    SetStatusText(done ? "Ready" : "Error");
  }

 private:
  QProgressBar& bar_;
};

// The share of an open's bar that reading the file takes; building the plan indexes of the first
// view takes the rest.
constexpr double kReadShare = 0.85;

// The plan indexes a view of `space` (0 paper, 1 model) looks up in: the space's, and model
// space's too when paper space is shown (its viewports show model space).
std::vector<const cad::Block*> IndexedSpacesOfView(cad::Document& document, int space) {
  std::vector<const cad::Block*> spaces{&document.ModelSpace()};
  if (space == 0) spaces.insert(spaces.begin(), &document.PaperSpace());
  return spaces;
}

// Builds the plan indexes a view of `space` looks up in (a drawing's first view, or the other
// space when the user switches to it). Else the first paint would build them, the window not
// answering meanwhile. `progress` is told the share built and stops the build when it answers
// false; false then.
bool BuildShownIndexes(cad::Document& document, int space, const LoadProgress& progress) {
  const std::vector<const cad::Block*> spaces = IndexedSpacesOfView(document, space);
  std::size_t total = 0;
  for (const cad::Block* space : spaces) total += space->Count();
  std::size_t done = 0;
  for (const cad::Block* space : spaces) {
    const std::size_t count = space->Count();
    const auto told = [&](double share) {
      return progress(total == 0 ? 1.0 : (double(done) + share * double(count)) / double(total));
    };
    if (!document.BuildIndexNow(*space, told)) return false;
    done += count;
  }
  return true;
}

}  // namespace

DrawingWindow::DrawingWindow(cad::Application& application, ui::Service& ui, QWidget* parent)
    : QMainWindow(parent), application_(application), ui_(ui) {
  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  view_ = new DrawingView(application_, central);
  spaceTabs_ = new QTabBar(central);
  spaceTabs_->addTab("Model");
  spaceTabs_->addTab("Layout1");
  spaceTabs_->setShape(QTabBar::RoundedSouth);
  layout->addWidget(view_, 1);
  layout->addWidget(spaceTabs_);
  setCentralWidget(central);

  promptLabel_ = new QLabel(this);
  cursorLabel_ = new QLabel(this);
  fileProgress_ = new QProgressBar(this);
  fileProgress_->setRange(0, 100);
  fileProgress_->hide();
  statusBar()->addWidget(promptLabel_, 1);
  statusBar()->addPermanentWidget(fileProgress_);
  statusBar()->addPermanentWidget(cursorLabel_);
  buildMenus();

  connect(spaceTabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (!refreshing_) showSpace(index == kPaperTab ? 0 : 1);
  });
  connect(documentList_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (refreshing_ || index < 0 || size_t(index) >= application_.Documents().Count()) return;
    application_.SetActiveDocument(application_.Documents().Item(size_t(index)));
  });
  connect(view_, &DrawingView::cursorMoved, this, [this](double x, double y) {
    cursorLabel_->setText(QString("%1, %2").arg(x, 0, 'f', 3).arg(y, 0, 'f', 3));
  });
  auto* titleTimer = new QTimer(this);
  connect(titleTimer, &QTimer::timeout, this, &DrawingWindow::refreshTitle);
  titleTimer->start(kTitleRefreshMs);

  resize(1000, 700);
  application_.SetPointSource(this);
  application_.AddObserver(this);
  DocumentsChanged();
}

DrawingWindow::~DrawingWindow() {
  view_->cancelPick();
  application_.RemoveObserver(this);
  if (application_.GetPointSource() == this) application_.SetPointSource(nullptr);
}

void DrawingWindow::buildMenus() {
  // An exception must not leave a Qt slot: whatever a command here could not do is reported.
  const auto guarded = [this](auto command) {
    return [this, command] {
      try {
        command();
      } catch (const std::exception& error) {
        ui_.message(error.what(), ui::MessageButtons::Ok);
      }
    };
  };
  QMenu* file = menuBar()->addMenu("&File");
  file->addAction("&New", QKeySequence::New, this, guarded([this] { newDrawing(); }));
  file->addAction("&Open...", QKeySequence::Open, this, guarded([this] { openDrawing(); }));
  file->addAction("&Save", QKeySequence::Save, this, guarded([this] { saveDrawing(); }));
  file->addAction("Save &As...", QKeySequence::SaveAs, this, guarded([this] { saveDrawingAs(); }));
  file->addAction("&Reload", this, guarded([this] { reloadDrawing(); }));
  file->addAction("&Close", QKeySequence::Close, this, guarded([this] { closeDrawing(); }));
  file->addSeparator();
  file->addAction("&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] {
    if (quit_)
      quit_();
    else
      close();
  });
  QMenu* edit = menuBar()->addMenu("&Edit");
  undoAction_ = edit->addAction("&Undo", QKeySequence::Undo, this, guarded([this] { undo(); }));
  redoAction_ = edit->addAction("&Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this,
                                guarded([this] { redo(); }));
  QMenu* viewMenu = menuBar()->addMenu("&View");
  viewMenu->addAction("Zoom &Extents", this, guarded([this] { view_->zoomExtents(); }));

  QToolBar* bar = addToolBar("Drawings");
  bar->setMovable(false);
  documentList_ = new QComboBox(bar);
  documentList_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  bar->addWidget(documentList_);
  typeCoordinatesAction_ = bar->addAction("Coordinates...", this, [this] { typeCoordinates(); });
  typeCoordinatesAction_->setVisible(false);
}

QString DrawingWindow::statusLine() const { return promptLabel_->text(); }

void DrawingWindow::refreshDocumentList() {
  refreshing_ = true;
  documentList_->clear();
  int activeIndex = -1;
  int index = 0;
  for (cad::Document* document : application_.Documents()) {
    documentList_->addItem(QString::fromStdString(document->FullName()));
    if (document == application_.ActiveDocumentOrNull()) activeIndex = index;
    ++index;
  }
  documentList_->setCurrentIndex(activeIndex);
  refreshing_ = false;
}

void DrawingWindow::refreshTitle() {
  const cad::Document* document = application_.ActiveDocumentOrNull();
  setWindowTitle(QString::fromStdString(application_.Caption()) + (document ? "[*]" : ""));
  setWindowModified(document && !document->IsClosed() && document->Modified());
  refreshUndoActions();
}

void DrawingWindow::refreshUndoActions() {
  const cad::Document* document = application_.ActiveDocumentOrNull();
  const bool open = document != nullptr && !document->IsClosed();
  const cad::UndoJournal* journal = open ? &document->Journal() : nullptr;
  const bool canUndo = journal && journal->CanUndo() && !journal->Recording();
  const bool canRedo = journal && journal->CanRedo() && !journal->Recording();
  undoAction_->setEnabled(canUndo);
  redoAction_->setEnabled(canRedo);
  undoAction_->setText(canUndo ? "&Undo " + QString::fromStdString(journal->UndoName()) : "&Undo");
  redoAction_->setText(canRedo ? "&Redo " + QString::fromStdString(journal->RedoName()) : "&Redo");
  if (journal) tellDroppedUndoSteps(*document, *journal);
}

void DrawingWindow::tellDroppedUndoSteps(const cad::Document& document,
                                         const cad::UndoJournal& journal) {
  const std::size_t dropped = journal.DroppedSteps();
  const bool news = droppedSeenIn_ == &document && dropped > droppedSeen_;
  const std::size_t newlyDropped = news ? dropped - droppedSeen_ : 0;
  droppedSeenIn_ = &document;
  droppedSeen_ = dropped;
  if (!news || view_->picking()) return;
  const cad::UndoLimits& limits = journal.Limits();
  // A message longer than the line beside the coordinates goes on in further lines instead of
  // running under them; a point prompt keeps its one line, and the view its size.
  promptLabel_->setWordWrap(true);
  promptLabel_->setText(
      QString("Undo keeps the last %1 commands and %2 MB of their changes: the oldest %3 of %4 "
              "can no longer be undone.")
          .arg(limits.steps)
          .arg(limits.bytes >> 20)
          .arg(newlyDropped == 1 ? QString("command") : QString("%1 commands").arg(newlyDropped))
          .arg(QString::fromStdString(document.Name())));
}

bool DrawingWindow::undo() {
  cad::Document* document = application_.ActiveDocumentOrNull();
  const bool undone = document && !document->IsClosed() && document->Journal().Undo();
  refreshUndoActions();
  view_->update();
  return undone;
}

bool DrawingWindow::redo() {
  cad::Document* document = application_.ActiveDocumentOrNull();
  const bool redone = document && !document->IsClosed() && document->Journal().Redo();
  refreshUndoActions();
  view_->update();
  return redone;
}

void DrawingWindow::refreshSpaceTabs() {
  const cad::Document* document = application_.ActiveDocumentOrNull();
  refreshing_ = true;
  spaceTabs_->setEnabled(document != nullptr);
  if (document) spaceTabs_->setCurrentIndex(document->ActiveSpace() == 0 ? kPaperTab : kModelTab);
  refreshing_ = false;
}

bool DrawingWindow::showSpace(int space) {
  cad::Document* document = application_.ActiveDocumentOrNull();
  if (!document || document->IsClosed()) return false;
  if (document->ActiveSpace() != space && !buildIndexesOfView(*document, space)) {
    refreshSpaceTabs();  // the tab of the space still shown
    return false;
  }
  document->SetActiveSpace(space);
  // A report of a switch stopped before is no longer true; a pick's prompt stays.
  if (!view_->picking()) promptLabel_->clear();
  view_->update();
  return true;
}

bool DrawingWindow::buildIndexesOfView(cad::Document& document, int space) {
  const std::vector<const cad::Block*> spaces = IndexedSpacesOfView(document, space);
  if (std::all_of(spaces.begin(), spaces.end(),
                  [&document](const cad::Block* s) { return document.IndexBuilt(*s); }))
    return true;
  // The build runs as the long commands do: its progress on the bars, Esc polled, other input
  // held back.
  const ui::CommandScope command(ui_);
  ui_.acquireKeyboard();
  FileFeedback feedback(
      ui_, *fileProgress_,
      "Show " + spaceTabs_->tabText(space == 0 ? kPaperTab : kModelTab).toStdString());
  feedback.BeginProgress();
  const bool built = BuildShownIndexes(document, space, [&feedback](double share) {
    feedback.ReportFraction(share);
    return !feedback.CancelKeyPressed();
  });
  if (built) {
    feedback.Finish(true);
    return true;
  }
  command::LeaveReady(feedback);
  feedback.LogText("Cancel");
  const std::string shown =
      spaceTabs_->tabText(document.ActiveSpace() == 0 ? kPaperTab : kModelTab).toStdString();
  const std::string asked = spaceTabs_->tabText(space == 0 ? kPaperTab : kModelTab).toStdString();
  feedback.LogText("Switch to " + asked + " stopped (Esc): the drawing still shows " + shown +
                   ". Click the " + asked + " tab again to show it.");
  promptLabel_->setText(
      QString::fromStdString("Switch to " + asked + " stopped (Esc): " + shown + " is shown."));
  return false;
}

void DrawingWindow::DocumentsChanged() {
  refreshDocumentList();
  refreshTitle();
  refreshSpaceTabs();
  view_->update();
  emit drawingsChanged();
}

void DrawingWindow::ActiveDocumentChanged(cad::Document*) {
  // A pick belongs to the document it was asked on.
  view_->cancelPick();
  DocumentsChanged();
}

void DrawingWindow::ViewChanged(cad::Document& document) {
  if (&document != application_.ActiveDocumentOrNull()) return;
  refreshSpaceTabs();
  view_->requestRepaint();
}

void DrawingWindow::VisibleChanged(bool visible) {
  if (refreshing_) return;
  refreshing_ = true;
  setVisible(visible);
  refreshing_ = false;
}

void DrawingWindow::BringToFrontRequested() { showAndRaise(); }

void DrawingWindow::showAndRaise() { ui::qt::BringToFront(*this); }

void DrawingWindow::reportVisible(bool visible) {
  if (application_.Visible() == visible || refreshing_) return;
  refreshing_ = true;
  application_.SetVisible(visible);
  refreshing_ = false;
}

void DrawingWindow::showEvent(QShowEvent* event) {
  reportVisible(true);
  QMainWindow::showEvent(event);
}

void DrawingWindow::closeEvent(QCloseEvent* event) {
  // Closing only hides the window: the drawings stay open for the commands, except those
  // whose changes the user chose to discard.
  view_->cancelPick();
  event->ignore();
  if (!settleBeforeClosing()) return;
  hide();
  reportVisible(false);
}

std::optional<cad::Point3> DrawingWindow::GetPoint(cad::Document& document, int space,
                                                   const std::optional<cad::Point3>& base,
                                                   const std::string& prompt) {
  // The pick may come in the middle of a command, while input to the windows is held back.
  ui::InteractionScope interaction(ui_);
  document.Activate();
  if (document.ActiveSpace() != space) document.SetActiveSpace(space);
  showAndRaise();
  promptLabel_->setWordWrap(false);
  promptLabel_->setText(QString::fromStdString(prompt));
  typeCoordinatesAction_->setVisible(true);
  const std::optional<cad::Point3> point = view_->pickPoint(base);
  typeCoordinatesAction_->setVisible(false);
  promptLabel_->clear();
  suggestion_.reset();
  ui_.showProgramWindow();
  return point;
}

std::optional<ui::Point> DrawingWindow::pickPoint(const ui::PointRequest& request) {
  cad::Document* document = application_.ActiveDocumentOrNull();
  if (!document) return std::nullopt;
  std::optional<cad::Point3> base;
  if (request.base) base = cad::Point3{request.base->x, request.base->y, request.base->z};
  if (request.suggestion)
    suggestion_ = cad::Point3{request.suggestion->x, request.suggestion->y, request.suggestion->z};
  const std::optional<cad::Point3> point =
      GetPoint(*document, document->ActiveSpace(), base, request.prompt);
  if (!point) return std::nullopt;
  return ui::Point{point->x, point->y, point->z};
}

void DrawingWindow::typeCoordinates() {
  if (!view_->picking()) return;
  const ui::Point start =
      suggestion_ ? ui::Point{suggestion_->x, suggestion_->y, suggestion_->z} : ui::Point{};
  bool accepted = false;
  const QString text =
      QInputDialog::getText(this, QString::fromUtf8(ui::kMessageTitle.data()),
                            promptLabel_->text() + "\n(x, y or x, y, z)", QLineEdit::Normal,
                            QString::fromStdString(ui::FormatPoint(start)), &accepted);
  if (!accepted) return;
  if (const std::optional<ui::Point> point = ui::ParsePoint(text.toStdString()))
    view_->answerPick({point->x, point->y, point->z});
}

bool DrawingWindow::filesAvailable() {
  if (files_.available()) return true;
  ui_.message("Drawings cannot be opened or saved in this build.", ui::MessageButtons::Ok);
  return false;
}

std::unique_ptr<cad::Document> DrawingWindow::load(const std::string& fullPath, bool reloading) {
  LoadedDrawing loaded;
  {
    // A read runs as the long commands do: its progress on the bars, Esc polled while it reads
    // and while the indexes of its first view are built, other input held back.
    const ui::CommandScope command(ui_);
    ui_.acquireKeyboard();
    FileFeedback feedback(ui_, *fileProgress_, reloading ? "Reload drawing" : "Open drawing");
    feedback.BeginProgress();
    const auto told = [&feedback](double share) {
      feedback.ReportFraction(share);
      return !feedback.CancelKeyPressed();
    };
    try {
      loaded = files_.load(fullPath, [&told](double share) { return told(kReadShare * share); });
      if (!loaded.stopped && !loaded.document)
        throw std::runtime_error("the file holds no drawing");
      if (!loaded.stopped)
        loaded.stopped = !BuildShownIndexes(
            *loaded.document, loaded.document->ActiveSpace(),
            [&told](double share) { return told(kReadShare + (1.0 - kReadShare) * share); });
    } catch (const std::exception& error) {
      feedback.Finish(false);
      ui_.message("Cannot open " + fullPath + ": " + error.what(), ui::MessageButtons::Ok);
      return nullptr;
    }
    if (loaded.stopped) {
      reportStoppedLoad(feedback, fullPath, reloading);
      return nullptr;
    }
    feedback.Finish(true);
  }
  loaded.document->SetFullName(fullPath);
  if (!loaded.repairs.empty()) acad::LogText(ui_, loaded.repairs);
  if (!loaded.warnings.empty()) {
    std::string text =
        loaded.document->Name() + " was opened, but the drawing does not keep everything in it:";
    for (const std::string& warning : loaded.warnings) text += "\n" + warning;
    ui_.message(text, ui::MessageButtons::Ok);
  }
  return std::move(loaded.document);
}

void DrawingWindow::reportStoppedLoad(command::Feedback& feedback, const std::string& fullPath,
                                      bool reloading) {
  command::LeaveReady(feedback);
  feedback.LogText("Cancel");
  const std::string fileName = QFileInfo(QString::fromStdString(fullPath)).fileName().toStdString();
  if (reloading) {
    feedback.LogText("Reload stopped (Esc): " + fullPath + " was not read again; " + fileName +
                     " is as it was. Reload again to read the file.");
    promptLabel_->setText(
        QString::fromStdString("Reload stopped (Esc): " + fileName + " is as it was."));
    return;
  }
  feedback.LogText(
      "Open stopped (Esc): " + fullPath +
      " was not opened; the open drawings are as they were. Open it again to read it.");
  promptLabel_->setText(
      QString::fromStdString("Open stopped (Esc): " + fileName + " was not opened."));
}

bool DrawingWindow::newDrawing() {
  application_.Documents().Add();
  return true;
}

bool DrawingWindow::openDrawing() {
  if (!filesAvailable()) return false;
  const cad::Document* active = application_.ActiveDocumentOrNull();
  const std::optional<std::string> path =
      ui_.openFileName({"Open", drawingFilter, active ? active->Path() : std::string()});
  return path && openDrawing(QString::fromStdString(*path));
}

bool DrawingWindow::openDrawing(const QString& fullPath) {
  if (!filesAvailable()) return false;
  const std::string path = QFileInfo(fullPath).absoluteFilePath().toStdString();
  std::unique_ptr<cad::Document> document = load(path, false);
  if (!document) return false;
  application_.Documents().Adopt(std::move(document));
  // A drawing opens showing all of it.
  view_->zoomExtents();
  return true;
}

bool DrawingWindow::saveTo(cad::Document& document, const std::string& fullPath) {
  // A save runs as the long commands do: its progress on the bar, Esc polled while it writes,
  // other input held back.
  const ui::CommandScope command(ui_);
  ui_.acquireKeyboard();
  FileFeedback feedback(ui_, *fileProgress_, "Save drawing");
  feedback.BeginProgress();
  const bool fileExisted = QFileInfo::exists(QString::fromStdString(fullPath));
  bool saved = false;
  try {
    saved = files_.save(document, fullPath, ui::AskBeforeReplacingReadOnly(ui_),
                        [&feedback](double share) {
                          feedback.ReportFraction(share);
                          return !feedback.CancelKeyPressed();
                        });
  } catch (const std::exception& error) {
    feedback.Finish(false);
    ui_.message("Cannot save " + fullPath + ": " + error.what(), ui::MessageButtons::Ok);
    return false;
  }
  if (!saved) {
    reportStoppedSave(feedback, document, fullPath, fileExisted);
    return false;
  }
  feedback.Finish(true);
  document.SetFullName(fullPath);
  DocumentsChanged();
  return true;
}

void DrawingWindow::reportStoppedSave(command::Feedback& feedback, const cad::Document& document,
                                      const std::string& fullPath, bool fileExisted) {
  command::LeaveReady(feedback);
  feedback.LogText("Cancel");
  const std::string kept = fileExisted ? " was left as it was" : " was not written";
  feedback.LogText("Save stopped (Esc): " + fullPath + kept + "; the changes to " +
                   document.Name() + " are not saved. Save again to keep them.");
  // The status line is narrower: the file's name alone.
  const std::string fileName = QFileInfo(QString::fromStdString(fullPath)).fileName().toStdString();
  promptLabel_->setText(QString::fromStdString("Save stopped (Esc): " + fileName + kept +
                                               "; the drawing is not saved."));
}

bool DrawingWindow::saveAs(cad::Document& document) {
  if (!filesAvailable()) return false;
  const std::optional<std::string> chosen =
      ui_.saveFileName({"Save As", drawingFilter, document.FullName()});
  if (!chosen) return false;
  const std::string path = WithDxfSuffix(*chosen);
  if (path != document.FullName() && QFileInfo::exists(QString::fromStdString(path)) &&
      ui_.message(path + " already exists. Replace it?", ui::MessageButtons::YesNo,
                  ui::DefaultButton::Second) != ui::MessageAnswer::Yes)
    return false;
  return saveTo(document, path);
}

bool DrawingWindow::saveDrawing() {
  cad::Document* document = application_.ActiveDocumentOrNull();
  if (!document || !filesAvailable()) return false;
  if (document->Path().empty()) return saveAs(*document);
  return saveTo(*document, document->FullName());
}

bool DrawingWindow::saveDrawingAs() {
  cad::Document* document = application_.ActiveDocumentOrNull();
  return document && saveAs(*document);
}

bool DrawingWindow::reloadDrawing() {
  cad::Document* document = application_.ActiveDocumentOrNull();
  if (!document || !filesAvailable()) return false;
  if (document->Path().empty()) {
    ui_.message(document->Name() + " has not been saved yet.", ui::MessageButtons::Ok);
    return false;
  }
  if (!readyToClose(*document)) return false;
  if (document->Modified() &&
      ui_.message("Discard the changes to " + document->Name() + " and reload it?",
                  ui::MessageButtons::YesNo, ui::DefaultButton::Second) != ui::MessageAnswer::Yes)
    return false;
  std::unique_ptr<cad::Document> reloaded = load(document->FullName(), true);
  if (!reloaded) return false;
  closeShowingProgress(*document);
  application_.Documents().Adopt(std::move(reloaded));
  return true;
}

DrawingWindow::Settled DrawingWindow::askToSave(cad::Document& document) {
  if (!document.Modified()) return Settled::Kept;
  switch (
      ui_.message("Save changes to " + document.Name() + "?", ui::MessageButtons::YesNoCancel)) {
    case ui::MessageAnswer::No: return Settled::Discarded;
    case ui::MessageAnswer::Yes: {
      const bool saved =
          filesAvailable() &&
          (document.Path().empty() ? saveAs(document) : saveTo(document, document.FullName()));
      return saved ? Settled::Kept : Settled::Cancelled;
    }
    default: return Settled::Cancelled;
  }
}

bool DrawingWindow::closeDrawing() {
  cad::Document* document = application_.ActiveDocumentOrNull();
  if (!document || !readyToClose(*document) || !settleChanges(*document)) return false;
  closeShowingProgress(*document);
  return true;
}

void DrawingWindow::closeShowingProgress(cad::Document& document) {
  // Letting go of a large drawing's objects takes a while: the close runs as the long commands
  // do, named in the status panel and the status line, its progress on the bars, other input
  // held back. It has been decided on: Esc does not stop it.
  const ui::CommandScope command(ui_);
  promptLabel_->setText(QString::fromStdString("Closing " + document.Name() + "..."));
  {
    FileFeedback feedback(ui_, *fileProgress_, "Close drawing");
    feedback.BeginProgress();
    feedback.ReportFraction(0.0);
    application_.Documents().Close(document,
                                   [&feedback](double share) { feedback.ReportFraction(share); });
    feedback.Finish(true);
  }
  promptLabel_->clear();
}

bool DrawingWindow::settleBeforeClosing() {
  const std::vector<cad::Document*> open(application_.Documents().begin(),
                                         application_.Documents().end());
  for (cad::Document* document : open) {
    if (!document->Modified()) continue;
    application_.SetActiveDocument(*document);
    // The drawing may close here (its changes discarded): as before any close, the windows
    // that write into it close first, while it is open.
    if (!readyToClose(*document)) return false;
    const Settled settled = askToSave(*document);
    if (settled == Settled::Cancelled) return false;
    if (settled == Settled::Discarded) closeShowingProgress(*document);
  }
  return true;
}

}  // namespace duvra::cadview

namespace duvra::cadview {

bool DrawingWindow::settleAllChanges() {
  const std::vector<cad::Document*> open(application_.Documents().begin(),
                                         application_.Documents().end());
  for (cad::Document* document : open) {
    if (!document->Modified()) continue;
    application_.SetActiveDocument(*document);
    if (!settleChanges(*document)) return false;
  }
  return true;
}

}  // namespace duvra::cadview
