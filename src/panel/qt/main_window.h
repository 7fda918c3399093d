#pragma once
// The main window "DUVRA": the command panel and, below it, the step guide (Previous, Next, the
// guide label and one frame per step with its text and buttons).

#include "panel/qt/command_panel.h"
#include "panel/guide.h"
#include "panel/session.h"
#include "ui/service.h"

#include <QWidget>

#include <array>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace duvra::panel {

class MainWindow final : public QWidget {
    Q_OBJECT
public:
    MainWindow(Session& session, ui::Service& ui, QWidget* parent = nullptr);

    CommandPanel& panel() { return *panel_; }
    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }
    QLabel* guideLabel() const { return guideLabel_; }
    QWidget* splash() const { return splash_; }
    QWidget* guideFrame(int frame) const { return frames_[static_cast<std::size_t>(frame)].frame; }
    QPlainTextEdit* guideText(int frame) const { return frames_[static_cast<std::size_t>(frame)].text; }
    // The guide buttons of a frame, in the order of the guide table.
    std::vector<QPushButton*> guideButtons(int frame) const;

    // Shows the guide page of the current step.
    void showGuide();

private:
    struct GuideFrame {
        QWidget* frame = nullptr;
        QPlainTextEdit* text = nullptr;
        std::vector<QPushButton*> buttons;
    };
    void buildGuide();
    void setHeightTwips(float heightTwips);

    Session& session_;
    CommandPanel* panel_ = nullptr;
    QWidget* splash_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* guideLabel_ = nullptr;
    std::array<GuideFrame, kGuideFrameCount> frames_{};
};

}  // namespace duvra::panel
