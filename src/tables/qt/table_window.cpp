/*
 * Stacks two rows of 22 caption labels above a GridControl in a window of its own. The labels are
 * the only store of the captions: the setters write to them, and the control reads them back
 * through a callback. Closing the window first commits the editor.
 */
#include "tables/qt/table_window.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace duvra::tables {

namespace {

constexpr int kTwipsPerPixel = 15;

}  // namespace

TableWindow::TableWindow(acad::AcadContext context, const model::ProgramFolders& folders,
                         QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setWindowTitle("Form3");
  setObjectName("Form3");
  // 742 by 386 pixels, only as a starting size.
  resize(11130 / kTwipsPerPixel, 5790 / kTwipsPerPixel);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 0, 4, 4);
  layout->setSpacing(2);
  auto* header = new QGridLayout;
  header->setSpacing(2);
  for (int i = 0; i < 22; ++i) {
    auto* label = new QLabel(" ", this);
    label->setObjectName(QString("Label1_%1").arg(i));
    label->setAutoFillBackground(true);
    label->setStyleSheet("background: #c0c0c0;");
    labels_[static_cast<std::size_t>(i)] = label;
    // Top row: 0..9 and 20; lower row: 10..19 and 21.
    const int row = (i < 10 || i == 20) ? 0 : 1;
    // For example, 13 lands in the lower row at column 3, and 21 in the lower row at column 10.
    const int column = i == 20 || i == 21 ? 10 : i % 10;
    header->addWidget(label, row, column);
  }
  layout->addLayout(header);

  control_ = new GridControl(context, &folders, this);
  // Reads the labels at each call, so later changes are included; a caption never set comes back
  // as one space.
  control_->headerCaptions = [this] {
    std::array<std::string, 22> captions;
    for (std::size_t i = 0; i < captions.size(); ++i)
      captions[i] = labels_[i]->text().toStdString();
    return captions;
  };
  layout->addWidget(control_, 1);
}

void TableWindow::SetHeaderCaptions(const std::array<std::string, 22>& captions) {
  for (int i = 0; i < 22; ++i) SetHeaderCaption(i, captions[static_cast<std::size_t>(i)]);
}

// `index` runs from 0 to 21.
void TableWindow::SetHeaderCaption(int index, const std::string& caption) {
  labels_[static_cast<std::size_t>(index)]->setText(QString::fromStdString(caption));
}

void TableWindow::closeEvent(QCloseEvent* event) {
  editor().CommitOnClose();
  event->accept();
}

}  // namespace duvra::tables
