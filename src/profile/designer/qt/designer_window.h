#pragma once
// The profile designer's window ("Form2"): the sheet list and its scroll bar, the zoom bar and
// presets, the selection buttons, the Step label, the key help, and the profile view that paints
// the designer's display list.

#include <QFrame>
#include <QWidget>

#include <functional>
#include <string>

#include "command/feedback.h"
#include "model/settings.h"
#include "profile/designer/commands/designer_commands.h"
#include "profile/designer/designer.h"
#include "profile/designer/edits.h"
#include "profile/designer/keys.h"
#include "profile/designer/search.h"
#include "profile/designer/sheeting.h"
#include "profile/output/draw_panel.h"
#include "session/session.h"
#include "ui/service.h"

class QComboBox;
class QLabel;
class QVBoxLayout;
class QPushButton;
class QScrollBar;
class QToolBar;

namespace duvra::profile::output {
class TableFormatPanel;
}

namespace duvra::profile::designer {

class DrawFrame;
class EditPanel;
class SearchPanel;
class SheetPanel;

// Paints the display list of the designer's last screen pass.
class ProfileView : public QWidget {
  Q_OBJECT
 public:
  ProfileView(const Designer& designer, const model::SettingsTables& settings,
              QWidget* parent = nullptr);
  // Pixels per sheet unit at the current zoom.
  double PixelsPerUnit() const;
  int paintCount() const { return paintCount_; }
  // The key map whose last track-mode drag line is painted over the sheet.
  const KeyMap* keys = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const Designer& designer_;
  const model::SettingsTables& settings_;
  int paintCount_ = 0;
};

class DesignerWindow : public QWidget {
  Q_OBJECT
 public:
  DesignerWindow(session::Session& session, ui::Service& ui, command::Feedback& feedback,
                 model::ProgramFolders folders, QWidget* parent = nullptr);

  // Opens the designer on the session's solved network at its first sheet; false (with a
  // message shown) when there is nothing to show.
  bool Open();

  Designer& designer() { return designer_; }
  DesignEdits& edits() { return edits_; }
  KeyMap& keys() { return keys_; }
  EditPanel* editPanel() const { return editPanel_; }
  SearchFrame& search() { return search_; }
  SearchPanel* searchPanel() const { return searchPanel_; }
  SheetSettings& sheets() { return sheets_; }
  SheetPanel* sheetPanel() const { return sheetPanel_; }
  ProfileView* view() const { return view_; }
  QComboBox* sheetList() const { return sheetList_; }
  QScrollBar* sheetBar() const { return sheetBar_; }
  QScrollBar* zoomBar() const { return zoomBar_; }
  QLabel* stepValue() const { return stepValue_; }
  QFrame* helpFrame() const { return helpFrame_; }
  // The designer control inside the window.
  QWidget* control() const { return control_; }
  // The designer's toolbar and a button added to it.
  QToolBar* toolbar() const { return toolbar_; }
  QPushButton* AddToolButton(const QString& caption, const QString& tip);
  output::DrawPanel& draw() { return draw_; }
  DrawFrame* drawFrame() const { return drawFrame_; }

  // The window's rules for its control, in pixels (15 twips each).
  static constexpr int kMinimumFollowingHeight = 567;  // 8500 twips
  static constexpr int kBottomMargin = 67;             // 1000 twips
  static constexpr int kRightMargin = 33;              // 500 twips
  // Zoom bar units one notch of the mouse wheel moves.
  static constexpr int kZoomPerNotch = 5;
  // The button with this caption, or null.
  QPushButton* button(const QString& caption) const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Shows the designer's state in the controls (without running their handlers) and repaints.
  void Sync();
  void WidenForShownFrames();
  QPushButton* AddButton(const QString& caption, const QString& tip, void (Designer::*action)());
  // The parts of the window, in the order they are built.
  void AddNavigation(QVBoxLayout& column);
  void AddFrameButtons(QVBoxLayout& column);
  void AddKeyHelp(QVBoxLayout& column);
  void LayOutControl(const model::ProgramFolders& folders);
  void AddToolbar();
  void ConnectPanels();
  void OpenSearch();
  // Runs the designer command table's row of `command`, then shows the designer's state.
  command::Outcome Run(DesignerCommand command);
  // Runs an edit of the edit panel as a command step. While an edit or a command runs, a close
  // of the window waits for its end, as a drawing's close does.
  void RunEdit(const std::function<void()>& edit);
  // A command or an edit at work while it lives; the outermost one's end carries out a close
  // asked for meanwhile, once the event that ran it is over.
  class Work {
   public:
    explicit Work(DesignerWindow& window) : window_(window) { ++window_.working_; }
    ~Work() { window_.EndWork(); }
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

   private:
    DesignerWindow& window_;
  };
  void EndWork();

  // Keys and mouse of the profile view, or (`preview`) the older ones of the table-format
  // editor's row-colour preview.
  bool ViewEvent(QEvent* event, bool preview = false);
  // Fills the sheet list from the designer's sheets.
  void FillSheetList();

  Designer designer_;
  DesignEdits edits_;
  KeyMap keys_;
  SearchFrame search_;
  SearchPanel* searchPanel_ = nullptr;
  SheetSettings sheets_;
  SheetPanel* sheetPanel_ = nullptr;
  QWidget* viewShift_ = nullptr;
  EditPanel* editPanel_ = nullptr;
  int shownPass_ = -1;
  int wheelRest_ = 0;  // wheel turn short of a whole notch
  session::Session& session_;
  ui::Service& ui_;
  bool syncing_ = false;
  ProfileView* view_ = nullptr;
  QWidget* formatPreview_ = nullptr;
  QComboBox* sheetList_ = nullptr;
  QScrollBar* sheetBar_ = nullptr;
  QScrollBar* zoomBar_ = nullptr;
  QLabel* stepLabel_ = nullptr;
  QLabel* stepValue_ = nullptr;
  QFrame* helpFrame_ = nullptr;
  QWidget* control_ = nullptr;
  QWidget* controls_ = nullptr;
  std::vector<QPushButton*> buttons_;
  QToolBar* toolbar_ = nullptr;
  output::DrawPanel draw_;
  DesignerTools tools_;
  DrawFrame* drawFrame_ = nullptr;
  output::TableFormatPanel* formatPanel_ = nullptr;
  int working_ = 0;          // commands and edits at work
  bool closeAsked_ = false;  // a close came while one was at work
  bool closing_ = false;     // the close question is being asked
};

}  // namespace duvra::profile::designer
