/*
 * Builds the main window: a menu bar above one content widget that holds the splash, the command
 * panel, the guide row and the step frames. The build methods record each widget with its place in
 * twips in placed_ or placedInFrames_. relayout() turns those places into pixels at scale_, which
 * never drops below fitScale_, the scale found at construction. A resize of the content picks a
 * new scale and lays everything out again. The panel's reshape signal leads to showGuide(), which
 * reads the current step from the session and swaps panel, splash, frame and label to match. Guide
 * buttons send their commands to the panel's controller.
 */
#include "panel/qt/main_window.h"

#include "ui/qt/bring_to_front.h"

#include <algorithm>

#include <QAbstractButton>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QFrame>
#include <QMenuBar>
#include <QVBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace duvra::panel {

namespace {

QFont GuideFont() {
  QFont font(QStringLiteral("Arial"));
  font.setPointSizeF(13.5);
  return font;
}

// Passes the length along, because a string_view need not end in a null character.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The window's places in twips. The panel takes its whole designed size; the border, the splash,
// the guide row and the frames keep their places around and below it.
int PanelWidth() { return CommandPanel::designWidthTwips(); }
int PanelHeight() { return CommandPanel::designHeightTwips(); }
// The border around the panel ends at PanelHeight() + 360, so the row starts 105 twips below it.
int GuideRowTop() { return PanelHeight() + 465; }
// The row's buttons are 855 high, which leaves 165 twips above the frames; the guide label ends at
// row + 975 and leaves 45.
int FrameTop() { return GuideRowTop() + 1020; }
constexpr int kFrameHeight = 2535;
int FrameWidth() { return PanelWidth() + 240; }

// Inside a guide frame: the text box, the step's two pictures, its buttons.
constexpr TwipRect kFrameText{120, 240, 4695, 1695};
// The parts of a frame sit 120 twips apart: the text ends at 4815 and the first picture starts at
// 4935, the first ends at 7935 and the second starts at 8055, the second ends at 11055 and the
// buttons start at 11175.
constexpr std::array<TwipRect, 2> kFramePictures{
    {{4935, 240, 3000, 1900}, {8055, 240, 3000, 1900}}};
constexpr int kFrameButtonLeft = 11175;
constexpr int kFrameButtonWidth = 1335;
// Rows are 720 apart with buttons 615 high. Rows 0 to 2 fit: row 2 starts at 1800 and ends at
// 2415, inside the frame's 2535. A row 3 would start at 2520 and run out of the frame.
TwipRect FrameButton(int row) {
  return {kFrameButtonLeft, 360 + row * 720, kFrameButtonWidth, 615};
}

// A picture of the guide; a click on it may run a command.
class GuidePicture final : public QLabel {
 public:
  explicit GuidePicture(QWidget* parent) : QLabel(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
  }
  // While this is empty the picture behaves as a plain label.
  std::function<void()> clicked;

 protected:
  // Accepting the press makes this widget the receiver of the matching release. Left to QLabel,
  // the press could pass on to the parent and the release would go there too.
  void mousePressEvent(QMouseEvent* event) override {
    if (clicked && event->button() == Qt::LeftButton) {
      event->accept();
      return;
    }
    QLabel::mousePressEvent(event);
  }
  // The command runs on release, and only with the pointer still over the picture, so dragging off
  // cancels the click. The base class is called after the callback, so the callback must not
  // delete this picture.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (clicked && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
      clicked();
    QLabel::mouseReleaseEvent(event);
  }
};

}  // namespace

// The panel starts at 240, and the same 240 is left on its right; the border and the frames reach
// 120 into both margins.
int MainWindow::contentWidthTwips() { return PanelWidth() + 480; }
int MainWindow::contentHeightTwips() { return FrameTop() + kFrameHeight + 120; }

// The order matters: content_ must exist before the build methods parent widgets to it, and every
// captioned widget must be recorded before the fitting scale is searched. The panel's signals are
// connected once it is built, so a reshape raised during its own construction does not reach
// showGuide(), which needs the frames to exist.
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
  // The content's own resize is watched because its height, unlike the window's, leaves out the
  // menu bar.
  content_->installEventFilter(this);
  layout->addWidget(content_, 1);
  buildMenus();

  buildSplash();
  panel_ = new CommandPanel(session, ui, content_);
  panel_->setObjectName(QStringLiteral("VUZAZEV11"));
  panel_->move(TwipScale().px(240), TwipScale().py(240));
  panel_->hide();
  connect(panel_, &CommandPanel::reshape, this, &MainWindow::showGuide);
  connect(panel_, &CommandPanel::heightChange, this, &MainWindow::setHeightTwips);
  buildStepRow();
  buildGuide();

  // The smallest scale at which every caption shows whole at the desktop's font.
  fitScale_ = 1.0;
  while (fitScale_ < kMaxFitScale && !captionsFit(fitScale_)) fitScale_ += kFitScaleStep;
  // The search ends at the first scale that passes captionsFit(), or once the cap is reached
  // whether or not the captions fit. fitScale_ then stays the lower limit for later resizes.
  scale_ = TwipScale(fitScale_, fitScale_);
  relayout();
  const QSize content = naturalContentSize();
  resize(content.width(), content.height() + menuBar_->sizeHint().height());

  // Start-up: step 0 of the guide.
  session_.panel.lastStep = 15;
  session_.panel.currentStep = 0;
  showGuide();
}

// The splash of step 0 (the program's name, drawn here) and the border around the panel.
void MainWindow::buildSplash() {
  // Splash of step 0: the program's name, drawn here.
  auto* splash = new QLabel(QStringLiteral("DUVRA"), content_);
  splash->setObjectName(QStringLiteral("Picture1"));
  QFont title(QStringLiteral("Arial"));
  title.setPointSize(48);
  title.setBold(true);
  splash->setFont(title);
  splash->setAlignment(Qt::AlignCenter);
  splash->setStyleSheet(QStringLiteral("color: rgb(0,128,0); background: rgb(224,255,255);"));
  // The splash takes the same rectangle as the panel; showGuide() shows one and hides the other.
  place(splash, {240, 240, PanelWidth(), PanelHeight()});
  splash_ = splash;

  auto* border = new QFrame(content_);
  border->setObjectName(QStringLiteral("Shape1"));
  border->setFrameStyle(QFrame::Box | QFrame::Plain);
  border->setForegroundRole(QPalette::Highlight);
  place(border, {120, 120, PanelWidth() + 240, PanelHeight() + 240});
  // Lowered so that the frame, which is larger than the panel, stays behind it and the splash.
  border->lower();
}

// The guide's row: "<<  Previous", the step caption, ">>       Next", the guide label, and the
// hidden "On Top" toggle.
void MainWindow::buildStepRow() {
  const int row = GuideRowTop();
  previous_ = new WrappingButton(QStringLiteral("<<  Previous"), content_);
  previous_->setObjectName(QStringLiteral("Command2"));
  previous_->setFont(GuideFont());
  place(previous_, {120, row, 1335, 855});
  connect(previous_, &QPushButton::clicked, this, [this] { panel_->controller().PreviousStep(); });

  auto* stepCaption = new QLabel(QStringLiteral(" Step:"), content_);
  stepCaption->setObjectName(QStringLiteral("Label2"));
  place(stepCaption, {1560, row, 735, 375});

  next_ = new WrappingButton(QStringLiteral(">>       Next"), content_);
  next_->setObjectName(QStringLiteral("Command3"));
  next_->setFont(GuideFont());
  place(next_, {2520, row, 1095, 855});
  connect(next_, &QPushButton::clicked, this, [this] { panel_->controller().NextStep(); });

  guideLabel_ = new QLabel(content_);
  guideLabel_->setObjectName(QStringLiteral("Label1"));
  guideLabel_->setFont(GuideFont());
  guideLabel_->setWordWrap(true);
  guideLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  guideLabel_->setAutoFillBackground(true);
  guideLabel_->setBackgroundRole(QPalette::ToolTipBase);
  guideLabel_->setForegroundRole(QPalette::ToolTipText);
  // The right edge falls at PanelWidth() + 360, in line with the border and the step frames.
  place(guideLabel_, {3720, row - 120, PanelWidth() + 360 - 3720, 1095});

  // Hidden at design time; nothing shows it.
  onTopToggle_ = new QPushButton(QStringLiteral("<<"), content_);
  onTopToggle_->setObjectName(QStringLiteral("Command1"));
  onTopToggle_->setToolTip(QStringLiteral("On Top"));
  place(onTopToggle_, {11280, 1080, 495, 375});
  onTopToggle_->hide();
  // The caption itself holds the state: "<<" means the window is not on top yet, ">>" that it is.
  connect(onTopToggle_, &QPushButton::clicked, this, [this] {
    if (onTopToggle_->text() == QStringLiteral("<<")) {
      onTopToggle_->setText(QStringLiteral(">>"));
      OnTop(*this);
    } else {
      onTopToggle_->setText(QStringLiteral("<<"));
      NotOnTop(*this);
    }
  });
}

// Only records the place, in content coordinates. The geometry is set in relayout(), so a widget
// added later stays unplaced until that runs again.
void MainWindow::place(QWidget* widget, TwipRect where) { placed_.push_back({widget, where}); }

// Here the place is relative to the step frame that is the widget's parent, not to the content.
void MainWindow::placeInFrame(QWidget* widget, TwipRect where) {
  placedInFrames_.push_back({widget, where});
}

// Uses fitScale_ rather than scale_, so the answer stays the same after the user has enlarged the
// window.
QSize MainWindow::naturalContentSize() const {
  const TwipScale natural(fitScale_, fitScale_);
  return QSize(natural.px(contentWidthTwips()), natural.py(contentHeightTwips()));
}

// Measures each caption in its widget's own font against the recorded place at the trial scale. No
// geometry changes, so the constructor can try scale after scale before laying anything out.
bool MainWindow::captionsFit(double scale) const {
  if (!panel_->captionsFit(scale)) return false;
  const TwipScale at(scale, scale);
  auto fits = [&](CaptionKind kind, const QWidget* widget, const QString& caption,
                  const TwipRect& where) {
    return CaptionFits(kind, widget->font(), widget->style(), caption, at.rect(where).size());
  };
  for (const auto& [widget, where] : placed_) {
    if (widget == guideLabel_) {
      // The label's text changes with the step, so every step's text is measured, not just the one
      // on show. Steps without a label text are passed over.
      for (int step = 0; step <= kLastGuideStep; ++step) {
        const auto label = GuidePageOf(step).label;
        if (label && !fits(CaptionKind::Wrapped, widget, Q(*label), where)) return false;
      }
    } else if (auto* button = qobject_cast<const QPushButton*>(widget)) {
      // Hidden buttons do not count, which keeps the "<<" toggle from forcing a larger scale.
      if (!widget->isHidden() && !fits(CaptionKind::Button, widget, button->text(), where))
        return false;
    } else if (auto* label = qobject_cast<const QLabel*>(widget)) {
      if (widget != splash_ && !fits(CaptionKind::Label, widget, label->text(), where))
        return false;
    }
  }
  for (const auto& [widget, where] : placedInFrames_) {
    if (auto* button = qobject_cast<const QPushButton*>(widget)) {
      // The step frames are measured even while hidden, since the scale must suit each step.
      // Labels without text, such as the pictures, are passed over below.
      if (!fits(CaptionKind::Button, widget, button->text(), where)) return false;
    } else if (auto* label = qobject_cast<const QLabel*>(widget);
               label != nullptr && !label->text().isEmpty()) {
      if (!fits(CaptionKind::Label, widget, label->text(), where)) return false;
    }
  }
  return true;
}

void MainWindow::relayout() {
  for (const auto& [widget, where] : placed_) widget->setGeometry(scale_.rect(where));
  for (const auto& [widget, where] : placedInFrames_) widget->setGeometry(scale_.rect(where));
  panel_->move(scale_.px(240), scale_.py(240));
  panel_->setScale(scale_);
  // Comes last because the pictures are painted to the size their labels have just been given.
  refreshPictures();
}

void MainWindow::setPictureSource(PictureSource source) {
  pictures_ = std::move(source);
  refreshPictures();
}

// Only the pictures on show are drawn; a picture already drawn at its size stays.
void MainWindow::refreshPictures() {
  auto draw = [](QLabel* label, const std::function<QImage(QSize)>& paint) {
    // A picture skipped here is painted by a later call; showGuide() makes one after it changes
    // what is visible.
    if (!paint || label->isHidden()) return;
    // The size inside the label's sunken frame, which is the room the pixmap really has.
    const QSize size = label->contentsRect().size();
    const QPixmap shown = label->pixmap();
    if (!shown.isNull() && shown.size() == size) return;
    label->setPixmap(QPixmap::fromImage(paint(size)));
  };
  if (pictures_.splash)
    draw(static_cast<QLabel*>(splash_), [this](QSize size) { return pictures_.splash(size); });
  if (!pictures_.step) return;
  for (int frame = 0; frame < kGuideFrameCount; ++frame) {
    // Hiding a frame does not mark its child pictures as hidden, so the frame itself has to be
    // tested.
    if (frames_[static_cast<std::size_t>(frame)].frame->isHidden()) continue;
    for (int picture = 0; picture < 2; ++picture)
      draw(guidePicture(frame, picture),
           [this, frame, picture](QSize size) { return pictures_.step(frame, picture, size); });
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize) {
    // A window larger than the fitting size spreads the places over its width and height.
    const double x = content_->width() * static_cast<double>(kTwipsPerPixel) / contentWidthTwips();
    const double y =
        content_->height() * static_cast<double>(kTwipsPerPixel) / contentHeightTwips();
    // Each axis is limited on its own. With a fitScale_ of 1.25, a window giving x = 1.5 and y =
    // 1.1 is laid out at 1.5 by 1.25, so below the fitting size the content is cut off rather than
    // shrunk.
    const TwipScale wanted(std::max(fitScale_, x), std::max(fitScale_, y));
    if (wanted.x() != scale_.x() || wanted.y() != scale_.y()) {
      scale_ = wanted;
      relayout();
    }
  }
  // The event is passed on, so the content still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

void MainWindow::buildGuide() {
  for (int index = 0; index < kGuideFrameCount; ++index) {
    auto& guide = frames_[static_cast<std::size_t>(index)];
    auto* frame = new QFrame(content_);
    frame->setObjectName(QStringLiteral("Frame1_%1").arg(index));
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    place(frame, {120, FrameTop(), FrameWidth(), kFrameHeight});
    frame->hide();
    guide.frame = frame;
    guide.text = new QPlainTextEdit(frame);
    guide.text->setReadOnly(true);
    guide.text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The text of these two frames keeps its lines unwrapped and scrolls sideways instead.
    if (index == 3 || index == 9) {
      guide.text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      guide.text->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
    placeInFrame(guide.text, kFrameText);
    for (std::size_t k = 0; k < guide.pictures.size(); ++k) {
      auto* picture = new GuidePicture(frame);
      // Numbering goes on from the splash, Picture1: frame 0 holds Picture2 and Picture3, frame 12
      // holds Picture26 and Picture27.
      picture->setObjectName(QStringLiteral("Picture%1").arg(2 * index + 2 + static_cast<int>(k)));
      placeInFrame(picture, kFramePictures[k]);
      guide.pictures[k] = picture;
    }
  }
  // The step's buttons right of its pictures.
  std::array<int, kGuideFrameCount> placed{};
  // placed counts the buttons already put in each frame, so the order of GuideButtons() decides
  // the rows: a frame's first button goes to top 360, its second to 1080.
  for (const auto& spec : GuideButtons()) {
    auto& guide = frames_[static_cast<std::size_t>(spec.frame)];
    auto* button = new WrappingButton(Q(spec.caption), guide.frame);
    placeInFrame(button, FrameButton(placed[static_cast<std::size_t>(spec.frame)]++));
    if (spec.runs) {
      // Copied out so the click handler holds the command by value and not a reference to the
      // loop's spec. A spec without a command gets a button with no click handler.
      const Control command = *spec.runs;
      connect(button, &QPushButton::clicked, this, [this, command] { runFromGuide(command); });
    }
    guide.buttons.push_back(button);
  }
  auto caption = [this](int frame, std::string_view text, int top) {
    auto* label = new QLabel(Q(text), frames_[static_cast<std::size_t>(frame)].frame);
    placeInFrame(label, {kFrameButtonLeft, top, kFrameButtonWidth, 255});
  };
  // A caption is 255 high: at 80 it ends at 335, just above the first button at 360, and at 1040
  // it starts below that button's end at 975.
  caption(4, kFrame4Caption, 80);
  caption(5, kFrame5Caption, 1040);
  // The Solve frame's first picture runs View.
  static_cast<GuidePicture*>(guidePicture(12, 0))->clicked = [this] {
    runFromGuide(Control::View);
  };
}

// The signal goes out before the command runs, so a directly connected listener hears of it ahead
// of the command's effects.
void MainWindow::runFromGuide(Control command) {
  emit guideRuns(static_cast<int>(command));
  panel_->controller().Run(command);
}

// Lists buttons and text labels, the hidden toggle included, and leaves out the splash and the
// guide pictures. GuidePicture has no Q_OBJECT, so dynamic_cast is what tells it from an ordinary
// label.
std::vector<QWidget*> MainWindow::captionedWidgets() const {
  std::vector<QWidget*> widgets;
  for (const auto& [widget, where] : placed_)
    if (widget != splash_ &&
        (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget)))
      widgets.push_back(widget);
  for (const auto& [widget, where] : placedInFrames_)
    if (qobject_cast<QAbstractButton*>(widget) ||
        (qobject_cast<QLabel*>(widget) && dynamic_cast<GuidePicture*>(widget) == nullptr))
      widgets.push_back(widget);
  return widgets;
}

// Topmost, at the screen's top left corner, 850 x 150 pixels.
void MainWindow::OnTop(QWidget& form) {
  form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  form.setGeometry(0, 0, 850, 150);
  // Changing a window flag hides the window in Qt, so it has to be shown again.
  form.show();
}

// No longer topmost, at the screen's top left corner, 850 x 350 pixels.
void MainWindow::NotOnTop(QWidget& form) {
  form.setWindowFlag(Qt::WindowStaysOnTopHint, false);
  form.setGeometry(0, 0, 850, 350);
  form.show();
}

void MainWindow::buildMenus() {
  // Holds a pointer to the member, not the function, and looks it up when the action fires.
  // Commands set after the menus are built therefore work, and an empty one does nothing.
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
  // Goes through close(), so quitting from the menu meets the same check in closeEvent() as
  // closing the window.
  file->addAction(QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), this,
                  [this] { close(); });
  windowMenu_ = menuBar_->addMenu(QStringLiteral("&Window"));
  drawingWindowAction_ =
      windowMenu_->addAction(QStringLiteral("&Drawing Window"), QKeySequence(Qt::CTRL | Qt::Key_D),
                             this, call(&DrawingCommands::showDrawingWindow));
  connect(windowMenu_, &QMenu::aboutToShow, this, &MainWindow::listOpenWindows);
}

void MainWindow::listOpenWindows() {
  // actions() returns a copy of the list, so removing entries inside the loop does not disturb it.
  // The separator added last time is removed as well.
  for (QAction* action : windowMenu_->actions()) {
    if (action != drawingWindowAction_) {
      windowMenu_->removeAction(action);
      action->deleteLater();
    }
  }
  if (!otherWindows_) return;
  std::vector<QPointer<QWidget>> windows = otherWindows_();
  // Windows destroyed in the meantime are dropped first, because the sort below dereferences each
  // pointer.
  std::erase_if(windows, [](const QPointer<QWidget>& window) { return window.isNull(); });
  // In the order of their captions, the same each time the menu opens.
  std::stable_sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
    return a->windowTitle() < b->windowTitle();
  });
  if (!windows.empty()) windowMenu_->addSeparator();
  int number = 0;
  for (const QPointer<QWidget>& window : windows) {
    // Numbered for the keyboard; an ampersand of the caption shows as itself.
    QString caption = window->windowTitle();
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // A second window titled "A & B" becomes "&2 A && B". The caption is filled in last, so a "%1"
    // inside it is not taken for a placeholder.
    windowMenu_->addAction(QStringLiteral("&%1 %2").arg(++number).arg(caption), this, [window] {
      // The window may be destroyed after the menu was filled; the captured QPointer is then null.
      if (window != nullptr) ui::qt::BringToFront(*window);
    });
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Closing the main window ends the program, once the drawings' changes are settled.
  if (drawingCommands_.quit && !drawingCommands_.quit()) {
    // Ignoring the event keeps the window open. Without a quit command set, the close is accepted
    // at once.
    event->ignore();
    return;
  }
  event->accept();
}

std::vector<QPushButton*> MainWindow::guideButtons(int frame) const {
  return frames_[static_cast<std::size_t>(frame)].buttons;
}

void MainWindow::showGuide() {
  // All frames are hidden first, so at most one shows and a page without a frame shows none.
  // Whatever else a page leaves unset, the label text or the choice of panel or splash, stays as
  // the step before left it.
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
  // Must follow the show() calls above, since hidden pictures are not painted.
  refreshPictures();
}

// Text Window: the window takes the height asked for, at the layout's scale; when the log comes
// back the window also gives back the room of the step guide it had before.
void MainWindow::setHeightTwips(float heightTwips) {
  // A maximized or full-screen window would not keep the height set below.
  if (isMaximized() || isFullScreen()) showNormal();
  if (heightTwips < kHeightLogShown) {
    // Zero means no height is remembered. A second request to hide the log keeps the first value:
    // from 900, hiding twice and then showing the log returns to 900.
    if (heightBeforeLogHidden_ == 0) heightBeforeLogHidden_ = height();
    const TwipScale natural(fitScale_, fitScale_);
    resize(width(), menuBar_->sizeHint().height() + natural.py(static_cast<int>(heightTwips)));
  } else {
    // If the log was not hidden before, the window takes the natural content height plus the menu
    // bar.
    const int restored = heightBeforeLogHidden_ != 0
                             ? heightBeforeLogHidden_
                             : naturalContentSize().height() + menuBar_->sizeHint().height();
    heightBeforeLogHidden_ = 0;
    resize(width(), restored);
  }
}

}  // namespace duvra::panel
