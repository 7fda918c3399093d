#include "ui/qt/qt_service.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QScreen>
#include <QTreeView>
#include <QInputDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QPushButton>

#include <vector>

namespace duvra::ui::qt {

namespace {

// The poll repaints at most this often; Qt coalesces the paints themselves.
constexpr qint64 kPollEventIntervalMs = 30;

// Pixels a window frame's title bar gives its icon and its buttons.
constexpr int kTitleRoom = 160;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The box's buttons in their named order.
std::vector<QMessageBox::StandardButton> StandardButtons(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::Ok: return {QMessageBox::Ok};
    case MessageButtons::OkCancel: return {QMessageBox::Ok, QMessageBox::Cancel};
    case MessageButtons::YesNo: return {QMessageBox::Yes, QMessageBox::No};
    case MessageButtons::YesNoCancel:
      return {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    case MessageButtons::RetryCancel: return {QMessageBox::Retry, QMessageBox::Cancel};
  }
  return {QMessageBox::Ok};
}

// Esc and the close box: Cancel where the box has it, else No, else OK.
QMessageBox::StandardButton EscapeButton(const std::vector<QMessageBox::StandardButton>& buttons) {
  for (QMessageBox::StandardButton wanted : {QMessageBox::Cancel, QMessageBox::No})
    for (QMessageBox::StandardButton button : buttons)
      if (button == wanted) return button;
  return buttons.front();
}

// Wide enough for the detailed file list's name, size, type and date columns beside the places.
constexpr QSize kFileDialogSize(900, 560);

// The file dialog's detailed list shows its size, type and date whole: the dialog starts wide
// enough for them, and each takes its contents' width once the folder is read.
void ShowFileColumnsWhole(QFileDialog& dialog) {
  QSize size = kFileDialogSize.expandedTo(dialog.sizeHint());
  if (const QScreen* screen = dialog.screen())
    size = size.boundedTo(screen->availableGeometry().size());
  dialog.resize(size);
  auto* list = dialog.findChild<QTreeView*>();
  auto* files = dialog.findChild<QFileSystemModel*>();
  if (list == nullptr || files == nullptr) return;
  QObject::connect(files, &QFileSystemModel::directoryLoaded, list, [list] {
    for (int column = 1; column < list->header()->count(); ++column)
      list->resizeColumnToContents(column);
  });
}

// A box as narrow as a short message leaves the window manager no room for the title, which then
// shows cut; the box is made wide enough for its title beside the frame's buttons.
void KeepTitleReadable(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  QFont titleFont = box.font();
  titleFont.setBold(true);
  const int width = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) * 2 + kTitleRoom;
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                grid->rowCount(), 0, 1, grid->columnCount());
}

MessageAnswer ToAnswer(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Retry: return MessageAnswer::Retry;
    default: return MessageAnswer::Ok;
  }
}

}  // namespace

QtService::QtService(QWidget* programWindow) : programWindow_(programWindow) {}

QtService::~QtService() = default;

QWidget* QtService::dialogParent() const {
  // A box comes up over the window the user works in: parented there, it raises no other window
  // over that one (a box of the profile designer leaves the main window behind it).
  if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible())
    return active;
  return programWindow_.data();
}

MessageAnswer QtService::message(std::string_view text, MessageButtons buttons,
                                 DefaultButton defaultButton) {
  InteractionScope interaction(latch_);
  const std::vector<QMessageBox::StandardButton> standard = StandardButtons(buttons);
  QMessageBox box(QMessageBox::NoIcon, FromUtf8(kMessageTitle), FromUtf8(text),
                  QMessageBox::NoButton, dialogParent());
  for (QMessageBox::StandardButton button : standard) box.addButton(button);
  const size_t defaultIndex = static_cast<size_t>(defaultButton);
  box.setDefaultButton(standard[defaultIndex < standard.size() ? defaultIndex : 0]);
  box.setEscapeButton(EscapeButton(standard));
  KeepTitleReadable(box);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  return ToAnswer(clicked ? box.standardButton(clicked) : EscapeButton(standard));
}

std::optional<std::string> QtService::inputText(std::string_view prompt,
                                                std::string_view initialText) {
  InteractionScope interaction(latch_);
  bool accepted = false;
  const QString text =
      QInputDialog::getText(dialogParent(), FromUtf8(kMessageTitle), FromUtf8(prompt),
                            QLineEdit::Normal, FromUtf8(initialText), &accepted);
  if (!accepted) return std::nullopt;
  return text.toStdString();
}

std::optional<std::string> QtService::openFileName(const FileRequest& request) {
  InteractionScope interaction(latch_);
  QFileDialog dialog(dialogParent(), FromUtf8(request.title), FromUtf8(request.initialName),
                     FromUtf8(QtFileFilter(request.filter)));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  ShowFileColumnsWhole(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString name = dialog.selectedFiles().constFirst();
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

std::optional<std::string> QtService::saveFileName(const FileRequest& request) {
  InteractionScope interaction(latch_);
  QFileDialog dialog(dialogParent(), FromUtf8(request.title), FromUtf8(request.initialName),
                     FromUtf8(QtFileFilter(request.filter)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The commands ask " Overwrite ?" themselves where they should.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  // A name typed without an extension gets the filter's ("DXF-To" is saved as DXF-To.dxf).
  dialog.setDefaultSuffix(FromUtf8(DefaultSuffix(request.filter)));
  ShowFileColumnsWhole(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString name = dialog.selectedFiles().constFirst();
  if (name.isEmpty()) return std::nullopt;
  return name.toStdString();
}

std::optional<Point> QtService::getPoint(const PointRequest& request) {
  InteractionScope interaction(latch_);
  std::optional<Point> point;
  if (picker_) {
    picker_->showAndRaise();
    point = picker_->pickPoint(request);
  } else {
    point = typedPoint(request);
  }
  showProgramWindow();
  return point;
}

std::optional<Point> QtService::typedPoint(const PointRequest& request) {
  InteractionScope interaction(latch_);
  QString text = request.suggestion ? FromUtf8(FormatPoint(*request.suggestion)) : QString();
  while (true) {
    bool accepted = false;
    text = QInputDialog::getText(dialogParent(), FromUtf8(kMessageTitle),
                                 FromUtf8(request.prompt) + "\n(x, y or x, y, z)",
                                 QLineEdit::Normal, text, &accepted);
    if (!accepted) return std::nullopt;
    if (std::optional<Point> point = ParsePoint(text.toStdString())) return point;
  }
}

void QtService::showDrawingWindow() {
  if (picker_) picker_->showAndRaise();
}

void QtService::showProgramWindow() {
  if (!programWindow_) return;
  programWindow_->show();
  programWindow_->raise();
  programWindow_->activateWindow();
}

void QtService::acquireKeyboard() {
  latch_.clear();
  sinceEvents_.invalidate();
}

void QtService::processEventsNow() {
  if (!sinceEvents_.isValid() || sinceEvents_.elapsed() >= kPollEventIntervalMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    sinceEvents_.start();
  }
}

bool QtService::cancelKeyPressed() {
  processEventsNow();
  return latch_.latched();
}

void QtService::repaintWindows() {
  // Outside a command nothing holds input back: a click could start another command inside
  // the running code.
  if (latch_.commandRunning()) processEventsNow();
}

}  // namespace duvra::ui::qt
