/*
 * Lets the user build each report table's list of entries from a catalogue and set the divider and
 * lines per page. The widgets hold little state: list selections, tab changes and button clicks go
 * to OutputConfig, and the table's list is then refilled from it. The divider box and the
 * lines-per-page text are the exception, since they reach the configuration only when Apply is
 * clicked. Positions are given in twips and turned into pixels at one scale, chosen from the font
 * before any control is built.
 */
#include "tables/qt/output_config_window.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <functional>

namespace duvra::tables {

namespace {

// Caps the growth for very large fonts: at 2.5 the window is 1403 by 655 pixels, against 561 by
// 262 at scale 1. Beyond the cap a caption may be cut off.
constexpr double kMaxScale = 2.5;

// The scale at which every caption fits its control at the window's font.
double FittingScale(const QFontMetrics& metrics) {
  struct Caption {
    const char* text;
    int widthTwips;
    int room;  // pixels the control takes besides its text
  };
  const Caption captions[] = {
      {"Add", 855, 10},
      {"Remove", 855, 10},
      {"default", 855, 10},
      {"Up", 735, 10},
      {"Down", 735, 10},
      {"Apply", 735, 10},
      {"5 Line-Divider", 1335, 24},
      {"Line per Page", 1095, 4},
  };
  double scale = 1.0;
  for (const Caption& caption : captions) {
    // For example, "Add" has 855 twips, which is 57 pixels at scale 1. If its text and room need
    // 70 pixels, the scale becomes 70 * 15 / 855, about 1.23. The widest need among the captions
    // wins, and the scale never drops below 1.
    const double needed = metrics.horizontalAdvance(QString(caption.text)) + caption.room;
    scale = std::max(scale, needed * ConfigTwips::kTwipsPerPixel / caption.widthTwips);
  }
  // Text height counts too: 255 twips, the height of the "Line per Page" label, is 17 pixels at
  // scale 1.
  scale = std::max(scale, metrics.height() * ConfigTwips::kTwipsPerPixel / 255.0);
  return std::min(scale, kMaxScale);
}

// Replaces the whole list; a `current` of -1 leaves no row selected.
void Fill(QListWidget& list, const std::vector<std::string>& entries, int current) {
  list.clear();
  for (const std::string& entry : entries) list.addItem(QString::fromStdString(entry));
  list.setCurrentRow(current);
}

}  // namespace

// config_ is built with feedback_, so feedback_ has to stay declared before it in the class.
OutputConfigWindow::OutputConfigWindow(model::SettingsTables& settings,
                                       const model::ProjectCriteria& criteria,
                                       const model::ProgramFolders& folders, ui::Service& ui,
                                       QWidget* parent, const std::string& settingsPath)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ui_(ui), feedback_(ui), config_(std::make_unique<OutputConfig>(settings, criteria, folders,
                                                                     feedback_, settingsPath)) {
  setObjectName("Form4");
  setWindowTitle("Output config ");
  const ConfigTwips twips{FittingScale(fontMetrics())};
  setFixedSize(twips(8415), twips(3930));

  BuildTabs(twips);
  BuildLists(twips);
  WireButtons(twips);
  BuildOptions(twips);
  Fill(*list1_, config_->CatalogueList(), -1);
  text1_->setText(QString::fromStdString(config_->linesPerPageText));
  check1_->setChecked(config_->divider);
  ShowTableList();

  // The lists are filled before these connections are made, so the first fill does not write to
  // the configuration.
  connect(list1_, &QListWidget::currentRowChanged, this,
          [this](int row) { config_->catalogueIndex = row; });
  connect(list2_, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing and refilling the list also moves its current row. The flag keeps those moves from
    // overwriting the index the configuration has set, so only a real selection is stored.
    if (!showing_) config_->tableIndex = row;
  });
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
    config_->SelectTab(tab);
    ShowTableList();
  });
}

void OutputConfigWindow::BuildTabs(const ConfigTwips& twips) {
  tabs_ = new QTabBar(this);
  tabs_->setObjectName("TabStrip1");
  for (const std::string& name : OutputConfig::TabNames()) {
    tabs_->addTab(QString::fromStdString(name));
  }
  // A style may need taller tabs than 375 twips, so the larger height is used.
  const int tabHeight = std::max(twips(375), tabs_->sizeHint().height());
  tabs_->setGeometry(0, 0, twips(6255), tabHeight);
  auto* strip = new QFrame(this);
  strip->setFrameShape(QFrame::StyledPanel);
  // The frame starts one pixel up, under the tabs' lower edge, and still ends at the window's
  // bottom.
  strip->setGeometry(0, tabHeight - 1, twips(6255), twips(3930) - tabHeight + 1);
  strip->lower();
}

void OutputConfigWindow::BuildLists(const ConfigTwips& twips) {
  list1_ = new QListWidget(this);
  list1_->setObjectName("List1");
  list1_->setGeometry(twips(120, 840, 2055, 2400));
  list2_ = new QListWidget(this);
  list2_->setObjectName("List2");
  list2_->setGeometry(twips(3240, 840, 1815, 2400));
}

// "5 Line-Divider" and "Line per Page".
void OutputConfigWindow::BuildOptions(const ConfigTwips& twips) {
  check1_ = new QCheckBox("5 Line-Divider", this);
  check1_->setObjectName("Check1");
  check1_->setGeometry(twips(6480, 600, 1335, 495));
  text1_ = new QLineEdit(this);
  text1_->setObjectName("Text1");
  text1_->setGeometry(twips(6480, 1080, 615, 285));
  auto* label = new QLabel("Line per Page", this);
  label->setObjectName("Label1");
  label->setGeometry(twips(7200, 1080, 1095, 255));
}

// Every button changes the configuration, then the table's list shows it.
void OutputConfigWindow::WireButtons(const ConfigTwips& twips) {
  auto wire = [this](const char* name, const char* caption, QRect place,
                     std::function<void()> action) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setGeometry(place);
    // The list is refilled after every action, even when Add was refused.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
      action();
      ShowTableList();
    });
  };
  wire("Command1", "Add", twips(2280, 840, 855, 375), [this] {
    if (!config_->Add()) feedback_.ShowMessage("Max Item=20");
  });
  wire("Command2", "Remove", twips(2280, 1320, 855, 375), [this] { config_->Remove(); });
  wire("Command6", "default", twips(2280, 1800, 855, 375), [this] { config_->Default(); });
  wire("Command3", "Up", twips(5160, 960, 735, 615), [this] { config_->Up(); });
  wire("Command4", "Down", twips(5160, 1680, 735, 615), [this] { config_->Down(); });
  wire("Command5", "Apply", twips(6480, 1560, 735, 615), [this] {
    // Both inputs must be stored before Apply runs; the text is read back afterwards to show what
    // Apply left in it.
    config_->linesPerPageText = text1_->text().toStdString();
    config_->divider = check1_->isChecked();
    config_->Apply(ui_);
    text1_->setText(QString::fromStdString(config_->linesPerPageText));
  });
}

OutputConfigWindow::~OutputConfigWindow() = default;

// Finds a button by its exact caption, case included, and throws std::out_of_range if none
// matches.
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
                                           QWidget* parent, const std::string& settingsPath) {
  // The QPointer becomes null when closing deletes the window, so the next call builds a new one.
  // While the window is open, the arguments of further calls are ignored and the same window comes
  // to the front.
  static QPointer<OutputConfigWindow> open;
  if (open == nullptr) {
    open = new OutputConfigWindow(settings, criteria, folders, ui, parent, settingsPath);
    open->setAttribute(Qt::WA_DeleteOnClose);
  }
  open->show();
  open->raise();
  open->activateWindow();
  return open;
}

}  // namespace duvra::tables
