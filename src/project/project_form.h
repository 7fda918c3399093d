#pragma once
// The project form's contents and behaviour without widgets: eight tabs drawn into two shared
// frames (the simple pages' fifteen caption/box rows, the option pages' mode buttons and value
// boxes), the rules that store a page back into the criteria, Pick and View. The Qt window
// (project/qt) shows this state and forwards the user's actions.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acad/acad_context.h"
#include "acad/criteria_fields.h"
#include "project/infiltration_table.h"

namespace duvra::project {

enum class Tab {
  Title = 1,
  Criteria,
  Population1,
  Population2,
  Infiltration,
  Inflow,
  Storm,
  SheetIndex
};
inline constexpr std::array<const char*, 8> kTabCaptions = {
    "Title",        "Criteria", "Population(1)", "Population(2)",
    "Infiltration", "Inflow",   "Storm",         "Sheet Index"};

struct BoxRow {
  std::string caption;
  std::string text;
  bool visible = false;         // the box
  bool captionVisible = false;  // its caption (the option pages show and hide it on its own)
  // The text the box was filled with: a box whose text is still this one was not typed into and
  // is neither judged nor stored, so a stored value is never refused for being looked at.
  std::string shown;
  bool Typed() const { return text != shown; }
};

inline constexpr int kPageRows = 15;
inline constexpr int kValueBoxes = 6;
inline constexpr int kModeOptions = 4;
inline constexpr int kQmaxOptions = 5;
inline constexpr std::array<const char*, kQmaxOptions> kQmaxCaptions = {
    "Qpeak1+Qinflow+Qadd", "Qpeak1+Qinfilt1 +Qinflow + Qadd", "Qpeak1+Qadd",
    "Qpeak1+Qadd * Connect", "Qpeak1"};

// The simple pages' frame.
struct PageFrame {
  bool visible = false;
  std::string caption;  // names the page whose rows the boxes hold
  std::array<BoxRow, kPageRows> rows;
  bool pickVisible = false;
  bool border = true;  // switched off by the Title page, for the rest of the form's life
};

// The option pages' frame.
struct OptionFrame {
  bool visible = false;
  std::string caption;
  std::array<std::string, kModeOptions> optionCaptions;
  int checkedOption = -1;  // -1: none
  std::array<BoxRow, kValueBoxes> boxes;
  bool viewVisible = false;
  bool qmaxVisible = false;
  int checkedQmax = -1;
  bool border = true;  // switched off by the Population(1) page, for the rest of the form's life
};

class ProjectForm {
 public:
  // Pick writes where the program's folders say nothing; View fills `table`, which the form's
  // window shows.
  ProjectForm(acad::AcadContext& context, InfiltrationTable& table);

  PageFrame& Page() { return page_; }
  const PageFrame& Page() const { return page_; }
  OptionFrame& Options() { return options_; }
  const OptionFrame& Options() const { return options_; }
  std::optional<Tab> CurrentTab() const { return tab_; }

  // A tab chosen: the visible page is stored first, then the chosen page is built from the
  // criteria as they are now. Only boxes typed into are stored; one the criterion refuses (see
  // criteria::TextFault) keeps its criterion as it was, and one message says which.
  void ChooseTab(Tab tab);
  // A mode button checked (by the user or a page builder): shows the boxes of that mode.
  void CheckOption(int option);
  void CheckQmax(int option) { options_.checkedQmax = option; }

  // Stores the simple page / the option page named by its frame's caption.
  void Update1();
  void ProjectUpdate();

  // "Pick": a point from the drawing window; the sheet origin rows show it to the nearest
  // hundred (x less 8.7). Stored only when the page is saved.
  void Pick();
  // "View": tabulates the density curve of a population page into the table, or just opens the
  // table on the infiltration and inflow pages. True when the table window is to be shown.
  bool View();
  // "Close" and the window's close box alike: the visible page is stored, then the record is
  // written to the drawing (false when that failed). The form always closes: a refused box keeps
  // its criterion as it was and the message says so.
  bool Close();
  bool IsOpen() const { return page_.visible || options_.visible; }
  // The form lost the focus: the value boxes 0 to 3 are hidden, their captions stay.
  void LostFocus();

 private:
  void BuildTitle();
  void BuildCriteria();
  void BuildStorm();
  void BuildSheetIndex();
  void BuildPopulation(bool first);
  void BuildInfiltration();
  void BuildInflow();
  void ShowPageFrame(const char* caption);
  void ShowOptionFrame(const char* caption, const std::array<const char*, kModeOptions>& options);
  void SetRow(int row, const char* caption, std::string text);
  void SetBox(int box, const char* caption, std::string text);
  void BuildRows(acad::criteria::Page page);
  void SaveRows(acad::criteria::Page page);
  void SaveCriteria();
  void SavePopulation(bool first);
  void SaveInfiltration();
  void SaveInflow();
  // Stores a typed box's text into a number criterion, unless the criterion refuses it: then the
  // box shows the value kept.
  void StoreNumber(int box, model::CriteriaNumber model::ProjectCriteria::*member);
  // A typed text the criterion refused, told with the value it keeps at the next TellRefusals.
  void Refuse(const acad::criteria::Criterion& criterion, const std::string& name,
              const std::string& typed, const std::string& why);
  // Every row and box as filled: what the user types from now on is told apart from it.
  void MarkShown();
  // One message for the values refused since the last one; true when there were any.
  bool TellRefusals();
  int TabulateCurve(double area1, double area2, double density1, double density2);

  acad::AcadContext& context_;
  InfiltrationTable& table_;
  std::optional<Tab> tab_;
  PageFrame page_;
  OptionFrame options_;
  // The peak factor rows as typed: shown again on the page while the form is open; the criteria
  // hold their leading numbers.
  std::array<std::optional<std::string>, 2> peakFactorTexts_;
  std::vector<std::string> refusals_;  // told at the next ChooseTab or Close
};

// The text a box shows for a number: plain decimal text, empty when unset.
std::string BoxText(const model::CriteriaNumber& value);
std::string BoxText(float value);

}  // namespace duvra::project
