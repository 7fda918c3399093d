#include "tables/qt/output_config_window.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

namespace duvra::tables {

namespace {

constexpr int kTwipsPerPixel = 15;

QRect Twips(int left, int top, int width, int height) {
  return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
               height / kTwipsPerPixel);
}

void Fill(QListWidget& list, const std::vector<std::string>& entries, int current) {
  list.clear();
  for (const std::string& entry : entries) list.addItem(QString::fromStdString(entry));
  list.setCurrentRow(current);
}

}  // namespace

OutputConfigWindow::OutputConfigWindow(model::SettingsTables& settings,
                                       const model::ProjectCriteria& criteria,
                                       const model::ProgramFolders& folders, ui::Service& ui,
                                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      config_(std::make_unique<OutputConfig>(settings, criteria, folders)), ui_(ui) {
  setObjectName("Form4");
  setWindowTitle("Output config ");
  setFixedSize(8415 / kTwipsPerPixel, 3930 / kTwipsPerPixel);

  auto* strip = new QFrame(this);
  strip->setFrameShape(QFrame::StyledPanel);
  strip->setGeometry(Twips(0, 360, 6255, 3570));
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("TabStrip1");
  for (const std::string& name : OutputConfig::TabNames()) {
    tabs_->addTab(QString::fromStdString(name));
  }
  tabs_->setGeometry(Twips(0, 0, 6255, 375));

  list1_ = new QListWidget(this);
  list1_->setObjectName("List1");
  list1_->setGeometry(Twips(120, 840, 2055, 2400));
  list2_ = new QListWidget(this);
  list2_->setObjectName("List2");
  list2_->setGeometry(Twips(3240, 840, 1815, 2400));

  auto addButton = [this](const char* name, const char* caption, QRect place) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(place);
    return button;
  };
  QPushButton* add = addButton("Command1", "Add", Twips(2280, 840, 855, 375));
  QPushButton* remove = addButton("Command2", "Remove", Twips(2280, 1320, 855, 375));
  QPushButton* defaults = addButton("Command6", "default", Twips(2280, 1800, 855, 375));
  QPushButton* up = addButton("Command3", "Up", Twips(5160, 960, 735, 615));
  QPushButton* down = addButton("Command4", "Down", Twips(5160, 1680, 735, 615));
  QPushButton* apply = addButton("Command5", "Apply", Twips(6480, 1560, 735, 615));

  check1_ = new QCheckBox("5 Line-Divider", this);
  check1_->setObjectName("Check1");
  check1_->setGeometry(Twips(6480, 600, 1335, 495));
  text1_ = new QLineEdit(this);
  text1_->setObjectName("Text1");
  text1_->setGeometry(Twips(6480, 1080, 615, 285));
  auto* label = new QLabel("Line per Page", this);
  label->setObjectName("Label1");
  label->setGeometry(Twips(7200, 1080, 1095, 255));

  Fill(*list1_, config_->CatalogueList(), -1);
  text1_->setText(QString::fromStdString(config_->linesPerPageText));
  check1_->setChecked(config_->divider);
  ShowTableList();

  connect(list1_, &QListWidget::currentRowChanged, this,
          [this](int row) { config_->catalogueIndex = row; });
  connect(list2_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!showing_) config_->tableIndex = row;
  });
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
    config_->SelectTab(tab);
    ShowTableList();
  });
  connect(add, &QPushButton::clicked, this, [this] {
    if (!config_->Add()) ui_.message("Max Item=20");
    ShowTableList();
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    config_->Remove();
    ShowTableList();
  });
  connect(up, &QPushButton::clicked, this, [this] {
    config_->Up();
    ShowTableList();
  });
  connect(down, &QPushButton::clicked, this, [this] {
    config_->Down();
    ShowTableList();
  });
  connect(defaults, &QPushButton::clicked, this, [this] {
    config_->Default();
    ShowTableList();
  });
  connect(apply, &QPushButton::clicked, this, [this] {
    config_->linesPerPageText = text1_->text().toStdString();
    config_->divider = check1_->isChecked();
    config_->Apply(ui_);
    text1_->setText(QString::fromStdString(config_->linesPerPageText));
    ShowTableList();
  });
}

OutputConfigWindow::~OutputConfigWindow() = default;

QPushButton& OutputConfigWindow::button(const QString& caption) {
  for (QPushButton* button : findChildren<QPushButton*>()) {
    if (button->text() == caption) return *button;
  }
  throw std::out_of_range("no button " + caption.toStdString());
}

void OutputConfigWindow::ShowTableList() {
  showing_ = true;
  Fill(*list2_, config_->TableList(), config_->tableIndex);
  showing_ = false;
}

OutputConfigWindow* ShowOutputConfigWindow(model::SettingsTables& settings,
                                           const model::ProjectCriteria& criteria,
                                           const model::ProgramFolders& folders, ui::Service& ui,
                                           QWidget* parent) {
  static QPointer<OutputConfigWindow> open;
  if (open == nullptr) {
    open = new OutputConfigWindow(settings, criteria, folders, ui, parent);
    open->setAttribute(Qt::WA_DeleteOnClose);
  }
  open->show();
  open->raise();
  open->activateWindow();
  return open;
}

}  // namespace duvra::tables
