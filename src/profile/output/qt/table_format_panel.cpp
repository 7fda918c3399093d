/*
 * Lays out the widgets that edit one row of the table format and keeps them in step with the
 * TableFormatEditor the panel owns. A user action calls the editor, whose `changed` callback runs
 * After; After copies the editor's state back into the widgets through Show and then runs the
 * panel's own `changed`. While Show writes the widgets, syncing_ is set, so that the signals and
 * focus events this raises are not taken for user edits. The format itself is held by the editor
 * and the session, not by the widgets.
 */
#include "profile/output/qt/table_format_panel.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "support/geometry.h"

namespace duvra::profile::output {

namespace {

// The packed value is read with red in the lowest byte, then green, then blue: 0x0000FF gives pure
// red.
QColor ScreenColour(int index) {
  const std::uint32_t rgb = support::AciToRgb(index);
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF));
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ColourPreview::ColourPreview(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setFixedSize(36, 22);
}

void ColourPreview::SetColours(int fill, int mark) {
  // Show passes the colours after each change, so equal ones return early and cause no repaint.
  if (fill == fill_ && mark == mark_) return;
  fill_ = fill;
  mark_ = mark;
  update();
}

void ColourPreview::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(contentsRect(), ScreenColour(fill_));
  if (mark_ >= 0) {
    // The select box: a small frame in the middle of the preview.
    painter.setPen(QPen(ScreenColour(mark_), 2));
    painter.setBrush(Qt::NoBrush);
    const QRect area = contentsRect();
    // The margins are whole quarters of the area: 34 by 20 pixels gives margins of 8 and 5 and a
    // mark of 18 by 10.
    painter.drawRect(
        area.adjusted(area.width() / 4, area.height() / 4, -area.width() / 4, -area.height() / 4));
  }
  // The base class draws the box frame, which lies outside contentsRect and so is not covered by
  // the fill.
  QFrame::paintEvent(event);
}

void ColourPreview::mousePressEvent(QMouseEvent* event) {
  // Calling an empty std::function throws, so a preview without a handler passes over the click.
  if (pressed) pressed(event->button());
  QFrame::mousePressEvent(event);
}

TableFormatPanel::TableFormatPanel(session::Session& session, designer::Designer& designer,
                                   ui::Service& ui, command::Feedback& feedback,
                                   model::ProgramFolders folders, QWidget* parent)
    : QFrame(parent), editor_(session, designer, ui, feedback, std::move(folders)) {
  setObjectName("tableFormat");
  setFrameShape(QFrame::Box);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 4, 4, 4);

  list_ = new QListWidget;
  for (const std::string& entry : editor_.RowList()) list_->addItem(Q(entry));
  // The height of eight rows is measured on the first entry, so the list must be filled before
  // this line.
  list_->setMinimumHeight(list_->sizeHintForRow(0) * 8 + 4);
  column->addWidget(list_);

  column->addLayout(BuildBoxes());
  auto* options = new QHBoxLayout;
  // Radio buttons with the same parent exclude each other, so ticking one of these clears the
  // other.
  visible_ = new QRadioButton("Visiable");
  hidden_ = new QRadioButton("Unvisiable");
  options->addWidget(visible_);
  options->addWidget(hidden_);
  column->addLayout(options);
  column->addLayout(BuildButtons());
  column->addStretch(1);

  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // This signal also fires when Show sets the row, hence the test of syncing_; row is -1 when
    // the list has no current entry.
    if (syncing_ || row < 0) return;
    editor_.Select(row);
  });
  // `clicked` is not sent by setChecked, so these three handlers need no test of syncing_.
  connect(middle_, &QCheckBox::clicked, this, [this](bool on) { editor_.SetMiddle(on); });
  connect(visible_, &QRadioButton::clicked, this, [this] { editor_.SetVisible(true); });
  connect(hidden_, &QRadioButton::clicked, this, [this] { editor_.SetVisible(false); });
  rowPreview_->pressed = [this](Qt::MouseButton button) {
    if (button == Qt::LeftButton) editor_.PickViewBox();
  };
  viewBoxPreview_->pressed = [this](Qt::MouseButton button) {
    if (button == Qt::LeftButton || button == Qt::RightButton) editor_.PickViewBox();
  };
  // Set only now, because After runs Show, which uses every widget made above. The call to Show
  // below then gives the widgets their first state.
  editor_.changed = [this] { After(); };
  Show();
}

// The row's boxes with their labels and the two colour previews, then "Alignment:" and "Middle".
QGridLayout* TableFormatPanel::BuildBoxes() {
  auto* grid = new QGridLayout;
  rowPreview_ = new ColourPreview;
  viewBoxPreview_ = new ColourPreview;
  // Box 1 ("Color :") first, then "Select Box Color" beside the view-box preview, then the rest.
  const int order[TableFormatEditor::kBoxCount] = {1, 0, 2, 3, 4, 5, 6, 7, 8};
  for (int line = 0; line < TableFormatEditor::kBoxCount; ++line) {
    const int i = order[line];
    auto* label = new QLabel(TableFormatEditor::kBoxLabels[static_cast<std::size_t>(i)]);
    auto* box = new QLineEdit;
    box->setObjectName(QString("Text1_%1").arg(i));
    box->setMinimumWidth(70);
    labels_[static_cast<std::size_t>(i)] = label;
    boxes_[static_cast<std::size_t>(i)] = box;
    grid->addWidget(label, line, 0);
    grid->addWidget(box, line, 1);
    if (i == 1) grid->addWidget(rowPreview_, line, 2);
    if (i == 0) grid->addWidget(viewBoxPreview_, line, 2);
    // The filter lets the panel see the box lose the focus, which applies its text.
    box->installEventFilter(this);
    connect(box, &QLineEdit::textEdited, this, [this, i](const QString& text) {
      if (syncing_) return;
      editor_.SetBoxText(i, text.toStdString());
      // SetBoxText does not run the editor's `changed`, so the window is brought up to date from
      // here.
      After();
    });
    connect(box, &QLineEdit::returnPressed, this, [this] {
      if (!syncing_) editor_.Apply();
    });
  }
  // The label column is as wide as its longest caption, so that the panel keeps its width
  // whichever row is shown.
  int labelWidth = 0;
  for (QLabel* label : labels_) {
    labelWidth = std::max(labelWidth, label->fontMetrics().horizontalAdvance(label->text()));
  }
  grid->setColumnMinimumWidth(0, labelWidth + 4);
  alignmentLabel_ = new QLabel("Alignment:");
  middle_ = new QCheckBox("Middle");
  grid->addWidget(alignmentLabel_, TableFormatEditor::kBoxCount, 0);
  grid->addWidget(middle_, TableFormatEditor::kBoxCount, 1);
  return grid;
}

// The editor's buttons, two a row, each running its command of the editor.
QGridLayout* TableFormatPanel::BuildButtons() {
  struct Command {
    const char* caption;
    void (TableFormatEditor::*action)();
  };
  static constexpr Command kCommands[] = {
      {"Apply", &TableFormatEditor::Apply},       {"Load", &TableFormatEditor::Load},
      {"Save", &TableFormatEditor::Save},         {"Set Defult", &TableFormatEditor::SetDefault},
      {"Close", &TableFormatEditor::Close},       {"Set Block", &TableFormatEditor::SetBlock},
      {"Del Block", &TableFormatEditor::DelBlock}};
  auto* buttons = new QGridLayout;
  int place = 0;
  for (const Command& command : kCommands) {
    auto* button = new QPushButton(command.caption);
    buttons_.push_back(button);
    // Two buttons a row: the seventh, at place 6, lands in row 3, column 0.
    buttons->addWidget(button, place / 2, place % 2);
    ++place;
    // The member pointer is copied into the handler, which outlives the loop variable `command`.
    connect(button, &QPushButton::clicked, this,
            [this, action = command.action] { (editor_.*action)(); });
  }
  return buttons;
}

// Finds a button by its exact caption, as spelled in kCommands; null when there is none.
QPushButton* TableFormatPanel::button(const QString& caption) const {
  for (QPushButton* b : buttons_) {
    if (b->text() == caption) return b;
  }
  return nullptr;
}

void TableFormatPanel::After() {
  Show();
  if (changed) changed();
}

void TableFormatPanel::Show() {
  // Setting the widgets can lead back here through their signals; the inner call returns and the
  // outer one finishes the update.
  if (syncing_) return;
  syncing_ = true;
  // Hiding the panel can take the focus from an edit box; syncing_ keeps eventFilter from applying
  // the box then.
  setVisible(editor_.Shown());
  if (list_->currentRow() != editor_.Selected()) list_->setCurrentRow(editor_.Selected());
  for (int i = 0; i < TableFormatEditor::kBoxCount; ++i) {
    QLineEdit* box = boxes_[static_cast<std::size_t>(i)];
    const QString text = Q(editor_.BoxText(i));
    // setText moves the cursor to the end, so an equal text is left alone; otherwise typing in the
    // middle of a box would make the cursor jump.
    if (box->text() != text) box->setText(text);
    const TableFormatEditor::Control& control = editor_.Box(i);
    box->setVisible(control.shown);
    box->setEnabled(control.enabled);
    labels_[static_cast<std::size_t>(i)]->setVisible(control.shown);
  }
  middle_->setChecked(editor_.Middle());
  middle_->setVisible(editor_.MiddleControl().shown);
  middle_->setEnabled(editor_.MiddleControl().enabled);
  alignmentLabel_->setVisible(editor_.MiddleControl().shown);
  visible_->setChecked(editor_.Visible());
  // The ticked button of an exclusive pair cannot be cleared directly. For a hidden row it is this
  // line, by ticking the other button, that clears the first.
  hidden_->setChecked(!editor_.Visible());
  rowPreview_->SetColours(editor_.RowColour(), -1);
  viewBoxPreview_->setVisible(editor_.ViewBoxPreviewShown());
  viewBoxPreview_->SetColours(editor_.ViewBoxColour(), editor_.SelectBoxColour());
  syncing_ = false;
}

bool TableFormatPanel::eventFilter(QObject* watched, QEvent* event) {
  // Leaving an edit box applies it (not when another window takes the focus).
  if (event->type() == QEvent::FocusOut && !syncing_) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    auto* box = qobject_cast<QLineEdit*>(watched);
    // A click on another list entry moves the focus before the list changes its row, so Apply
    // still stores into the row that was being edited.
    if (box != nullptr && editor_.Shown() && box->isVisible() &&
        reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
      editor_.Apply();
    }
  }
  // The event is passed on, so the edit box still handles its own loss of focus.
  return QFrame::eventFilter(watched, event);
}

}  // namespace duvra::profile::output
