#pragma once
// The main window "DUVRA": the command panel and, below it, the step guide (Previous, Next, the
// guide label and one frame per step with its text and buttons).

#include "panel/guide.h"
#include "panel/qt/command_panel.h"
#include "panel/qt/twip_layout.h"
#include "session/session.h"
#include "ui/service.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QAbstractButton;
class QPlainTextEdit;
class QPushButton;

namespace duvra::panel {

class MainWindow final : public QWidget {
  Q_OBJECT
 public:
  MainWindow(session::Session& session, ui::Service& ui, QWidget* parent = nullptr);

  // What the window's menus do with the drawing window; the program provides them. quit
  // settles the drawings' changes and ends the program, or answers false to stay.
  struct DrawingCommands {
    std::function<void()> open, save, saveAs, showDrawingWindow;
    std::function<bool()> quit;
  };
  void setDrawingCommands(DrawingCommands commands) { drawingCommands_ = std::move(commands); }
  // The program's other open windows (all but this one and the drawing window), which the Window
  // menu lists below "Drawing Window" by their captions; choosing one brings it to the front,
  // restored when it was minimised. The program provides them.
  void setOtherWindows(std::function<std::vector<QPointer<QWidget>>()> windows) {
    otherWindows_ = std::move(windows);
  }
  QMenuBar* menuBar() const { return menuBar_; }
  QMenu* windowMenu() const { return windowMenu_; }

  CommandPanel& panel() { return *panel_; }
  QPushButton* previousButton() const { return previous_; }
  QPushButton* nextButton() const { return next_; }
  QLabel* guideLabel() const { return guideLabel_; }
  QWidget* splash() const { return splash_; }
  QWidget* guideFrame(int frame) const { return frames_[static_cast<std::size_t>(frame)].frame; }
  QPlainTextEdit* guideText(int frame) const {
    return frames_[static_cast<std::size_t>(frame)].text;
  }
  // The guide buttons of a frame, in the order of the guide table.
  std::vector<QPushButton*> guideButtons(int frame) const;
  // The two pictures of a frame (0 and 1).
  QLabel* guidePicture(int frame, int picture) const {
    return frames_[static_cast<std::size_t>(frame)].pictures[static_cast<std::size_t>(picture)];
  }
  // Who draws the guide's pictures: picture 0 or 1 of a frame, and the splash, at a size in
  // pixels. Drawn when shown and again when the layout changes their size.
  struct PictureSource {
    std::function<QImage(int frame, int picture, QSize size)> step;
    std::function<QImage(QSize size)> splash;
  };
  void setPictureSource(PictureSource source);

  // Every caption the window places itself (the panel's are the panel's).
  std::vector<QWidget*> captionedWidgets() const;
  // The hidden "On Top" toggle and what it calls.
  QAbstractButton* onTopToggle() const { return onTopToggle_; }
  static void OnTop(QWidget& form);
  static void NotOnTop(QWidget& form);

  // The smallest scale at which every caption of the window and the panel fits.
  double fitScale() const { return fitScale_; }
  const TwipScale& scale() const { return scale_; }
  // The size of the content (below the menu bar) that shows everything at the fitting scale.
  QSize naturalContentSize() const;

  // Shows the guide page of the current step.
  void showGuide();

 signals:
  // A guide button or picture runs the panel's command `control` (a Control).
  void guideRuns(int control);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct GuideFrame {
    QWidget* frame = nullptr;
    QPlainTextEdit* text = nullptr;
    std::array<QLabel*, 2> pictures{};
    std::vector<QPushButton*> buttons;
  };
  // A widget and its place in twips, on the window's content or inside a guide frame.
  struct Placed {
    QWidget* widget = nullptr;
    TwipRect place;
  };
  void buildMenus();
  // The Window menu as it is about to show: "Drawing Window", then the other open windows.
  void listOpenWindows();
  void buildSplash();
  void buildStepRow();
  void buildGuide();
  void setHeightTwips(float heightTwips);
  void place(QWidget* widget, TwipRect place);
  void placeInFrame(QWidget* widget, TwipRect place);
  bool captionsFit(double scale) const;
  void relayout();
  void runFromGuide(Control command);
  void refreshPictures();

  static int contentWidthTwips();
  static int contentHeightTwips();

  session::Session& session_;
  DrawingCommands drawingCommands_;
  std::function<std::vector<QPointer<QWidget>>()> otherWindows_;
  QMenuBar* menuBar_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QAction* drawingWindowAction_ = nullptr;
  QWidget* content_ = nullptr;
  CommandPanel* panel_ = nullptr;
  QWidget* splash_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QLabel* guideLabel_ = nullptr;
  std::array<GuideFrame, kGuideFrameCount> frames_{};
  QPushButton* onTopToggle_ = nullptr;
  std::vector<Placed> placed_;
  std::vector<Placed> placedInFrames_;
  double fitScale_ = 1.0;
  TwipScale scale_;
  int heightBeforeLogHidden_ = 0;
  PictureSource pictures_;
};

}  // namespace duvra::panel
