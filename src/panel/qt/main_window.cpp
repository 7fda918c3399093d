#include "panel/qt/main_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace duvra::panel {

namespace {

QRect Pixels(int left, int top, int width, int height) {
  return QRect(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
               TwipsToPixels(height));
}

QFont GuideFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(13.5);
  return font;
}

}  // namespace

MainWindow::MainWindow(session::Session& session, ui::Service& ui, QWidget* parent)
    : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("duvrafrm"));
  setWindowTitle(QStringLiteral("DUVRA"));
  // The menu bar above; the panel and the guide are placed on the content below it.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  menuBar_ = new QMenuBar(this);
  layout->setMenuBar(menuBar_);
  content_ = new QWidget(this);
  layout->addWidget(content_, 1);
  buildMenus();

  // Splash of step 0: the program's name, drawn here.
  auto* splash = new QLabel(QStringLiteral("DUVRA"), content_);
  QFont title(QStringLiteral("Arial"));
  title.setPointSize(48);
  title.setBold(true);
  splash->setFont(title);
  splash->setAlignment(Qt::AlignCenter);
  splash->setStyleSheet(QStringLiteral("color: rgb(0,128,0); background: rgb(224,255,255);"));
  splash->setGeometry(Pixels(0, 0, 12735, 4335));
  splash_ = splash;

  auto* border = new QFrame(content_);
  border->setFrameStyle(QFrame::Box | QFrame::Plain);
  border->setForegroundRole(QPalette::Highlight);
  border->setGeometry(Pixels(120, 120, 12735, 4455));
  border->lower();

  panel_ = new CommandPanel(session, ui, content_);
  panel_->setGeometry(Pixels(240, 240, 12495, 4215));
  panel_->hide();
  connect(panel_, &CommandPanel::reshape, this, &MainWindow::showGuide);
  connect(panel_, &CommandPanel::heightChange, this, &MainWindow::setHeightTwips);

  previous_ = new QPushButton(QStringLiteral("<<  Previous"), content_);
  previous_->setObjectName(QStringLiteral("Command2"));
  previous_->setFont(GuideFont());
  previous_->setGeometry(Pixels(120, 4680, 1335, 855));
  connect(previous_, &QPushButton::clicked, this, [this] { panel_->controller().previousStep(); });

  auto* stepCaption = new QLabel(QStringLiteral(" Step:"), content_);
  stepCaption->setGeometry(Pixels(1560, 4680, 735, 375));

  next_ = new QPushButton(QStringLiteral(">>       Next"), content_);
  next_->setObjectName(QStringLiteral("Command3"));
  next_->setFont(GuideFont());
  next_->setGeometry(Pixels(2520, 4680, 1095, 855));
  connect(next_, &QPushButton::clicked, this, [this] { panel_->controller().nextStep(); });

  guideLabel_ = new QLabel(content_);
  guideLabel_->setObjectName(QStringLiteral("Label1"));
  guideLabel_->setFont(GuideFont());
  guideLabel_->setWordWrap(true);
  guideLabel_->setAutoFillBackground(true);
  guideLabel_->setBackgroundRole(QPalette::ToolTipBase);
  guideLabel_->setForegroundRole(QPalette::ToolTipText);
  guideLabel_->setGeometry(Pixels(3720, 4560, 9255, 1095));

  buildGuide();
  resize(TwipsToPixels(13845), TwipsToPixels(8055));

  // Start-up: step 0 of the guide.
  session_.panel.lastStep = 15;
  session_.panel.currentStep = 0;
  showGuide();
}

void MainWindow::buildGuide() {
  for (int index = 0; index < kGuideFrameCount; ++index) {
    auto& guide = frames_[static_cast<std::size_t>(index)];
    auto* frame = new QFrame(content_);
    frame->setObjectName(QStringLiteral("Frame1_%1").arg(index));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    frame->setGeometry(Pixels(120, 5700, 12735, 2535));
    frame->hide();
    guide.frame = frame;
    guide.text = new QPlainTextEdit(frame);
    guide.text->setGeometry(Pixels(120, 240, 4695, 1695));
    guide.text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (index == 3 || index == 9) guide.text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  }
  // Buttons right of the text box, where the step pictures of the original stood.
  std::array<int, kGuideFrameCount> placed{};
  for (const auto& spec : GuideButtons()) {
    auto& guide = frames_[static_cast<std::size_t>(spec.frame)];
    auto* button = new QPushButton(
        QString::fromUtf8(spec.caption.data(), static_cast<qsizetype>(spec.caption.size())),
        guide.frame);
    const int row = placed[static_cast<std::size_t>(spec.frame)]++;
    button->setGeometry(Pixels(5040, 360 + row * 720, 1335, 615));
    if (spec.runs) {
      const Control command = *spec.runs;
      connect(button, &QPushButton::clicked, this,
              [this, command] { panel_->controller().run(command); });
    }
    guide.buttons.push_back(button);
  }
  auto caption = [this](int frame, std::string_view text, int top) {
    auto* label = new QLabel(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                             frames_[static_cast<std::size_t>(frame)].frame);
    label->setGeometry(Pixels(5040, top, 1335, 255));
  };
  caption(4, kFrame4Caption, 80);
  caption(5, kFrame5Caption, 1040);
}

void MainWindow::buildMenus() {
  const auto call = [this](std::function<void()> DrawingCommands::*command) {
    return [this, command] {
      if (drawingCommands_.*command) (drawingCommands_.*command)();
    };
  };
  QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Open Drawing..."), QKeySequence::Open, this,
                  call(&DrawingCommands::open));
  file->addAction(QStringLiteral("&Save Drawing"), QKeySequence::Save, this,
                  call(&DrawingCommands::save));
  file->addAction(QStringLiteral("Save Drawing &As..."), QKeySequence::SaveAs, this,
                  call(&DrawingCommands::saveAs));
  file->addSeparator();
  file->addAction(QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this,
                  [this] { close(); });
  QMenu* window = menuBar_->addMenu(QStringLiteral("&Window"));
  window->addAction(QStringLiteral("&Drawing Window"), QKeySequence(Qt::CTRL | Qt::Key_D), this,
                    call(&DrawingCommands::showDrawingWindow));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing the main window ends the program, once the drawings' changes are settled.
  if (drawingCommands_.quit && !drawingCommands_.quit()) {
    event->ignore();
    return;
  }
  event->accept();
}

std::vector<QPushButton*> MainWindow::guideButtons(int frame) const {
  return frames_[static_cast<std::size_t>(frame)].buttons;
}

void MainWindow::showGuide() {
  for (auto& guide : frames_) guide.frame->hide();
  const GuidePage page = GuidePageOf(session_.panel.currentStep);
  if (page.label) guideLabel_->setText(QString::fromStdString(*page.label));
  if (page.hidePanel) {
    panel_->hide();
    splash_->show();
  }
  if (page.showPanel) {
    panel_->show();
    splash_->hide();
  }
  if (page.frame) {
    auto& guide = frames_[static_cast<std::size_t>(*page.frame)];
    QString text = QString::fromStdString(page.frameText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    guide.text->setPlainText(text);
    guide.frame->show();
  }
}

void MainWindow::setHeightTwips(float heightTwips) {
  resize(width(), TwipsToPixels(static_cast<int>(heightTwips)));
}

}  // namespace duvra::panel
