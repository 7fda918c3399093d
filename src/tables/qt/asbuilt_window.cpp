#include "tables/qt/asbuilt_window.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace duvra::tables {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kViewerMaxHeightTwips = 4000;
// A drag of the window's border sends resize after resize: the table is filled once it rests.
constexpr int kRefillDelayMs = 150;

}  // namespace

AsbuiltWindow::AsbuiltWindow(acad::AcadContext context, const model::ProgramFolders& folders,
                             QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setWindowTitle("Form5");
  setObjectName("Form5");
  resize(7755 / kTwipsPerPixel, 4515 / kTwipsPerPixel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  control_ = new GridControl(context, &folders, this);
  control_->SetViewerMaxHeight(kViewerMaxHeightTwips / kTwipsPerPixel);
  layout->addWidget(control_, 1);
  // Stored with the window and never shown.
  txtEdit_ = new QLineEdit(this);
  txtEdit_->setObjectName("txtEdit");
  txtEdit_->hide();

  refill_ = new QTimer(this);
  refill_->setSingleShot(true);
  refill_->setInterval(kRefillDelayMs);
  connect(refill_, &QTimer::timeout, this, [this] { Refill(); });
}

void AsbuiltWindow::fillAsbuiltTable() {
  // What the user typed into the cell under edit is stored before the table is filled again.
  editor().EnterCell();
  editor().LoadAsbuilt();
  filled_ = true;
}

void AsbuiltWindow::Refill() {
  fillAsbuiltTable();
  control_->ResetViewer();
}

void AsbuiltWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!filled_) {
    Refill();
  } else {
    refill_->start();
  }
}

void AsbuiltWindow::closeEvent(QCloseEvent* event) {
  refill_->stop();
  editor().CommitOnClose();
  event->accept();
}

}  // namespace duvra::tables
