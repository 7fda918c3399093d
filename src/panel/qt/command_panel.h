#pragma once
// The command panel as a Qt widget: every button, list, box and label placed from the twip tables,
// the highlight frames, the log window, the status bar panels and the progress bar. It is the
// ui service's status, progress and log sink, and the form of a PanelController.

#include "panel/controls.h"
#include "panel/panel_controller.h"
#include "panel/panel_view.h"
#include "panel/qt/twip_layout.h"
#include "session/session.h"
#include "ui/service.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;

namespace duvra::panel {

class HighlightFrame;

class CommandPanel final : public QWidget,
                           public PanelView,
                           public ui::StatusSink,
                           public ui::ProgressSink,
                           public ui::LogSink {
  Q_OBJECT
 public:
  // Builds the controls, connects itself as the service's sinks and runs the panel's creation.
  CommandPanel(session::Session& session, ui::Service& ui, QWidget* parent = nullptr);
  ~CommandPanel() override;

  PanelController& controller() { return *controller_; }
  QAbstractButton* button(Control control) const;
  QComboBox* list(Field list) const;
  QLineEdit* box(Field field) const;
  QPlainTextEdit* logBox() const { return log_; }
  QProgressBar* progressBar() const { return progress_; }
  QString statusText() const;    // status bar panel 1
  QString progressText() const;  // status bar panel 3
  QWidget* highlight(int frame) const;

  // The panel's extent as designed, in twips: the designed size, grown to hold every control.
  static int designWidthTwips();
  static int designHeightTwips() { return kPanelHeightTwips; }
  // Whether every caption of the panel shows whole when the layout is scaled by `scale`.
  bool captionsFit(double scale) const;
  // Places every control for `scale` and takes the panel's size at that scale.
  void setScale(TwipScale scale);
  const TwipScale& scale() const { return scale_; }
  // The Active Document list after drawings were opened, closed or saved under another name:
  // the open drawings, the active one shown.
  void refreshDocumentNames();

  // PanelView
  void SetControlEnabled(Control control, bool enabled) override;
  bool ControlEnabled(Control control) const override;
  void FocusControl(Control control) override;
  bool Checked(Control checkBox) const override;
  void SetHighlightVisible(int frame, bool visible) override;
  bool HighlightVisible(int frame) const override;
  void SetLogVisible(bool visible) override;
  bool LogVisible() const override;
  void SetFieldEnabled(Field field, bool enabled) override;
  bool FieldEnabled(Field field) const override;
  void SetListEntries(Field list, const std::vector<std::string>& entries) override;
  std::vector<std::string> ListEntries(Field list) const override;
  void SetListIndex(Field list, int index) override;
  int ListIndex(Field list) const override;
  void SetFieldText(Field field, std::string_view text) override;
  std::string FieldText(Field field) const override;
  void RaiseReshape() override { emit reshape(); }
  void RaiseHeightChange(float heightTwips) override { emit heightChange(heightTwips); }
  void ShowProjectForm() override;
  void ShowImportForm() override;
  bool ImportChoiceSelected() const override;
  QWidget* importWindow() const { return importWindow_; }
  void ShowProfileDesigner() override;
  // The profile designer's window while it is open (null otherwise).
  QWidget* designerWindow() const { return designerWindow_; }
  void ShowTable(session::TableRequest table) override;
  void ShowOutputConfig() override;
  // The table window while it is open (null otherwise).
  QWidget* tableWindow() const { return tableWindow_; }
  void ShowAsbuiltWindow() override;
  // The as-built window while it is open (null otherwise).
  QWidget* asbuiltWindow() const { return asbuiltWindow_; }

  // ui::StatusSink, ProgressSink, LogSink
  void setStatus(std::string_view text) override;
  void setProgressValue(int percent) override;
  void setProgressText(std::string_view text) override;
  void setProgressVisible(bool visible) override;
  std::string logText() const override { return logText_; }
  void setLogText(std::string_view text) override;
  void appendToLog(std::string_view message) override;

 signals:
  // After every change of the step highlight.
  void reshape();
  // The height in twips the host window is to take (Text Window).
  void heightChange(float heightTwips);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildControls();
  void buildFields();
  QWidget* makeField(Field field);
  QComboBox* addCombo(Field field, bool editable);
  void addFieldLabel(const FieldSpec& spec);
  void buildStatusBar();
  void relayout();
  void placeLowerPart();
  void showProgressWhileItCounts();
  // The log box scrolled to its last line.
  void showLogEnd();
  QWidget* fieldWidget(Field field) const;
  // The two unnamed buttons, whose designed size holds no caption at any scale.
  static bool widenedToCaption(Control control);

  struct PlacedLabel {
    QLabel* label = nullptr;
    TwipRect place;  // the room above its field, up to the next control to the right
  };

  ui::Service& ui_;
  std::array<QAbstractButton*, kControlCount> buttons_{};
  std::array<HighlightFrame*, kFrameCount> highlights_{};
  std::map<Field, QWidget*> fields_;
  std::vector<PlacedLabel> labels_;
  TwipScale scale_;
  session::Session& session_;
  QPlainTextEdit* log_ = nullptr;
  QProgressBar* progress_ = nullptr;
  bool progressWanted_ = true;  // a command may hide the bar; it shows only while it counts
  QWidget* statusBar_ = nullptr;
  std::array<QLabel*, 3> statusPanels_{};
  std::string logText_;
  std::unique_ptr<PanelController> controller_;
  QPointer<QWidget> projectForm_;
  QPointer<QWidget> designerWindow_;
  std::unique_ptr<command::Feedback> designerFeedback_;
  QPointer<QWidget> tableWindow_;
  QPointer<QWidget> asbuiltWindow_;
  QPointer<QWidget> importWindow_;
};

}  // namespace duvra::panel
