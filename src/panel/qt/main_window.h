#pragma once
// The main window "DUVRA": the command panel and, below it, the step guide (Previous, Next, the
// guide label and one frame per step with its text and buttons).

#include "panel/qt/command_panel.h"
#include "panel/guide.h"
#include "session/session.h"
#include "ui/service.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QMenuBar;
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
  QMenuBar* menuBar() const { return menuBar_; }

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

  // Shows the guide page of the current step.
  void showGuide();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct GuideFrame {
    QWidget* frame = nullptr;
    QPlainTextEdit* text = nullptr;
    std::vector<QPushButton*> buttons;
  };
  void buildMenus();
  void buildGuide();
  void setHeightTwips(float heightTwips);

  session::Session& session_;
  DrawingCommands drawingCommands_;
  QMenuBar* menuBar_ = nullptr;
  QWidget* content_ = nullptr;
  CommandPanel* panel_ = nullptr;
  QWidget* splash_ = nullptr;
  QPushButton* previous_ = nullptr;
  QPushButton* next_ = nullptr;
  QLabel* guideLabel_ = nullptr;
  std::array<GuideFrame, kGuideFrameCount> frames_{};
};

}  // namespace duvra::panel
