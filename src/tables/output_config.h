#pragma once
// The output configuration ("Output config ") without its window: for each report table (T1 to
// T5 and Custom) the catalogue columns it shows, in order, at most 20; the table report's lines
// per page and 5-line divider. Tab changes and "default" change the column lists in memory;
// "Apply" saves them into the settings file.

#include <string>
#include <vector>

#include "command/feedback.h"
#include "model/project_criteria.h"
#include "model/settings.h"
#include "ui/service.h"

namespace duvra::tables {

inline constexpr int kOutputTabCount = 6;  // "Table1".."Table5", "Custom"
inline constexpr int kOutputListMax = 20;

class OutputConfig {
 public:
  // The window's load: the catalogue list, the lists read from the session's settings file
  // (`settingsPath`, as model::LocateSettingsFile reads it; when it exists and holds them, a
  // place repaired logged on `feedback`), the lines per page and divider, the first tab's list.
  // Apply saves the lists into the same file; its messages go to `feedback`.
  OutputConfig(model::SettingsTables& settings, const model::ProjectCriteria& criteria,
               model::ProgramFolders folders, command::Feedback& feedback,
               std::string settingsPath = {});

  static const std::vector<std::string>& TabNames();

  // List1: the catalogue entries offered; List2: the selected table's columns.
  const std::vector<std::string>& CatalogueList() const { return catalogue_; }
  const std::vector<std::string>& TableList() const { return list_; }
  int catalogueIndex = -1;  // selected entries, -1 none
  int tableIndex = -1;

  // The catalogue code of an entry: the number at its start, read up to its "-".
  static double EntryCode(const std::string& entry);

  int Tab() const { return tab_; }
  // Saves the list of the tab left into memory, then shows the chosen one (0..5).
  void SelectTab(int tab);
  // Shows the selected tab's list from the column lists in memory.
  void ShowList();
  // Saves the shown list into the selected tab's field (memory only).
  void SaveList();

  // "Add": false when the list is full ("Max Item=20" shown by the caller).
  bool Add();
  void Remove();
  void Up();
  void Down();
  void Default();

  // The rows-per-page box and the divider check box.
  std::string linesPerPageText;
  bool divider = false;

  // "Apply": asks " Are You Sure ?" (and whether to replace a read-only file) on `ui`, then saves
  // the list shown, the divider and the lines per page into memory and the column lists into the
  // settings file. False when not saved.
  bool Apply(ui::Service& ui);

 private:
  model::SettingsTables& settings_;
  command::Feedback& feedback_;
  model::ProgramFolders folders_;
  std::string settingsPath_;
  std::vector<std::string> heading1_;  // per code, 25 characters each
  std::vector<std::string> heading2_;
  std::vector<std::string> catalogue_;
  std::vector<std::string> list_;
  int tab_ = 0;
};

}  // namespace duvra::tables
