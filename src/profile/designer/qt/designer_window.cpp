#include "profile/designer/qt/designer_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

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
  for (const render::ScreenItem& item : designer_.screen().items()) {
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
}

DesignerWindow::DesignerWindow(session::Session& session, ui::Service& ui,
                               command::Feedback& feedback, model::ProgramFolders folders,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), designer_(session, feedback, std::move(folders)), ui_(ui) {
  setWindowTitle("Form2");
  setAttribute(Qt::WA_DeleteOnClose, false);

  control_ = new QWidget(this);
  control_->setObjectName("prof1");
  controls_ = new QWidget(control_);
  auto* column = new QVBoxLayout(controls_);
  column->setContentsMargins(4, 4, 4, 4);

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
  column->addLayout(sheetRow);

  column->addWidget(new QLabel("Zoom :"));
  zoomBar_ = new QScrollBar(Qt::Horizontal);
  zoomBar_->setRange(0, 100);
  column->addWidget(zoomBar_);

  auto* presets = new QGridLayout;
  presets->addWidget(AddButton("<", "Zoom1 (Space)", &Designer::GoToZoom1), 0, 0);
  presets->addWidget(AddButton(">", "Zoom2 (F5)", &Designer::GoToZoom2), 0, 1);
  presets->addWidget(AddButton(" ::", "Zoom1 Set", &Designer::SetZoom1Preset), 1, 0);
  presets->addWidget(AddButton(":", "Zoom2 Set", &Designer::SetZoom2Preset), 1, 1);
  column->addLayout(presets);
  column->addWidget(
      AddButton("---------------", "Zoom to Selection (Space)", &Designer::ZoomToSelection));
  auto* selection = new QGridLayout;
  selection->addWidget(
      AddButton("<-", "Previous Selection(Shift+Tab)", &Designer::PreviousSelection), 0, 0);
  selection->addWidget(AddButton("->", "Next Selection (Tab)", &Designer::NextSelection), 0, 1);
  selection->addWidget(
      AddButton("<<", "Remove Selection (Ctrl+Left arrow)", &Designer::ShrinkSelection), 1, 0);
  selection->addWidget(
      AddButton(">>", "Add to Selection (Ctrl + Right Arrow)", &Designer::GrowSelection), 1, 1);
  column->addLayout(selection);

  auto* stepRow = new QHBoxLayout;
  stepLabel_ = new QLabel("Step  :");
  stepValue_ = new QLabel("1");
  stepValue_->setFrameShape(QFrame::Box);
  stepValue_->setMinimumWidth(30);
  for (QLabel* label : {stepLabel_, stepValue_}) label->installEventFilter(this);
  stepRow->addWidget(stepLabel_);
  stepRow->addWidget(stepValue_, 1);
  column->addLayout(stepRow);

  auto* help = new QPushButton("?");
  help->setObjectName("help");
  buttons_.push_back(help);
  column->addWidget(help);
  helpFrame_ = new QFrame;
  helpFrame_->setFrameShape(QFrame::Box);
  auto* helpLines = new QVBoxLayout(helpFrame_);
  helpLines->addWidget(new QLabel("?"));
  for (const std::string& line : KeyHelpLines()) helpLines->addWidget(new QLabel(Q(line)));
  auto* ok = new QPushButton("Ok");
  buttons_.push_back(ok);
  helpLines->addWidget(ok);
  helpFrame_->hide();
  column->addWidget(helpFrame_);
  column->addStretch(1);

  view_ = new ProfileView(designer_, session.settings, control_);
  auto* layout = new QHBoxLayout(control_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(controls_);
  layout->addWidget(view_, 1);

  connect(help, &QPushButton::clicked, this, [this] {
    helpFrame_->show();
    view_->setFocus();
  });
  connect(ok, &QPushButton::clicked, this, [this] {
    helpFrame_->hide();
    designer_.Redraw();
    Sync();
  });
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
  // Opens at the size that shows the whole control (11295 x 9825 twips).
  control_->setGeometry(0, 0, 753 - kRightMargin, 655 - kBottomMargin);
  resize(753, 655);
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
  syncing_ = true;
  sheetList_->clear();
  for (const std::string& entry : designer_.sheetList()) sheetList_->addItem(Q(entry));
  syncing_ = false;
  Sync();
  return true;
}

void DesignerWindow::Sync() {
  syncing_ = true;
  const DesignerState& s = designer_.state;
  if (sheetList_->currentIndex() != s.currentSheet) sheetList_->setCurrentIndex(s.currentSheet);
  sheetBar_->setMaximum(std::max(0, designer_.sheetCount() - 1));
  if (sheetBar_->value() != s.currentSheet) sheetBar_->setValue(s.currentSheet);
  if (zoomBar_->value() != designer_.zoomValue()) zoomBar_->setValue(designer_.zoomValue());
  stepValue_->setText(QString::number(s.editStep));
  syncing_ = false;
  view_->update();
}

bool DesignerWindow::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == stepLabel_ || watched == stepValue_) &&
      event->type() == QEvent::MouseButtonRelease) {
    designer_.ClickStep();
    Sync();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void DesignerWindow::closeEvent(QCloseEvent* event) {
  const ui::Answer answer =
      ui_.message(" Setdata to Plan", ui::Buttons::yesNo, ui::DefaultButton::second);
  if (answer == ui::Answer::yes) {
    ui_.message(
        "Writing the design back to the drawing is not available yet: the drawing is "
        "unchanged.");
  }
  event->accept();
}

}  // namespace duvra::profile::designer
