#include "profile/designer/qt/designer_window.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "acad/drawing_helpers.h"
#include "profile/designer/qt/draw_frame.h"
#include "profile/designer/qt/edit_panel.h"
#include "profile/designer/qt/search_panel.h"
#include "profile/designer/qt/sheet_panel.h"
#include "profile/output/qt/table_format_panel.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::profile::designer {
namespace {

QColor ScreenColour(std::uint32_t rgb) {
  return QColor(static_cast<int>(rgb & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
                static_cast<int>((rgb >> 16) & 0xFF));
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

ProfileView::ProfileView(const Designer& designer, const model::SettingsTables& settings,
                         QWidget* parent)
    : QWidget(parent), designer_(designer), settings_(settings) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(320, 240);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

double ProfileView::PixelsPerUnit() const {
  const double units = designer_.ViewHeightUnits();
  return units > 0 ? height() / units : 1.0;
}

void ProfileView::paintEvent(QPaintEvent*) {
  ++paintCount_;
  QPainter painter(this);
  const int background = support::ClampToInt32(settings_.styleRows[0].colour);
  painter.fillRect(rect(), ScreenColour(support::AciToRgb(background)));
  painter.setRenderHint(QPainter::Antialiasing, true);
  const double ppu = PixelsPerUnit();
  QFont font("DejaVu Sans");
  for (const render::ScreenItem& item : designer_.Screen().Items()) {
    const QColor colour = ScreenColour(item.rgb);
    const QPointF p1(item.p1.x * ppu, item.p1.y * ppu);
    const QPointF p2(item.p2.x * ppu, item.p2.y * ppu);
    switch (item.kind) {
      case render::ScreenItem::Kind::Line:
        painter.setPen(QPen(colour, 1));
        painter.drawLine(p1, p2);
        break;
      case render::ScreenItem::Kind::Box:
        painter.setPen(QPen(colour, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(p1, p2).normalized());
        break;
      case render::ScreenItem::Kind::Text: {
        // The base line passes through the reference point; the character cell is 4/3 of the
        // text height.
        const int pixels = static_cast<int>(std::lround(item.height * 4.0 / 3.0 * ppu));
        if (pixels < 1) break;
        font.setPixelSize(pixels);
        painter.save();
        painter.setFont(font);
        painter.setPen(colour);
        painter.translate(p1);
        painter.rotate(-item.rotation);
        painter.drawText(QPointF(0, 0), Q(item.text));
        painter.restore();
        break;
      }
    }
  }
  // The last track-mode drag: a blue line from the release point back to the press point.
  if (keys != nullptr && keys->trackLine.shown) {
    const KeyMap::TrackLine& line = keys->trackLine;
    painter.setPen(QPen(ScreenColour(support::AciToRgb(5)), 1));
    painter.drawLine(QPointF(line.x2 * ppu, line.y2 * ppu), QPointF(line.x1 * ppu, line.y1 * ppu));
  }
}

DesignerWindow::DesignerWindow(session::Session& session, ui::Service& ui,
                               command::Feedback& feedback, model::ProgramFolders folders,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), designer_(session, feedback, folders),
      edits_(designer_, session, feedback), keys_(designer_, edits_, session),
      search_(designer_, session, feedback), sheets_(designer_, session, feedback, folders),
      session_(session), ui_(ui),
      draw_(designer_, session, ui, feedback), tools_{designer_, session, ui, feedback, draw_} {
  setWindowTitle("Form2");
  setAttribute(Qt::WA_DeleteOnClose, false);

  control_ = new QWidget(this);
  control_->setObjectName("prof1");
  controls_ = new QWidget(control_);
  auto* column = new QVBoxLayout(controls_);
  column->setContentsMargins(4, 4, 4, 4);
  AddNavigation(*column);
  AddFrameButtons(*column);
  AddKeyHelp(*column);
  column->addStretch(1);

  view_ = new ProfileView(designer_, session.settings, control_);
  view_->keys = &keys_;
  // The key help floats over the profile view's corner: in the control column its lines would
  // squeeze the column's boxes and buttons.
  helpFrame_->setParent(view_);
  helpFrame_->setAutoFillBackground(true);
  helpFrame_->move(4, 4);
  LayOutControl(folders);
  // The Draw frame floats over the profile view.
  drawFrame_ = new DrawFrame(draw_, view_);
  AddToolbar();
  ConnectPanels();
  // Opens at the size that shows the whole control (11295 x 9825 twips), taller when the
  // toolbar and the desktop's font need more room for the controls' column.
  const int height = std::max(655, control_->minimumSizeHint().height() + kBottomMargin);
  control_->setGeometry(0, 0, 753 - kRightMargin, height - kBottomMargin);
  resize(753, height);
}

// The sheet list and its bar, the zoom bar and presets, the selection buttons and the Step label.
void DesignerWindow::AddNavigation(QVBoxLayout& column) {
  auto* sheetRow = new QHBoxLayout;
  sheetRow->addWidget(new QLabel("DWG# :"));
  sheetList_ = new QComboBox;
  sheetList_->setMinimumContentsLength(6);
  sheetRow->addWidget(sheetList_, 1);
  sheetBar_ = new QScrollBar(Qt::Vertical);
  sheetBar_->setSingleStep(1);
  sheetBar_->setPageStep(10);
  sheetBar_->setFixedHeight(40);
  sheetRow->addWidget(sheetBar_);
  column.addLayout(sheetRow);

  column.addWidget(new QLabel("Zoom :"));
  zoomBar_ = new QScrollBar(Qt::Horizontal);
  zoomBar_->setRange(0, 100);
  column.addWidget(zoomBar_);

  auto* presets = new QGridLayout;
  presets->addWidget(AddButton("<", "Zoom1 (Space)", &Designer::GoToZoom1), 0, 0);
  presets->addWidget(AddButton(">", "Zoom2 (F5)", &Designer::GoToZoom2), 0, 1);
  presets->addWidget(AddButton(" ::", "Zoom1 Set", &Designer::SetZoom1Preset), 1, 0);
  presets->addWidget(AddButton(":", "Zoom2 Set", &Designer::SetZoom2Preset), 1, 1);
  column.addLayout(presets);
  column.addWidget(
      AddButton("---------------", "Zoom to Selection (Space)", &Designer::ZoomToSelection));
  auto* selection = new QGridLayout;
  selection->addWidget(
      AddButton("<-", "Previous Selection(Shift+Tab)", &Designer::PreviousSelection), 0, 0);
  selection->addWidget(AddButton("->", "Next Selection (Tab)", &Designer::NextSelection), 0, 1);
  selection->addWidget(
      AddButton("<<", "Remove Selection (Ctrl+Left arrow)", &Designer::ShrinkSelection), 1, 0);
  selection->addWidget(
      AddButton(">>", "Add to Selection (Ctrl + Right Arrow)", &Designer::GrowSelection), 1, 1);
  column.addLayout(selection);

  auto* stepRow = new QHBoxLayout;
  stepLabel_ = new QLabel("Step  :");
  stepValue_ = new QLabel("1");
  stepValue_->setFrameShape(QFrame::Box);
  stepValue_->setMinimumWidth(30);
  for (QLabel* label : {stepLabel_, stepValue_}) label->installEventFilter(this);
  stepRow->addWidget(stepLabel_);
  stepRow->addWidget(stepValue_, 1);
  column.addLayout(stepRow);
}

// The edit panel, "Search" and "Plan", and the sheeting order with its "Sheet" button.
void DesignerWindow::AddFrameButtons(QVBoxLayout& column) {
  editPanel_ = new EditPanel(edits_);
  column.addWidget(editPanel_);

  auto* searchRow = new QHBoxLayout;
  auto* searchButton = new QPushButton("Search");
  searchButton->setToolTip("Search");
  auto* planButton = new QPushButton("Plan");
  planButton->setToolTip("View in Plan");
  for (QPushButton* b : {searchButton, planButton}) {
    buttons_.push_back(b);
    searchRow->addWidget(b);
  }
  column.addLayout(searchRow);
  connect(searchButton, &QPushButton::clicked, this, [this] { OpenSearch(); });
  connect(planButton, &QPushButton::clicked, this, [this] {
    search_.Plan();
    Sync();
  });

  sheetPanel_ = new SheetPanel(sheets_, designer_.state, control_);
  column.addWidget(new QLabel("Sheeting  By:"));
  column.addWidget(sheetPanel_->orderList());
  auto* sheetButton = new QPushButton("Sheet");
  sheetButton->setToolTip("select sheet ");
  buttons_.push_back(sheetButton);
  column.addWidget(sheetButton);
  connect(sheetButton, &QPushButton::clicked, this, [this] {
    sheets_.ToggleFrame();
    Sync();
  });
}

// "?" and the key help it shows, closed with "Ok".
void DesignerWindow::AddKeyHelp(QVBoxLayout& column) {
  auto* help = new QPushButton("?");
  help->setObjectName("help");
  buttons_.push_back(help);
  column.addWidget(help);
  helpFrame_ = new QFrame;
  helpFrame_->setFrameShape(QFrame::Box);
  auto* helpLines = new QVBoxLayout(helpFrame_);
  helpLines->addWidget(new QLabel("?"));
  for (const std::string& line : KeyHelpLines()) helpLines->addWidget(new QLabel(Q(line)));
  auto* ok = new QPushButton("Ok");
  buttons_.push_back(ok);
  helpLines->addWidget(ok);
  helpFrame_->hide();
  connect(help, &QPushButton::clicked, this, [this] {
    helpFrame_->adjustSize();
    helpFrame_->show();
    helpFrame_->raise();
    view_->setFocus();
  });
  connect(ok, &QPushButton::clicked, this, [this] {
    helpFrame_->hide();
    designer_.Redraw();
    Sync();
  });
}

// The toolbar above; below it the control column, the search, sheet and table-format frames and
// the profile view.
void DesignerWindow::LayOutControl(const model::ProgramFolders& folders) {
  auto* outer = new QVBoxLayout(control_);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  toolbar_ = new QToolBar(control_);
  outer->addWidget(toolbar_);
  auto* layout = new QHBoxLayout;
  outer->addLayout(layout, 1);
  layout->addWidget(controls_);
  searchPanel_ = new SearchPanel(search_, control_);
  layout->addWidget(searchPanel_);
  layout->addWidget(sheetPanel_);
  // The table-format editor, shown and hidden by "Config"; it shares its place with the sheet
  // frame.
  formatPanel_ =
      new output::TableFormatPanel(session_, designer_, ui_, tools_.feedback, folders, control_);
  layout->addWidget(formatPanel_);
  // The editor's row-colour preview takes the keys once clicked, with the older key map.
  formatPreview_ = formatPanel_->rowPreview();
  formatPreview_->setFocusPolicy(Qt::ClickFocus);
  formatPreview_->installEventFilter(this);
  viewShift_ = new QWidget(control_);
  viewShift_->setFixedWidth(0);
  layout->addWidget(viewShift_);
  layout->addWidget(view_, 1);
  view_->installEventFilter(this);
}

// One toolbar button for every toolbar row of the designer's command table.
void DesignerWindow::AddToolbar() {
  for (const DesignerRow& row : DesignerCommands()) {
    if (row.caption.empty()) continue;
    QPushButton* button = AddToolButton(Q(std::string(row.caption)), Q(std::string(row.toolTip)));
    const DesignerCommand command = row.command;
    connect(button, &QPushButton::clicked, this, [this, command] { Run(command); });
  }
  drawFrame_->SetDxf([this] { Run(DesignerCommand::DxfAllSheets); });
  drawFrame_->SetDeleteFormat([this] { Run(DesignerCommand::DeleteFormat); });
  drawFrame_->SetSheetByLateral([this] { sheets_.SheetByLateral(); });
}

// What the frames and the designer's parts ask of the window.
void DesignerWindow::ConnectPanels() {
  editPanel_->changed = [this] { Sync(); };
  editPanel_->focusView = [this] { view_->setFocus(); };
  editPanel_->runEdit = [this](const std::function<void()>& edit) { RunEdit(edit); };
  sheetPanel_->changed = [this] { Sync(); };
  sheets_.reopened = [this] { FillSheetList(); };
  searchPanel_->changed = [this] { Sync(); };
  formatPanel_->changed = [this] {
    sheets_.tableFormatShown = formatPanel_->editor().Shown();
    Sync();
  };
  keys_.openSearch = [this] { OpenSearch(); };
  search_.eraseErrorMarks = [this] {
    acad::EraseErrorMarks(session_.drawing, tools_.feedback, session_.panel.excelMode != 0);
  };
  search_.zoomPlan = [this](double x1, double y1, double x2, double y2) {
    try {
      acad::ZoomToWindow(session_.drawing, cad::Point3{x1, y1, 0}, cad::Point3{x2, y2, 0});
    } catch (const std::exception& failure) {
      tools_.feedback.ShowMessage(acad::FailureText(failure));
    }
  };
  drawFrame_->changed = [this] { Sync(); };
  draw_.minimiseWindow = [this] { showMinimized(); };
  // Back in front after the pick, which leaves the main window in front.
  draw_.restoreWindow = [this] {
    showMaximized();
    raise();
    activateWindow();
  };
  draw_.sheetShown = [this] { Sync(); };
  connect(sheetList_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (syncing_ || index < 0) return;
    designer_.ChooseSheet(index);
    Sync();
  });
  connect(sheetBar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (syncing_) return;
    if (value != sheetList_->currentIndex() && sheetList_->currentIndex() >= 0) {
      sheetList_->setCurrentIndex(value);
    }
  });
  connect(zoomBar_, &QScrollBar::valueChanged, this, [this](int value) {
    if (syncing_) return;
    designer_.SetZoom(value);
    Sync();
  });
}

void DesignerWindow::OpenSearch() {
  search_.shown = true;
  Sync();
  searchPanel_->filter2Box()->setFocus();
}

QPushButton* DesignerWindow::AddButton(const QString& caption, const QString& tip,
                                       void (Designer::*action)()) {
  auto* button = new QPushButton(caption);
  button->setToolTip(tip);
  button->setMinimumWidth(button->fontMetrics().horizontalAdvance(caption) + 16);
  buttons_.push_back(button);
  connect(button, &QPushButton::clicked, this, [this, action] {
    (designer_.*action)();
    view_->setFocus();
    Sync();
  });
  return button;
}

command::Outcome DesignerWindow::Run(DesignerCommand command) {
  const DesignerRow& row = FindDesignerCommand(command);
  if (command == DesignerCommand::Config) {
    formatPanel_->editor().Toggle(sheets_.frameShown);
    return command::Outcome::Done;
  }
  command::Outcome outcome;
  {
    const Work work(*this);
    outcome = RunDesignerCommand(row, tools_);
  }
  Sync();
  return outcome;
}

void DesignerWindow::RunEdit(const std::function<void()>& edit) {
  const Work work(*this);
  RunAsCommandStep(session_, ui_, kEditStepName, edit);
}

void DesignerWindow::EndWork() {
  if (--working_ > 0 || !closeAsked_) return;
  closeAsked_ = false;
  // After the event that ran the work: the close question opens no box inside the edit's own
  // handler, and the window may be deleted once closed.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (isVisible()) close();
      },
      Qt::QueuedConnection);
}

QPushButton* DesignerWindow::AddToolButton(const QString& caption, const QString& tip) {
  auto* button = new QPushButton(caption, toolbar_);
  button->setToolTip(tip);
  button->setFlat(true);
  toolbar_->addWidget(button);
  buttons_.push_back(button);
  return button;
}

QPushButton* DesignerWindow::button(const QString& caption) const {
  for (QPushButton* b : buttons_) {
    if (b->text() == caption) return b;
  }
  return nullptr;
}

void DesignerWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The control follows the window: its height only while the window is taller than 8500
  // twips, its width while the window is wider than 500 twips.
  QSize size = control_->size();
  if (height() > kMinimumFollowingHeight) size.setHeight(height() - kBottomMargin);
  if (width() > kRightMargin) size.setWidth(width() - kRightMargin);
  control_->setGeometry(QRect(QPoint(0, 0), size));
}

bool DesignerWindow::Open() {
  if (!designer_.Open()) return false;
  sheets_.Load();
  FillSheetList();
  return true;
}

void DesignerWindow::FillSheetList() {
  syncing_ = true;
  sheetList_->clear();
  for (const std::string& entry : designer_.SheetList()) sheetList_->addItem(Q(entry));
  syncing_ = false;
  Sync();
}

void DesignerWindow::Sync() {
  syncing_ = true;
  const DesignerState& s = designer_.state;
  if (sheetList_->currentIndex() != s.currentSheet) sheetList_->setCurrentIndex(s.currentSheet);
  sheetBar_->setMaximum(std::max(0, designer_.SheetCount() - 1));
  if (sheetBar_->value() != s.currentSheet) sheetBar_->setValue(s.currentSheet);
  if (zoomBar_->value() != designer_.ZoomValue()) zoomBar_->setValue(designer_.ZoomValue());
  stepValue_->setText(QString::number(s.editStep));
  // After every redraw the edit panel shows the current line.
  if (designer_.PassCount() != shownPass_) {
    shownPass_ = designer_.PassCount();
    edits_.ShowCurrentLine();
  }
  editPanel_->Show();
  searchPanel_->Show();
  sheetPanel_->Show();
  drawFrame_->Show();
  // "--" moves the profile view to the right by steps of 2.5 (8 pixels each).
  viewShift_->setFixedWidth(static_cast<int>((search_.pictureLeft - 2.5) / 2.5 * 8));
  WidenForShownFrames();
  syncing_ = false;
  view_->update();
}

void DesignerWindow::WidenForShownFrames() {
  // The control is placed by hand, so its layout cannot grow the window: a frame shown beside
  // the controls (search, sheet, table format) would squeeze its captions instead.
  control_->layout()->activate();
  const int needed = control_->minimumSizeHint().width() + kRightMargin;
  if (width() < needed) resize(needed, height());
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && ViewEvent(event)) return true;
  if (watched == formatPreview_ && ViewEvent(event, true)) return true;
  if ((watched == stepLabel_ || watched == stepValue_) &&
      event->type() == QEvent::MouseButtonRelease) {
    designer_.ClickStep();
    Sync();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

namespace {

int ModifierSum(Qt::KeyboardModifiers modifiers) {
  return (modifiers & Qt::ShiftModifier ? 1 : 0) + (modifiers & Qt::ControlModifier ? 2 : 0) +
         (modifiers & Qt::AltModifier ? 4 : 0);
}

// The key code of a Qt key: letters and digits as their upper-case characters, keypad digits
// 96..105, the function keys from 112, the arrows 37..40; 0 for keys the map does not know.
int KeyCode(const QKeyEvent& event) {
  const int key = event.key();
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    return (event.modifiers() & Qt::KeypadModifier) ? 96 + (key - Qt::Key_0) : key;
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 112 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return key::kTab;
    case Qt::Key_Escape: return key::kEsc;
    case Qt::Key_Space: return key::kSpace;
    case Qt::Key_PageUp: return key::kPageUp;
    case Qt::Key_PageDown: return key::kPageDown;
    case Qt::Key_Left: return key::kLeft;
    case Qt::Key_Up: return key::kUp;
    case Qt::Key_Right: return key::kRight;
    case Qt::Key_Down: return key::kDown;
    case Qt::Key_Return:
    case Qt::Key_Enter: return key::kEnter;
    default: return 0;
  }
}

// A key press as the key maps take it: the key code (0 for keys they do not know) and the
// modifier state.
struct KeyStroke {
  int code = 0;
  int shift = 0;
};
KeyStroke KeyOf(const QKeyEvent& key) {
  KeyStroke press{KeyCode(key), ModifierSum(key.modifiers())};
  if (key.key() == Qt::Key_Backtab) press.shift |= 1;  // Shift+Tab
  return press;
}

int Button(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return 4;
    default: return 0;
  }
}

// A mouse event as the key maps take it: the pointer in sheet units of the profile view.
struct Pointer {
  double x = 0.0;
  double y = 0.0;
  int button = 0;
  int shift = 0;
};
Pointer PointerOf(const QMouseEvent& mouse, double pixelsPerUnit) {
  return Pointer{mouse.position().x() / pixelsPerUnit, mouse.position().y() / pixelsPerUnit,
                 Button(mouse.button()), ModifierSum(mouse.modifiers())};
}

}  // namespace

bool DesignerWindow::ViewEvent(QEvent* event, bool preview) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      KeyStroke press = KeyOf(*static_cast<QKeyEvent*>(event));
      if (press.code == 0) return false;
      if (preview) {
        keys_.PreviewKeyDown(press.code, press.shift);
      } else {
        keys_.KeyDown(press.code, press.shift);
      }
      Sync();
      return true;
    }
    case QEvent::Wheel: {
      // The wheel moves the zoom bar: forward shows the profile larger (a smaller bar value).
      wheelRest_ += static_cast<QWheelEvent*>(event)->angleDelta().y();
      const int notches = wheelRest_ / QWheelEvent::DefaultDeltasPerStep;
      wheelRest_ -= notches * QWheelEvent::DefaultDeltasPerStep;
      if (notches != 0) {
        designer_.SetZoom(std::clamp(designer_.ZoomValue() - kZoomPerNotch * notches, 1, 100));
        Sync();
      }
      return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      // The pointer is taken in the profile view's units; the preview's own click still runs.
      const Pointer p = PointerOf(*static_cast<QMouseEvent*>(event), view_->PixelsPerUnit());
      if (event->type() == QEvent::MouseButtonPress) {
        if (!preview) view_->setFocus();
        keys_.MouseDown(p.button, p.shift, p.x, p.y);
      } else {
        if (preview) {
          keys_.PreviewMouseUp(p.button, p.shift, p.x, p.y);
        } else {
          keys_.MouseUp(p.button, p.shift, p.x, p.y);
        }
        Sync();
      }
      return !preview;
    }
    default: return false;
  }
}

void DesignerWindow::closeEvent(QCloseEvent* event) {
  if (working_ > 0 || closing_) {
    // A command or an edit is at work (a close from one of its Esc polls): the window closes when
    // it ends, as a drawing does, unless the close already under way is asking its question.
    closeAsked_ = !closing_;
    event->ignore();
    return;
  }
  closing_ = true;
  const auto closingEnds = qScopeGuard([this] { closing_ = false; });
  const ui::MessageAnswer answer =
      ui_.message(" Setdata to Plan", ui::MessageButtons::YesNo, ui::DefaultButton::Second);
  if (answer == ui::MessageAnswer::Yes && !Run(DesignerCommand::SetDwg).IsDone()) {
    // The design the user asked to keep is not in the drawing: the window stays for another try.
    tools_.feedback.ShowMessage(kCloseSetDwgFailed);
    event->ignore();
    return;
  }
  event->accept();
}

}  // namespace duvra::profile::designer
