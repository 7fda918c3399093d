#pragma once
// The output configuration window ("Output config ", Form4): a tab per report table, the
// catalogue list and the table's list with Add, Remove, default, Up and Down, the 5-line divider,
// the lines per page and Apply. Modeless; closing it saves nothing.

#include <QRect>
#include <QWidget>

#include <memory>
#include <string>

#include "model/project_criteria.h"
#include "model/settings.h"
#include "tables/output_config.h"
#include "ui/service.h"
#include "ui/service_feedback.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;

namespace duvra::tables {

// The window's pixels from twips at one scale; edges are scaled, so controls that touch in twips
// touch.
struct ConfigTwips {
  static constexpr int kTwipsPerPixel = 15;
  double scale = 1.0;
  int operator()(int twips) const { return static_cast<int>(twips * scale / kTwipsPerPixel + 0.5); }
  QRect operator()(int left, int top, int width, int height) const {
    const int x = (*this)(left), y = (*this)(top);
    return QRect(x, y, (*this)(left + width) - x, (*this)(top + height) - y);
  }
};

class OutputConfigWindow : public QWidget {
  Q_OBJECT
 public:
  OutputConfigWindow(model::SettingsTables& settings, const model::ProjectCriteria& criteria,
                     const model::ProgramFolders& folders, ui::Service& ui,
                     QWidget* parent = nullptr, const std::string& settingsPath = {});
  ~OutputConfigWindow() override;

  OutputConfig& config() { return *config_; }
  QTabBar& tabStrip() { return *tabs_; }
  QListWidget& catalogueList() { return *list1_; }
  QListWidget& tableList() { return *list2_; }
  QCheckBox& dividerBox() { return *check1_; }
  QLineEdit& linesPerPageBox() { return *text1_; }
  // "Add", "Remove", "default", "Up", "Down", "Apply".
  QPushButton& button(const QString& caption);

 private:
  void ShowTableList();
  void BuildTabs(const ConfigTwips& twips);
  void BuildLists(const ConfigTwips& twips);
  void BuildOptions(const ConfigTwips& twips);
  void WireButtons(const ConfigTwips& twips);

  ui::Service& ui_;
  ui::ServiceFeedback feedback_;
  std::unique_ptr<OutputConfig> config_;
  QTabBar* tabs_ = nullptr;
  QListWidget* list1_ = nullptr;
  QListWidget* list2_ = nullptr;
  QCheckBox* check1_ = nullptr;
  QLineEdit* text1_ = nullptr;
  bool showing_ = false;
};

// Shows the one output configuration window, loading it first when it is not open (the
// panel's ".." and the grid's "--" share it). `parent` owns it: pass the program's main
// window or the command panel, so that it closes with the program.
OutputConfigWindow* ShowOutputConfigWindow(model::SettingsTables& settings,
                                           const model::ProjectCriteria& criteria,
                                           const model::ProgramFolders& folders, ui::Service& ui,
                                           QWidget* parent, const std::string& settingsPath = {});

}  // namespace duvra::tables
