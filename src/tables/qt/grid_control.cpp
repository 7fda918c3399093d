/*
 * Puts the table editor into a Qt widget: a button bar, a table view with an edit box floating
 * over the current cell, a function frame and the profile viewer. The editor and its grid hold the
 * state; the widgets pass user actions to them and are refreshed through callbacks set in
 * ConnectEditor. GridTableModel shifts between grid cells, which count the fixed header rows and
 * column, and view cells, which do not. Selection runs both ways between view and grid, and the
 * syncing_ flag keeps a change made by the program from coming back as a user action. The edit
 * box's text is likewise held twice, here and in the editor, and is copied across around each
 * action.
 */
#include "tables/qt/grid_control.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include "excel/print_table.h"

namespace duvra::tables {

namespace {

// Sizes given in twips, 1440 to the inch, are divided by this for 96 pixels to the inch; a 1200
// twip column is 80 pixels wide.
constexpr int kTwipsPerPixel = 15;
constexpr int kColumnWidth = 1200 / kTwipsPerPixel;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Red sits in the lowest byte and blue in the third, the reverse of Qt's own QRgb order, so the
// value cannot be passed to QColor directly.
QColor Rgb(std::uint32_t rgb) {
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF));
}

// A frame over the grid that the user moves by dragging its own surface (its lists and buttons
// keep their clicks), kept inside its parent: it can always be moved off the cells it covers.
class FrameDrag final : public QObject {
 public:
  // The frame becomes this object's parent and deletes it, so the creator need not keep a pointer.
  explicit FrameDrag(QWidget& frame) : QObject(&frame), frame_(frame) {
    frame.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        // The point of the frame that was grabbed, in the frame's own coordinates; it stays under
        // the mouse for the whole drag.
        grab_ = mouse->position().toPoint();
        dragging_ = true;
        return true;
      }
      case QEvent::MouseMove: {
        if (!dragging_) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The frame moves under the mouse, so the position is taken to the parent's coordinates
        // first. With the frame at (100, 80), grabbed at (10, 5), a mouse at (15, 5) in the frame
        // is (115, 85) in the parent and puts the frame at (105, 80).
        MoveTo(frame_.mapToParent(mouse->position().toPoint()) - grab_);
        return true;
      }
      case QEvent::MouseButtonRelease:
        if (!dragging_) return false;
        dragging_ = false;
        return true;
      default: return false;
    }
  }

 private:
  void MoveTo(QPoint at) {
    const QWidget* parent = frame_.parentWidget();
    if (parent != nullptr) {
      // The inner max keeps the upper bound at 0 or more when the frame is wider than its parent;
      // std::clamp is undefined for an upper bound below the lower one.
      at.setX(std::clamp(at.x(), 0, std::max(0, parent->width() - frame_.width())));
      at.setY(std::clamp(at.y(), 0, std::max(0, parent->height() - frame_.height())));
    }
    frame_.move(at);
  }

  QWidget& frame_;
  QPoint grab_;
  bool dragging_ = false;
};

// Model rows and columns are the grid's data rows (from 2) and value columns (from 1).
constexpr int kRowOffset = Grid::kFixedRows;
constexpr int kColOffset = Grid::kFixedCols;

}  // namespace

// --- GridTableModel ------------------------------------------------------------------------------

GridTableModel::GridTableModel(Grid& grid, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid) {}

int GridTableModel::rowCount(const QModelIndex& parent) const {
  // Qt asks this for cells as parents too; a table's cells have no children, so the answer there
  // is 0. A grid with no more than its fixed rows also counts as empty.
  return parent.isValid() ? 0 : std::max(0, grid_.Rows() - kRowOffset);
}

int GridTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : std::max(0, grid_.Cols() - kColOffset);
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
  // For other roles an empty value lets the view use its own defaults.
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return Q(grid_.Text(index.row() + kRowOffset, index.column() + kColOffset));
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    const int col = section + kColOffset;
    // The two fixed rows of the grid become one header of two lines. They are trimmed because the
    // cell texts may be padded.
    return Q(grid_.Text(0, col)).trimmed() + "\n" + Q(grid_.Text(1, col)).trimmed();
  }
  return Q(grid_.Text(section + kRowOffset, 0));
}

// The grid has already changed when this runs, so nothing happens between the two calls. A reset
// makes the view drop its current cell and selection, which SyncSelectionToView sets again.
void GridTableModel::Reset() {
  beginResetModel();
  endResetModel();
}

// Takes grid coordinates. Fixed cells are shown by the headers and need the header signal; a data
// cell such as (5, 3) is reported as model cell (3, 2).
void GridTableModel::CellChanged(std::int32_t row, std::int32_t col) {
  if (row < kRowOffset) {
    emit headerDataChanged(Qt::Horizontal, col - kColOffset, col - kColOffset);
    return;
  }
  if (col < kColOffset) {
    emit headerDataChanged(Qt::Vertical, row - kRowOffset, row - kRowOffset);
    return;
  }
  const QModelIndex at = index(row - kRowOffset, col - kColOffset);
  emit dataChanged(at, at, {Qt::DisplayRole});
}

// --- ViewerPicture --------------------------------------------------------------------------

ViewerPicture::ViewerPicture(ProfileViewer& viewer, QWidget* parent)
    : QWidget(parent), viewer_(viewer) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  // The viewer keeps this plain pointer until the GridControl destructor takes it back.
  viewer_.SetSurface(this);
}

void ViewerPicture::Clear() {
  items_.clear();
  update();
}

void ViewerPicture::Line(double x1, double y1, double x2, double y2, std::uint32_t rgb) {
  // Kept in picture units, not pixels, so that a repaint after a resize fits the new size. The
  // list grows until Clear.
  items_.push_back(Item{false, x1, y1, x2, y2, {}, 0, 0, rgb});
  update();
}

void ViewerPicture::Text(double x, double y, const std::string& text, double degrees,
                         int pixelHeight, std::uint32_t rgb) {
  items_.push_back(Item{true, x, y, 0, 0, text, degrees, pixelHeight, rgb});
  update();
}

QPointF ViewerPicture::Map(double x, double y) const {
  // The two axes scale separately: in a picture 180 pixels wide showing 90 units, x = 45 falls on
  // pixel 90.
  return {x * width() / viewer_.ScaleWidth(), y * height() / viewer_.ScaleHeight()};
}

QPointF ViewerPicture::Unmap(const QPointF& pixel) const {
  // The inverse of Map; a picture without width or height counts as one pixel to avoid a division
  // by zero.
  return {pixel.x() * viewer_.ScaleWidth() / std::max(1, width()),
          pixel.y() * viewer_.ScaleHeight() / std::max(1, height())};
}

void ViewerPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  // Replays the kept items in the order they were drawn, so the host is not asked to draw again
  // when the window is uncovered or resized.
  for (const Item& item : items_) {
    painter.setPen(QPen(Rgb(item.rgb), 1));
    if (!item.text) {
      painter.drawLine(Map(item.x1, item.y1), Map(item.x2, item.y2));
      continue;
    }
    QFont font("DejaVu Sans");
    // Qt refuses a pixel size of 0 or less, which a small text at a large scale could round to.
    font.setPixelSize(std::max(1, item.pixelHeight));
    painter.setFont(font);
    painter.save();
    painter.translate(Map(item.x1, item.y1));
    // The angles run counter-clockwise, while QPainter turns clockwise for positive angles.
    painter.rotate(-item.degrees);
    // The start point lies at the top of the text's cell.
    painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), Q(item.caption));
    painter.restore();
  }
}

void ViewerPicture::mousePressEvent(QMouseEvent* event) {
  const QPointF at = Unmap(event->position());
  viewer_.MouseDown(at.x(), at.y());
}

void ViewerPicture::mouseReleaseEvent(QMouseEvent* event) {
  const QPointF at = Unmap(event->position());
  // The pan is moved before the click is raised, so a host that draws again on the click already
  // uses the new position.
  viewer_.MouseUp(at.x(), at.y());
  viewer_.Click();
}

// --- GridControl -----------------------------------------------------------------------------

GridControl::GridControl(acad::AcadContext context, const model::ProgramFolders* folders,
                         QWidget* parent)
    : QWidget(parent), context_(std::make_unique<acad::AcadContext>(context)),
      editor_(std::make_unique<GridEditor>(*context_, folders)) {
  // The order of the steps below matters: the edit box needs the view's viewport, the Connect
  // functions need the widgets and models they join, and UpdateControls touches all of them and so
  // comes last. The editor works on the heap copy of the context made above, not on the caller's
  // argument.
  QWidget* control = this;
  setObjectName("FLEX11");
  auto* controlLayout = new QVBoxLayout(control);
  controlLayout->setContentsMargins(0, 0, 0, 0);
  controlLayout->setSpacing(0);
  auto* bar = new QWidget(control);
  BuildButtons(bar);
  controlLayout->addWidget(bar);

  auto* body = new QHBoxLayout;
  body->setSpacing(4);
  BuildView();
  body->addWidget(view_, 3);
  BuildViewer();
  // The viewer stands at the top of its quarter, no taller than its greatest height.
  auto* viewerColumn = new QVBoxLayout;
  viewerColumn->addWidget(viewerPane_, 1);
  viewerColumn->addStretch(0);
  body->addLayout(viewerColumn, 1);
  controlLayout->addLayout(body, 1);

  // A child of the viewport, so that a cell's visualRect can serve as its geometry without
  // conversion.
  box_ = new QLineEdit(view_->viewport());
  box_->setObjectName("txtEdit");
  box_->hide();
  box_->installEventFilter(this);
  // Rows are as high as the box wants to be, so the box covers its cell without cutting the text.
  view_->verticalHeader()->setDefaultSectionSize(box_->sizeHint().height());

  BuildMenu();
  BuildFunctionFrame();
  ConnectEditor();
  ConnectView();
  editor_->Viewer().Resize(true);
  // The bar is already connected here, but the viewer has this very zoom and ignores the call.
  zoomBar_->setValue(editor_->Viewer().Zoom());
  UpdateControls();
}

// The grid's view, which shows the editor's grid through its table model.
void GridControl::BuildView() {
  view_ = new QTableView(this);
  view_->setObjectName("MSFlexGrid1");
  view_->setToolTip("click for Input");
  model_ = new GridTableModel(editor_->Table(), view_);
  view_->setModel(model_);
  // The view's own editors stay off; cells are edited through box_ alone, so that each change
  // passes through the editor.
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The grid holds a single rectangular range, so the view must not offer a selection in several
  // pieces.
  view_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  view_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  view_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  view_->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
}

// The profile viewer: its zoom bar, its picture and the picture's pan bars; hidden until the
// as-built table shows.
void GridControl::BuildViewer() {
  viewerPane_ = new QWidget(this);
  viewerPane_->setObjectName("view1");
  auto* viewerLayout = new QVBoxLayout(viewerPane_);
  viewerLayout->setContentsMargins(0, 0, 0, 0);
  auto* zoomRow = new QHBoxLayout;
  zoomRow->addWidget(new QLabel("Zoom :", viewerPane_));
  zoomBar_ = new QScrollBar(Qt::Horizontal, viewerPane_);
  zoomBar_->setRange(0, 100);
  zoomBar_->setSingleStep(1);
  zoomBar_->setPageStep(1);
  zoomRow->addWidget(zoomBar_);
  viewerLayout->addLayout(zoomRow);
  picture_ = new ViewerPicture(editor_->Viewer(), viewerPane_);
  // The picture with its pan bars: right of it the vertical, below it the horizontal.
  auto* panGrid = new QGridLayout;
  panGrid->setSpacing(0);
  panGrid->addWidget(picture_, 0, 0);
  verticalPan_ = new QScrollBar(Qt::Vertical, viewerPane_);
  QScrollBar* verticalPan = verticalPan_;
  verticalPan->setObjectName("VScroll1");
  verticalPan->setRange(0, 1000);
  verticalPan->setSingleStep(10);
  verticalPan->setPageStep(100);
  panGrid->addWidget(verticalPan, 0, 1);
  horizontalPan_ = new QScrollBar(Qt::Horizontal, viewerPane_);
  QScrollBar* horizontalPan = horizontalPan_;
  horizontalPan->setObjectName("HScroll2");
  horizontalPan->setRange(0, 32000);
  horizontalPan->setSingleStep(10);
  horizontalPan->setPageStep(100);
  panGrid->addWidget(horizontalPan, 1, 0);
  viewerLayout->addLayout(panGrid, 1);
  // The bar's value is itself the pan position, not a step added to it.
  connect(verticalPan, &QScrollBar::valueChanged, this,
          [this](int value) { editor_->Viewer().SetVerticalBar(value); });
  connect(horizontalPan, &QScrollBar::valueChanged, this,
          [this](int value) { editor_->Viewer().SetHorizontalBar(value); });
  viewerPane_->hide();
  // A default of 400 pixels, which the owning window may replace through SetViewerMaxHeight.
  SetViewerMaxHeight(6000 / kTwipsPerPixel);
}

// What the editor asks of the window.
void GridControl::ConnectEditor() {
  Grid& grid = editor_->Table();
  // These callbacks capture this control, so each one set here has to be cleared in the
  // destructor.
  grid.onReset = [this] { model_->Reset(); };
  grid.onCellChanged = [this](std::int32_t r, std::int32_t c) { model_->CellChanged(r, c); };
  editor_->onPlaceEditBox = [this] { PlaceEditBox(); };
  editor_->onHideEditBox = [this] {
    // Hiding the focused box would hand the focus on as a Tab does, and the view would take
    // that Tab as a move of its current cell: the view takes the focus first.
    if (box_->hasFocus()) view_->setFocus(Qt::OtherFocusReason);
    box_->hide();
  };
  editor_->onControlsChanged = [this] { UpdateControls(); };
  editor_->isCellVisible = [this](std::int32_t row, std::int32_t col) {
    // Fixed cells stand in the headers, which have no model index to look up, and count as
    // visible.
    if (row < kRowOffset || col < kColOffset) return true;
    const QRect cell = view_->visualRect(model_->index(row - kRowOffset, col - kColOffset));
    // A cell that is partly scrolled out counts as not visible.
    return cell.isValid() && view_->viewport()->rect().contains(cell);
  };
}

// The user's actions in the view, the edit box and the zoom bar, passed on to the editor.
void GridControl::ConnectView() {
  // The selection model is the one setModel created in BuildView; setting another model later
  // would leave these connections on the old one.
  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { CurrentChanged(current); });
  connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SelectionChanged(); });
  connect(view_, &QTableView::clicked, this, [this] {
    if (!syncing_) editor_->Click();
  });
  connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { Scrolled(); });
  connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Scrolled(); });
  connect(view_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { PopUpMenu(view_->viewport()->mapToGlobal(at)); });
  // textEdited fires for typing but not for setText, so text the program puts in the box is not
  // sent back to the editor.
  connect(box_, &QLineEdit::textEdited, this,
          [this](const QString& text) { editor_->Box().text = text.toStdString(); });
  connect(zoomBar_, &QScrollBar::valueChanged, this,
          [this](int value) { editor_->Viewer().SetZoom(value); });
}

// Cuts the editor off from the widgets before either is destroyed. The members go first and the
// child widgets later, in QWidget's destructor, so no callback may still lead here in between.
GridControl::~GridControl() {
  Grid& grid = editor_->Table();
  grid.onReset = nullptr;
  grid.onCellChanged = nullptr;
  editor_->onPlaceEditBox = nullptr;
  editor_->onHideEditBox = nullptr;
  editor_->onControlsChanged = nullptr;
  editor_->isCellVisible = nullptr;
  editor_->Viewer().SetSurface(nullptr);
}

void GridControl::BuildButtons(QWidget* bar) {
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(1);
  struct Spec {
    GridButton id;
    const char* caption;
    const char* name;
    const char* tip;
  };
  // The rows give the order on the bar, while buttons_ is indexed by the id. UpdateControls walks
  // all ids, so every GridButton value needs a row here.
  const Spec specs[] = {
      {GridButton::Edit, "EDIT", "Command4", nullptr},
      {GridButton::SetExcel, "Set EXCEL", "Command1", nullptr},
      {GridButton::Info, "Info", "Command2", nullptr},
      {GridButton::MainTable, "<", "Command13", "Main Table"},
      {GridButton::T1, "T1", "Command3", nullptr},
      {GridButton::T2, "T2", "Command12", nullptr},
      {GridButton::T3, "T3", "Command6", nullptr},
      {GridButton::T4, "T4", "Command9", nullptr},
      {GridButton::T5, "T5", "Command11", nullptr},
      {GridButton::Custom, ">", "Command15", "Custom Table"},
      {GridButton::Configure, "--", "Command14", nullptr},
      {GridButton::Find, "Find", "Command10", nullptr},
      {GridButton::Next, "Next", "Command5", nullptr},
      {GridButton::Asbuilt, "Asbuilt", "Command16", nullptr},
  };
  for (const Spec& spec : specs) {
    auto* button = new QPushButton(spec.caption, bar);
    button->setObjectName(spec.name);
    if (spec.tip != nullptr) button->setToolTip(spec.tip);
    // Captions of one or two characters, such as "T1" or "<", get the narrow button.
    const int width = QString(spec.caption).size() <= 2 ? 28 : 64;
    button->setFixedWidth(width);
    buttons_[static_cast<std::size_t>(spec.id)] = button;
    row->addWidget(button);
    // The search box stands directly after its button, so it is made while the row is being
    // filled.
    if (spec.id == GridButton::Find) {
      search_ = new QLineEdit(" ", bar);
      search_->setObjectName("Text1");
      search_->setFixedWidth(735 / kTwipsPerPixel);
      row->addWidget(search_);
    }
  }
  row->addStretch(1);
  connect(&button(GridButton::Edit), &QPushButton::clicked, this, [this] {
    PopUpMenu(view_->mapToGlobal(QPoint(500 / kTwipsPerPixel, 400 / kTwipsPerPixel)));
  });
  connect(&button(GridButton::MainTable), &QPushButton::clicked, this,
          [this] { editor_->LoadOutputTable(); });
  for (GridButton table : {GridButton::T1, GridButton::T2, GridButton::T3, GridButton::T4,
                           GridButton::T5, GridButton::Custom}) {
    connect(&button(table), &QPushButton::clicked, this,
            [this, table] { editor_->LoadReportTable(table); });
  }
  connect(&button(GridButton::Configure), &QPushButton::clicked, this, [this] {
    if (onConfigure) onConfigure();
  });
  connect(&button(GridButton::Find), &QPushButton::clicked, this, [this] {
    // The view follows only when the editor reports a hit; otherwise the current cell and scroll
    // position stay.
    if (editor_->Find(search_->text().toStdString())) ShowCurrentCell();
  });
  connect(&button(GridButton::Next), &QPushButton::clicked, this, [this] {
    if (editor_->Next(search_->text().toStdString())) ShowCurrentCell();
  });
  connect(&button(GridButton::Info), &QPushButton::clicked, this, [this] { editor_->Info(); });
  connect(&button(GridButton::Asbuilt), &QPushButton::clicked, this,
          [this] { editor_->LoadAsbuilt(); });
  // The grid as it stands, under the header captions, into a new workbook.
  connect(&button(GridButton::SetExcel), &QPushButton::clicked, this, [this] {
    const Grid& grid = editor_->Table();
    excel::PrintedTable table;
    table.rowCount = grid.Rows();
    table.columnCount = grid.Cols();
    // Reads the live grid by reference, fixed rows and columns included, so the grid must outlive
    // the table and not change while it is printed.
    table.cell = [&grid](int row, int column) { return grid.Text(row, column); };
    if (headerCaptions) table.labels = headerCaptions();
    excel::PrintTableToWorkbook(context_->ui, context_->feedback, context_->criteria, table);
  });
}

void GridControl::BuildMenu() {
  menu_ = new QMenu("Edit", this);
  menu_->setObjectName("editMenu");
  // Stores each action under its entry as well as adding it to the menu. UpdateControls reads the
  // array for every MenuEntry, so an entry without an action would be a null pointer there.
  auto add = [this](MenuEntry entry, const char* caption, auto handler) {
    QAction* action = menu_->addAction(caption);
    actions_[static_cast<std::size_t>(entry)] = action;
    connect(action, &QAction::triggered, this, handler);
  };
  add(MenuEntry::Undo, "Undo", [this] { editor_->UndoLastAction(); });
  menu_->addSeparator();
  add(MenuEntry::Cut, "Cut", [this] {
    QApplication::clipboard()->setText(Q(editor_->Cut()));
    // The editor may have changed its box text, and the visible box does not learn of it by
    // itself; the other editing entries copy it back for the same reason.
    box_->setText(Q(editor_->Box().text));
  });
  add(MenuEntry::Copy, "Copy", [this] { QApplication::clipboard()->setText(Q(editor_->Copy())); });
  add(MenuEntry::Paste, "Paste", [this] {
    editor_->Paste(QApplication::clipboard()->text().toStdString());
    box_->setText(Q(editor_->Box().text));
  });
  add(MenuEntry::Delete, "Delete", [this] {
    editor_->Delete();
    box_->setText(Q(editor_->Box().text));
  });
  add(MenuEntry::Function, "Function", [this] { editor_->OpenFunctionFrame(); });
  menu_->addSeparator();
  add(MenuEntry::InsertRow, "InsertRow", [this] {
    editor_->InsertRow();
    box_->setText(Q(editor_->Box().text));
  });
  add(MenuEntry::RemoveRow, "RemoveRow", [this] {
    editor_->RemoveRow();
    box_->setText(Q(editor_->Box().text));
  });
}

void GridControl::BuildFunctionFrame() {
  frame_ = new QGroupBox("Function", view_);
  frame_->setObjectName("Frame2");
  frame_->setAutoFillBackground(true);
  // Owned by the frame, as its constructor sets the parent.
  new FrameDrag(*frame_);
  frame_->setGeometry(1560 / kTwipsPerPixel, 1200 / kTwipsPerPixel - 24, 4215 / kTwipsPerPixel,
                      1695 / kTwipsPerPixel);
  auto* grid = new QGridLayout(frame_);
  targetCombo_ = new QComboBox(frame_);
  targetCombo_->setObjectName("Combo1");
  operatorCombo_ = new QComboBox(frame_);
  operatorCombo_->setObjectName("Combo3");
  operandCombo_ = new QComboBox(frame_);
  operandCombo_->setObjectName("Combo2");
  // The lists also take typed texts: an operand value, an operator such as "-".
  for (QComboBox* list : {targetCombo_, operatorCombo_, operandCombo_}) {
    list->setEditable(true);
    // Typed text stays in the line and is not added as an item, so the item positions keep
    // matching the editor's lists.
    list->setInsertPolicy(QComboBox::NoInsert);
    // Headings are padded to their full width: the text shows from its start.
    connect(list, &QComboBox::currentIndexChanged, list,
            [list] { list->lineEdit()->setCursorPosition(0); });
  }
  grid->addWidget(targetCombo_, 0, 0);
  grid->addWidget(operatorCombo_, 0, 1);
  grid->addWidget(operandCombo_, 0, 2);
  functionOk_ = new QPushButton("&Ok", frame_);
  functionOk_->setObjectName("Command7");
  QPushButton* ok = functionOk_;
  auto* cancel = new QPushButton("&Cancel", frame_);
  cancel->setObjectName("Command8");
  grid->addWidget(ok, 1, 1);
  grid->addWidget(cancel, 1, 2);
  connect(cancel, &QPushButton::clicked, this, [this] { editor_->CloseFunctionFrame(); });
  connect(ok, &QPushButton::clicked, this, [this] { ApplyFunction(); });
  // activated fires for a choice by the user only, so filling the list in UpdateControls does not
  // pick a column.
  connect(targetCombo_, &QComboBox::activated, this, [this](int index) {
    editor_->PickFunctionColumn(index);
    SyncSelectionToView();
  });
  frame_->hide();
}

// Brings buttons, menu, viewer and function frame in line with the editor's state. It runs on each
// change the editor reports and before the menu opens, so it must be harmless to repeat.
void GridControl::UpdateControls() {
  for (int i = 0; i < kGridButtonCount; ++i) {
    buttons_[static_cast<std::size_t>(i)]->setVisible(
        editor_->ButtonVisible(static_cast<GridButton>(i)));
  }
  for (int i = 0; i < kMenuEntryCount; ++i) {
    actions_[static_cast<std::size_t>(i)]->setEnabled(
        editor_->MenuEnabled(static_cast<MenuEntry>(i)));
  }
  actions_[static_cast<std::size_t>(MenuEntry::Undo)]->setText(Q(editor_->UndoCaption()));
  viewerPane_->setVisible(editor_->ViewerVisible());
  const FunctionFrame& frame = editor_->Frame();
  // The lists are filled only when the frame goes from hidden to shown; doing it on each call
  // would wipe what the user has chosen or typed.
  if (frame.visible && !frame_->isVisible()) {
    targetCombo_->clear();
    operandCombo_->clear();
    operatorCombo_->clear();
    for (const auto& text : frame.targets) targetCombo_->addItem(Q(text));
    for (const auto& text : frame.operands) operandCombo_->addItem(Q(text));
    for (const auto& text : frame.operators) operatorCombo_->addItem(Q(text));
    // Set after filling, because a combo box selects its first item by itself when that item is
    // added.
    targetCombo_->setCurrentIndex(frame.target);
    operandCombo_->setCurrentIndex(frame.operand);
    operatorCombo_->setCurrentIndex(frame.op);
    frame_->show();
    frame_->raise();
    for (QComboBox* list : {targetCombo_, operatorCombo_, operandCombo_}) {
      list->lineEdit()->setCursorPosition(0);
    }
    operatorCombo_->setFocus();
  } else if (!frame.visible) {
    frame_->hide();
  }
  view_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
  SyncSelectionToView();
}

void GridControl::PlaceEditBox() {
  const Grid& grid = editor_->Table();
  const std::int32_t row = grid.Row();
  const std::int32_t col = grid.Col();
  // Stays invalid when the current cell lies in the fixed rows or column, and the box is then
  // hidden, as there is no cell in the viewport to cover.
  QRect cell;
  if (row >= kRowOffset && col >= kColOffset) {
    cell = view_->visualRect(model_->index(row - kRowOffset, col - kColOffset));
  }
  if (!cell.isValid()) {
    box_->hide();
    return;
  }
  box_->setGeometry(cell);
  box_->setText(Q(editor_->Box().text));
  box_->setCursorPosition(editor_->Box().caret);
  box_->show();
  box_->raise();
  // While the control is hidden or disabled, the box is placed without asking for the focus.
  if (isVisible() && isEnabled()) box_->setFocus();
}

void GridControl::SyncSelectionToView() {
  const Grid& grid = editor_->Table();
  // Set for the whole update: the selection signals below arrive at once, and CurrentChanged and
  // SelectionChanged would otherwise write half-updated positions back into the grid.
  syncing_ = true;
  const Grid::Range range = grid.Selection();
  QItemSelectionModel* selection = view_->selectionModel();
  if (grid.Row() >= kRowOffset && grid.Col() >= kColOffset) {
    const QModelIndex current = model_->index(grid.Row() - kRowOffset, grid.Col() - kColOffset);
    // NoUpdate moves the current cell without touching the selection, which is set as a whole
    // below.
    selection->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
  }
  // The part of the range in the fixed rows has no model cells and is cut off: grid rows 0 to 5
  // become model rows 0 to 3.
  const int top = std::max(range.top, kRowOffset) - kRowOffset;
  const int left = std::max(range.left, kColOffset) - kColOffset;
  if (range.bottom >= kRowOffset && range.right >= kColOffset) {
    selection->select(
        QItemSelection(model_->index(top, left),
                       model_->index(range.bottom - kRowOffset, range.right - kColOffset)),
        QItemSelectionModel::ClearAndSelect);
  } else {
    selection->clearSelection();
  }
  syncing_ = false;
}

void GridControl::CurrentChanged(const QModelIndex& current) {
  if (syncing_ || !current.isValid()) return;
  // The grid counts its fixed rows and column, so the view's first cell (0, 0) is grid cell (2,
  // 1).
  editor_->Table().SetCurrent(current.row() + kRowOffset, current.column() + kColOffset);
}

void GridControl::SelectionChanged() {
  if (syncing_) return;
  const QModelIndexList selected = view_->selectionModel()->selectedIndexes();
  Grid& grid = editor_->Table();
  if (selected.isEmpty()) return;
  // The grid describes its range by the current cell and the corner opposite. That corner is found
  // as the selected row and column farthest from the current cell: with row 4 current and rows 4
  // to 7 selected, it is row 7.
  int rowFar = grid.Row();
  int colFar = grid.Col();
  for (const QModelIndex& index : selected) {
    const int r = index.row() + kRowOffset;
    const int c = index.column() + kColOffset;
    if (std::abs(r - grid.Row()) > std::abs(rowFar - grid.Row())) rowFar = r;
    if (std::abs(c - grid.Col()) > std::abs(colFar - grid.Col())) colFar = c;
  }
  grid.SetRowSel(rowFar);
  grid.SetColSel(colFar);
}

void GridControl::Scrolled() {
  Grid& grid = editor_->Table();
  const int top = view_->rowAt(0);
  const int left = view_->columnAt(0);
  // rowAt and columnAt give -1 when no cell lies at the edge, as in an empty table; the grid then
  // keeps its last position.
  if (top >= 0) grid.SetTopRow(top + kRowOffset);
  if (left >= 0) grid.SetLeftCol(left + kColOffset);
  // The editor is told only about scrolling by the user, and only while a data row is under edit.
  if (!syncing_ && editor_->EditRow() >= kRowOffset) editor_->Scroll();
}

void GridControl::PopUpMenu(const QPoint& global) {
  // Refreshes the enabled entries and the undo caption just before they are seen.
  UpdateControls();
  menu_->popup(global);
}

bool GridControl::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    EditBox& box = editor_->Box();
    // Text and caret are copied first, since the editor decides by them what a key does, and the
    // caret moves without any signal handled here.
    box.text = box_->text().toStdString();
    box.caret = box_->cursorPosition();
    int code = 0;
    switch (key->key()) {
      case Qt::Key_Left: code = kKeyLeft; break;
      case Qt::Key_Right: code = kKeyRight; break;
      case Qt::Key_Up: code = kKeyUp; break;
      case Qt::Key_Down: code = kKeyDown; break;
      default: break;
    }
    if (code != 0) {
      // Only Ctrl held alone counts as kShiftCtrl; together with Shift or Alt it is passed as 0.
      const int shift = key->modifiers().testFlag(Qt::ControlModifier) &&
                                !key->modifiers().testFlag(Qt::ShiftModifier) &&
                                !key->modifiers().testFlag(Qt::AltModifier)
                            ? kShiftCtrl
                            : 0;
      if (editor_->KeyDown(code, shift)) {
        SyncSelectionToView();
        // Scrolling comes before placing the box, because the cell's rectangle depends on the
        // scroll position.
        view_->scrollTo(view_->currentIndex());
        PlaceEditBox();
        return true;
      }
      // An arrow the editor did not take: Up and Down are swallowed, Left and Right go on to the
      // line edit and move the caret.
      return code == kKeyUp || code == kKeyDown;
    }
    int ascii = 0;
    if (key->key() == Qt::Key_Escape) ascii = 27;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) ascii = 13;
    // Tested by the typed text, so the main keyboard and the number pad both count.
    if (key->text() == "-") ascii = '-';
    if (ascii != 0) {
      editor_->KeyPress(ascii);
      // KeyPress changes its argument: 0 means the editor has used the key up, and the box then
      // moves to what is now the current cell.
      if (ascii == 0) {
        SyncSelectionToView();
        PlaceEditBox();
        return true;
      }
      // Escape that was not used up still shows the editor's text again. Return and "-" fall
      // through to the line edit as ordinary keys.
      if (ascii == 27) {
        box_->setText(Q(box.text));
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void GridControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Cell rectangles may shift with the new size, so a visible box is laid over its cell again.
  if (box_->isVisible()) PlaceEditBox();
}

void GridControl::SetViewerMaxHeight(int pixels) { viewerPane_->setMaximumHeight(pixels); }

void GridControl::ResetViewer() {
  editor_->Viewer().set0();
  // set0 has already set the pan, so the bars are moved with their signals blocked. Their values,
  // 0 and 540, must stay equal to those in set0.
  const QSignalBlocker horizontal(horizontalPan_);
  const QSignalBlocker vertical(verticalPan_);
  horizontalPan_->setValue(0);
  verticalPan_->setValue(540);
}

// A search hit: the grid shows the new current cell with the edit box over it.
void GridControl::ShowCurrentCell() {
  SyncSelectionToView();
  const Grid& grid = editor_->Table();
  if (grid.Row() >= kRowOffset && grid.Col() >= kColOffset) {
    // Scrolled into view before the box is placed, since the box takes the cell's position on
    // screen.
    view_->scrollTo(model_->index(grid.Row() - kRowOffset, grid.Col() - kColOffset));
  }
  if (editor_->Box().visible) PlaceEditBox();
}

void GridControl::ApplyFunction() {
  // The item whose text the list shows; a typed text that is no item chooses none.
  auto chosen = [](const QComboBox* list) {
    const int index = list->currentIndex();
    // In an editable list the current index can stay on the old item while other text is typed, so
    // the index counts only when its text matches.
    if (index >= 0 && list->itemText(index) == list->currentText()) return index;
    // Gives -1 when no item has exactly this text, upper and lower case included. The typed
    // operand still reaches the editor as operandText.
    return list->findText(list->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
  };
  GridEditor::FunctionChoice choice;
  choice.target = chosen(targetCombo_);
  choice.operand = chosen(operandCombo_);
  choice.operandText = operandCombo_->currentText().toStdString();
  // The operator goes over as text, not as an index, so a typed one works as well as a listed one.
  choice.op = operatorCombo_->currentText().toStdString();
  editor_->ApplyFunction(choice);
  box_->setText(Q(editor_->Box().text));
}

}  // namespace duvra::tables
