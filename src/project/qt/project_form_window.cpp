#include "project/qt/project_form_window.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "project/qt/infiltration_window.h"

namespace duvra::project {

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }

// A frame without its border: flat, and drawn without a frame by styles that draw a flat group
// box framed all the same.
void ShowBorder(QGroupBox& frame, bool border) {
  if (frame.isFlat() == !border) return;
  frame.setFlat(!border);
  frame.setStyleSheet(border ? QString()
                             : QStringLiteral("QGroupBox { border: none; padding-top: 1.2em; }"));
}
}  // namespace

ProjectFormWindow::ProjectFormWindow(acad::AcadContext context, model::ProgramFolders folders,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window), context_(context) {
  setWindowTitle(QStringLiteral("Project"));
  setAttribute(Qt::WA_DeleteOnClose);
  table_.ShowCoefficients(context_.criteria);
  form_ = std::make_unique<ProjectForm>(context_, table_);
  tableWindow_ =
      new InfiltrationWindow(table_, context_.criteria, context_.ui, std::move(folders), this);

  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabBar(this);
  for (const char* caption : kTabCaptions) tabs_->addTab(QString::fromUtf8(caption));
  layout->addWidget(tabs_);

  BuildPageFrame();
  layout->addWidget(pageFrame_);
  BuildOptionFrame();
  layout->addWidget(optionFrame_);
  closeButton_ = new QPushButton(QStringLiteral("Close"), this);
  layout->addWidget(closeButton_, 0, Qt::AlignRight);

  connect(tabs_, &QTabBar::tabBarClicked, this, [this](int index) { TabChosen(index); });
  connect(pickButton_, &QPushButton::clicked, this, [this] {
    ReadWidgets();
    form_->Pick();
    ShowForm();
  });
  connect(viewButton_, &QPushButton::clicked, this, [this] {
    ReadWidgets();
    if (form_->View()) {
      tableWindow_->ShowTable();
      tableWindow_->show();
      tableWindow_->raise();
    }
  });
  connect(closeButton_, &QPushButton::clicked, this, [this] { close(); });
  // A tab strip always shows one tab chosen, the first on opening: its page shows with it, as
  // if the user had chosen it, and is not left empty until another tab is visited.
  TabChosen(tabs_->currentIndex());
}

// The simple pages' frame: its rows of a label and a box, and "Pick".
void ProjectFormWindow::BuildPageFrame() {
  pageFrame_ = new QGroupBox(this);
  auto* pageGrid = new QGridLayout(pageFrame_);
  for (int i = 0; i < kPageRows; ++i) {
    pageLabels_[i] = new QLabel(pageFrame_);
    pageBoxes_[i] = new QLineEdit(pageFrame_);
    pageGrid->addWidget(pageLabels_[i], i, 0);
    pageGrid->addWidget(pageBoxes_[i], i, 1);
  }
  pickButton_ = new QPushButton(QStringLiteral("Pick"), pageFrame_);
  pageGrid->addWidget(pickButton_, kPageRows, 1);
}

// The option pages' frame: the mode buttons, the value boxes, "View" and "Qmax1 option".
void ProjectFormWindow::BuildOptionFrame() {
  optionFrame_ = new QGroupBox(this);
  auto* optionGrid = new QGridLayout(optionFrame_);
  auto* modeGroup = new QButtonGroup(this);
  for (int k = 0; k < kModeOptions; ++k) {
    modeButtons_[k] = new QRadioButton(optionFrame_);
    modeGroup->addButton(modeButtons_[k], k);
    optionGrid->addWidget(modeButtons_[k], k, 0, 1, 4);
    connect(modeButtons_[k], &QRadioButton::clicked, this, [this, k] { ModeClicked(k); });
  }
  // Three lines of two boxes: 0 and 2, 1 and 3, 4 and 5.
  constexpr std::array<std::pair<int, int>, kValueBoxes> kPlace = {
      std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1},
      std::pair{1, 1}, std::pair{2, 0}, std::pair{2, 1}};
  for (int k = 0; k < kValueBoxes; ++k) {
    valueLabels_[k] = new QLabel(optionFrame_);
    valueBoxes_[k] = new QLineEdit(optionFrame_);
    const int row = kModeOptions + kPlace[k].first;
    optionGrid->addWidget(valueLabels_[k], row, kPlace[k].second * 2);
    optionGrid->addWidget(valueBoxes_[k], row, kPlace[k].second * 2 + 1);
  }
  viewButton_ = new QPushButton(QStringLiteral("View"), optionFrame_);
  optionGrid->addWidget(viewButton_, kModeOptions + 3, 3);
  qmaxFrame_ = new QGroupBox(QStringLiteral("Qmax1 option"), optionFrame_);
  auto* qmaxLayout = new QVBoxLayout(qmaxFrame_);
  auto* qmaxGroup = new QButtonGroup(this);
  for (int k = 0; k < kQmaxOptions; ++k) {
    qmaxButtons_[k] = new QRadioButton(QString::fromUtf8(kQmaxCaptions[k]), qmaxFrame_);
    qmaxGroup->addButton(qmaxButtons_[k], k);
    qmaxLayout->addWidget(qmaxButtons_[k]);
  }
  optionGrid->addWidget(qmaxFrame_, kModeOptions + 4, 0, 1, 4);
}

ProjectFormWindow::~ProjectFormWindow() = default;

void ProjectFormWindow::ReadWidgets() {
  for (int i = 0; i < kPageRows; ++i)
    form_->Page().rows[i].text = pageBoxes_[i]->text().toStdString();
  for (int k = 0; k < kValueBoxes; ++k) {
    form_->Options().boxes[k].text = valueBoxes_[k]->text().toStdString();
  }
  form_->Options().checkedQmax = -1;
  for (int k = 0; k < kQmaxOptions; ++k) {
    if (qmaxButtons_[k]->isChecked()) form_->CheckQmax(k);
  }
}

void ProjectFormWindow::ShowForm() {
  const PageFrame& page = form_->Page();
  pageFrame_->setVisible(page.visible);
  pageFrame_->setTitle(Q(page.caption));
  ShowBorder(*pageFrame_, page.border);
  for (int i = 0; i < kPageRows; ++i) {
    pageLabels_[i]->setText(Q(page.rows[i].caption));
    pageBoxes_[i]->setText(Q(page.rows[i].text));
    pageBoxes_[i]->setVisible(page.rows[i].visible);
    pageBoxes_[i]->setEnabled(page.rows[i].visible);
  }
  pickButton_->setVisible(page.pickVisible);

  const OptionFrame& options = form_->Options();
  optionFrame_->setVisible(options.visible);
  optionFrame_->setTitle(Q(options.caption));
  ShowBorder(*optionFrame_, options.border);
  for (int k = 0; k < kModeOptions; ++k) {
    modeButtons_[k]->setText(Q(options.optionCaptions[k]));
    modeButtons_[k]->setAutoExclusive(false);
    modeButtons_[k]->setChecked(options.checkedOption == k);
    modeButtons_[k]->setAutoExclusive(true);
  }
  for (int k = 0; k < kValueBoxes; ++k) {
    valueLabels_[k]->setText(Q(options.boxes[k].caption));
    valueLabels_[k]->setVisible(options.boxes[k].captionVisible);
    valueBoxes_[k]->setText(Q(options.boxes[k].text));
    valueBoxes_[k]->setVisible(options.boxes[k].visible);
  }
  viewButton_->setVisible(options.viewVisible);
  qmaxFrame_->setVisible(options.qmaxVisible);
  for (int k = 0; k < kQmaxOptions; ++k) {
    qmaxButtons_[k]->setAutoExclusive(false);
    qmaxButtons_[k]->setChecked(options.checkedQmax == k);
    qmaxButtons_[k]->setAutoExclusive(true);
  }
}

void ProjectFormWindow::TabChosen(int index) {
  if (index < 0) return;
  ReadWidgets();
  form_->ChooseTab(static_cast<Tab>(index + 1));
  ShowForm();
}

void ProjectFormWindow::ModeClicked(int option) {
  ReadWidgets();
  form_->CheckOption(option);
  ShowForm();
}

void ProjectFormWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Another window took the focus (the table window, the drawing window of Pick, any other):
  // the form hides its first four value boxes, not their captions; what they hold is kept and
  // stored as before.
  if (event->type() != QEvent::ActivationChange || isActiveWindow() || closing_) return;
  ReadWidgets();
  form_->LostFocus();
  ShowForm();
}

void ProjectFormWindow::closeEvent(QCloseEvent* event) {
  // The close box and "Close" alike store the page in view before the record is written; a
  // refused value is told and never keeps the window (or the program's quit) from closing.
  if (!closing_) {
    closing_ = true;
    ReadWidgets();
    form_->Close();
    tableWindow_->hide();
    if (closed_) closed_();
  }
  event->accept();
}

}  // namespace duvra::project
