/*
 * Runs the tabs of the project form on two shared frames: page_ with simple rows, and options_
 * with mode buttons and value boxes. ChooseTab and Close first store the page being left, through
 * Update1 or ProjectUpdate, which recognise it by its frame's caption. Texts the criteria refuse
 * are collected on the way and told in one message. A new tab then refills the same rows or boxes,
 * so storing has to come before building. View borrows the infiltration table's rows to show a
 * population density curve.
 */
#include "project/project_form.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <type_traits>
#include <utility>
#include <variant>

#include "acad/criteria_fields.h"
#include "acad/drawing_helpers.h"
#include "project/project_record.h"
#include "support/numbers.h"

namespace duvra::project {

namespace {

constexpr support::NumberTextStyle kBoxStyle{.leadingBlank = false, .leadingZero = true};

// Option button k of the population and infiltration pages stands for mode 1, 2, 4 or 3.
constexpr std::array<std::int16_t, kModeOptions> kModeOfOption = {1, 2, 4, 3};
// The fourth button, which is mode 3 on the population and infiltration pages; the third button
// there is mode 4. On the inflow page the buttons run in plain order, so the same index is mode 4.
constexpr int kCurveOption = 3;

// Returns -1 for a mode that has no button, such as 0; the callers then leave all buttons
// unchecked. Mode 4 gives button 2 and mode 3 gives button 3.
int OptionOfMode(double mode) {
  for (int k = 0; k < kModeOptions; ++k) {
    if (kModeOfOption[k] == mode) return k;
  }
  return -1;
}

double Number(const std::string& text) { return support::Val(text); }

using acad::criteria::CriterionOf;
// The row numbers are looked up in the criteria table at compile time, so the special handling of
// these boxes follows them if they are moved there.
constexpr int kLoadFactorRow = CriterionOf(&model::ProjectCriteria::loadFactor).form.row;
constexpr std::array<int, 2> kPeakFactorRows = {
    CriterionOf(&model::ProjectCriteria::peakFactor1).form.row,
    CriterionOf(&model::ProjectCriteria::peakFactor2).form.row};

// The text a row's box shows for the member it holds.
struct RowText {
  const model::ProjectCriteria& c;
  std::string operator()(std::monostate) const { return {}; }
  std::string operator()(std::string model::ProjectCriteria::*member) const { return c.*member; }
  // The plain overload for string members is preferred over this template, so T is a number or
  // some other kind here.
  template <class T>
  std::string operator()(T model::ProjectCriteria::*member) const {
    if constexpr (std::is_same_v<T, model::CriteriaNumber> || std::is_same_v<T, float>) {
      return BoxText(c.*member);
    } else {
      return {};  // no simple page shows a member of another kind
    }
  }
};

// A row's text stored into the member it holds.
struct StoreRow {
  // Both members are references: the object must not outlive the criteria or the row text it is
  // built from. SaveRows uses it within a single expression.
  model::ProjectCriteria& c;
  const std::string& text;
  void operator()(std::monostate) const {}
  void operator()(std::string model::ProjectCriteria::*member) const { c.*member = text; }
  template <class T>
  void operator()(T model::ProjectCriteria::*member) const {
    // A member of a kind not listed here is left as it is, to match RowText, which shows an empty
    // text for it.
    if constexpr (std::is_same_v<T, model::CriteriaNumber>) {
      c.*member = Number(text);
    } else if constexpr (std::is_same_v<T, float>) {
      c.*member = static_cast<float>(Number(text));
    }
  }
};

constexpr std::array<const char*, kModeOptions> kPopulationOptions = {
    "Density input", "Population input", "Total Population input", "Density Curve"};
constexpr std::array<const char*, kModeOptions> kInfiltrationOptions = {
    "M3/(d)(km)", "M3/(d)(cm of dia)(km)", "LPCD Infiltration", "Infiltration Curve"};
constexpr std::array<const char*, kModeOptions> kInflowOptions = {
    "M3/ha (d)", "Percent of Average Flow", "LPCD Inflow", "Percent of Peak Flow"};

// A value box shown with its caption; its text stays.
void ShowBox(BoxRow& box, const char* caption) {
  box.caption = caption;
  box.visible = box.captionVisible = true;
}

// The third line's left caption keeps the form's own text.
constexpr const char* kThirdLineCaption = "Area3 :";
constexpr int kMaxPickTries = 3;
constexpr int kTableRows = kInfiltrationRows;

}  // namespace

std::string BoxText(const model::CriteriaNumber& value) {
  // A value that carries its own text is shown as that text; otherwise the number is formatted,
  // and a value that is not set gives an empty box.
  if (const std::string* text = value.Text()) return *text;
  return value ? support::NumberText(*value, kBoxStyle) : std::string();
}
std::string BoxText(float value) { return support::NumberText(value, kBoxStyle); }

ProjectForm::ProjectForm(acad::AcadContext& context, InfiltrationTable& table)
    : context_(context), table_(table) {
  options_.boxes[4].caption = kThirdLineCaption;
}

// --- Tabs and frames --------------------------------------------------------------------------

void ProjectForm::ChooseTab(Tab tab) {
  // The old page is stored before anything is built, because the build functions overwrite the
  // captions and texts that storing reads.
  if (page_.visible) Update1();
  if (options_.visible) ProjectUpdate();
  TellRefusals();
  tab_ = tab;
  switch (tab) {
    case Tab::Title:
      BuildTitle();
      page_.border = false;
      break;
    case Tab::Criteria: BuildCriteria(); break;
    case Tab::Population1:
      BuildPopulation(true);
      options_.border = false;
      break;
    case Tab::Population2: BuildPopulation(false); break;
    case Tab::Infiltration: BuildInfiltration(); break;
    case Tab::Inflow: BuildInflow(); break;
    case Tab::Storm: BuildStorm(); break;
    case Tab::SheetIndex: BuildSheetIndex(); break;
  }
  page_.pickVisible = tab == Tab::SheetIndex;
  // Must come after the build functions: BuildCriteria, for one, replaces texts after its rows
  // were filled, and those must count as shown, not as typed.
  MarkShown();
}

void ProjectForm::MarkShown() {
  for (BoxRow& row : page_.rows) row.shown = row.text;
  for (BoxRow& box : options_.boxes) box.shown = box.text;
}

void ProjectForm::ShowPageFrame(const char* caption) {
  page_.visible = true;
  options_.visible = false;
  // The caption is also the key by which Update1 picks the rows to store, so it must match the
  // text tested there.
  page_.caption = caption;
  for (BoxRow& row : page_.rows) {
    row.visible = false;
    row.caption.clear();
  }
}

void ProjectForm::SetRow(int row, const char* caption, std::string text) {
  page_.rows[row] = {caption, std::move(text), true, true, {}};
}

void ProjectForm::ShowOptionFrame(const char* caption,
                                  const std::array<const char*, kModeOptions>& options) {
  options_.visible = true;
  page_.visible = false;
  options_.caption = caption;
  for (int k = 0; k < kModeOptions; ++k) options_.optionCaptions[k] = options[k];
  // -1 means that no button is checked. The save functions then leave the mode and the value boxes
  // alone, so a mode without a button survives a visit to the page.
  options_.checkedOption = -1;
  options_.qmaxVisible = false;
}

void ProjectForm::SetBox(int box, const char* caption, std::string text) {
  // Sets caption and text only; whether the box is seen is decided by CheckOption.
  options_.boxes[box].caption = caption;
  options_.boxes[box].text = std::move(text);
}

// --- Simple pages -------------------------------------------------------------------------------

// The page's rows of the criteria table, filled from the criteria; a row without a caption is
// filled but not shown.
void ProjectForm::BuildRows(acad::criteria::Page page) {
  const model::ProjectCriteria& c = context_.criteria;
  for (const acad::criteria::Criterion& criterion : acad::criteria::kCriteria) {
    const acad::criteria::FormRow& form = criterion.form;
    if (form.page != page) continue;
    SetRow(form.row, form.caption, std::visit(RowText(c), criterion.item.member));
    page_.rows[form.row].visible = form.caption[0] != '\0';
  }
}

// The page's rows stored back: numbers are their texts' leading numbers. A row the criterion
// refuses shows the value kept.
void ProjectForm::SaveRows(acad::criteria::Page page) {
  model::ProjectCriteria& c = context_.criteria;
  for (const acad::criteria::Criterion& criterion : acad::criteria::kCriteria) {
    const acad::criteria::FormRow& form = criterion.form;
    if (form.page != page) continue;
    BoxRow& row = page_.rows[form.row];
    // An untouched box is skipped, so merely visiting a page does not replace a value with what
    // its formatted text reads back as.
    if (!row.Typed()) continue;
    const std::string fault = acad::criteria::TextFault(criterion, row.text);
    if (fault.empty()) {
      std::visit(StoreRow(c, row.text), criterion.item.member);
    } else {
      // The exchange puts the kept value back into the box and hands out the refused text for the
      // message.
      const std::string typed =
          std::exchange(row.text, std::visit(RowText(c), criterion.item.member));
      Refuse(criterion, acad::criteria::CriterionName(criterion), typed, fault);
    }
    // Whether stored or put back, the text now counts as shown, so a second save does not store or
    // refuse it again.
    row.shown = row.text;
  }
}

// Does for one option box what SaveRows does for a row. The member is passed in because the same
// box holds different criteria depending on the page and the checked button.
void ProjectForm::StoreNumber(int box, model::CriteriaNumber model::ProjectCriteria::*member) {
  model::ProjectCriteria& c = context_.criteria;
  BoxRow& row = options_.boxes[box];
  if (!row.Typed()) return;
  const acad::criteria::Criterion& criterion = acad::criteria::CriterionOf(member);
  const std::string fault = acad::criteria::TextFault(criterion, row.text);
  if (fault.empty()) {
    c.*member = Number(row.text);
  } else {
    const std::string typed = std::exchange(row.text, BoxText(c.*member));
    // The name is made of page and box captions, for example "Population1 Area1", as the user sees
    // them.
    Refuse(criterion, options_.caption + " " + support::TrimText(row.caption), typed, fault);
  }
  row.shown = row.text;
}

void ProjectForm::Refuse(const acad::criteria::Criterion& criterion, const std::string& name,
                         const std::string& typed, const std::string& why) {
  refusals_.push_back(acad::criteria::RefusalText(
      criterion, name, "\"" + support::TrimText(typed) + "\"", why, context_.criteria));
}

bool ProjectForm::TellRefusals() {
  if (refusals_.empty()) return false;
  std::string message;
  for (const std::string& refusal : refusals_) message += (message.empty() ? "" : "\n") + refusal;
  // The list is emptied before the message is shown, so a refusal is told once.
  refusals_.clear();
  context_.feedback.ShowMessage(message);
  return true;
}

void ProjectForm::BuildTitle() {
  ShowPageFrame("Title");
  BuildRows(acad::criteria::Page::Title);
}

void ProjectForm::BuildCriteria() {
  const model::ProjectCriteria& c = context_.criteria;
  ShowPageFrame("Basic Criteria");
  BuildRows(acad::criteria::Page::Criteria);
  // Once this page has been stored, its peak factor boxes come back with the text they had then;
  // before that they show the criteria's numbers.
  page_.rows[kPeakFactorRows[0]].text = peakFactorTexts_[0].value_or(BoxText(c.peakFactor1));
  page_.rows[kPeakFactorRows[1]].text = peakFactorTexts_[1].value_or(BoxText(c.peakFactor2));
}

void ProjectForm::BuildStorm() {
  ShowPageFrame("Storm data ");
  BuildRows(acad::criteria::Page::Storm);
  // Row 12 carries the note in its caption; its box is not shown.
  page_.rows[12].caption = "Note:  I =A /(T + C)^ B";
}

void ProjectForm::BuildSheetIndex() {
  ShowPageFrame("Sheet Index");
  BuildRows(acad::criteria::Page::SheetIndex);
}

void ProjectForm::Update1() {
  // The captions are compared letter by letter, including the blank at the end of "Storm data ". A
  // caption that matches none of these stores nothing.
  if (page_.caption == "Title") {
    SaveRows(acad::criteria::Page::Title);
  } else if (page_.caption == "Basic Criteria") {
    SaveCriteria();
  } else if (page_.caption == "Storm data ") {
    SaveRows(acad::criteria::Page::Storm);
    model::ProjectCriteria& c = context_.criteria;
    // Checked after the rows are stored: an area coefficient of 1.5 ends up as 1.
    if (model::Num(c.areaCoef) > 1.0) c.areaCoef = 1.0;
  } else if (page_.caption == "Sheet Index") {
    SaveRows(acad::criteria::Page::SheetIndex);
  }
}

void ProjectForm::SaveCriteria() {
  model::ProjectCriteria& c = context_.criteria;
  SaveRows(acad::criteria::Page::Criteria);
  // Follows SaveRows, which may just have stored a zero or negative load factor; such a factor
  // becomes 1.
  if (model::Num(c.loadFactor) <= 0.0) c.loadFactor = 1.0;
  BoxRow& loadFactorRow = page_.rows[kLoadFactorRow];
  // The box is corrected as well, and shown with it, so that the 1 put in here is not taken for
  // typing.
  if (Number(loadFactorRow.text) == 0.0) loadFactorRow.text = loadFactorRow.shown = "1";
  // The record holds numbers: a peak factor is its typed text's leading number.
  peakFactorTexts_[0] = page_.rows[kPeakFactorRows[0]].text;
  peakFactorTexts_[1] = page_.rows[kPeakFactorRows[1]].text;
}

// --- Option pages -------------------------------------------------------------------------------

void ProjectForm::BuildPopulation(bool first) {
  const model::ProjectCriteria& c = context_.criteria;
  ShowOptionFrame(first ? "Population1" : "Population2", kPopulationOptions);
  const std::int16_t mode = first ? c.population1Type : c.population2Type;
  if (mode == 3) {
    // Boxes 0 and 1 hold the two areas, boxes 2 and 3 the values that belong to them.
    // SavePopulation and View read them by the same indices.
    SetBox(0, "Area1 ", BoxText(first ? c.pop1CurveArea1 : c.pop2CurveArea1));
    SetBox(2, "Density1 ", BoxText(first ? c.pop1CurveDensity1 : c.pop2CurveDensity1));
    SetBox(1, "Area2 ", BoxText(first ? c.pop1CurveArea2 : c.pop2CurveArea2));
    SetBox(3, "Dencity2 ", BoxText(first ? c.pop1CurveDensity2 : c.pop2CurveDensity2));
  } else if (mode == 4) {
    options_.boxes[0].caption = "First ";
    options_.boxes[1].caption = "End ";
  }
  const int option = OptionOfMode(mode);
  // Comes after the texts are set: CheckOption gives the boxes their final captions and shows or
  // hides them, but leaves the texts alone.
  if (option >= 0) CheckOption(option);
}

void ProjectForm::BuildInfiltration() {
  model::ProjectCriteria& c = context_.criteria;
  ShowOptionFrame("Infiltration", kInfiltrationOptions);
  // Opening the tab already changes the criteria here: a type of 0 becomes mode 1, so that a
  // button can be checked.
  if (c.infiltrationType == 0) c.infiltrationType = 1;
  if (c.infiltrationType == 3) {
    SetBox(0, "Area1", BoxText(c.infiltCurveArea1));
    SetBox(2, "Infilt1", BoxText(c.infiltCurveValue1));
    SetBox(1, "Area2", BoxText(c.infiltCurveArea2));
    SetBox(3, "Infilt2", BoxText(c.infiltCurveValue2));
  } else {
    SetBox(0, "First", BoxText(c.infiltrationFirst));
    SetBox(1, "END", BoxText(c.infiltrationEnd));
  }
  const int option = OptionOfMode(c.infiltrationType);
  if (option >= 0) CheckOption(option);
  options_.qmaxVisible = true;
  // An option outside the buttons checks none of them, and SaveInfiltration then keeps the stored
  // option as it is.
  options_.checkedQmax = c.qmax1Option >= 0 && c.qmax1Option < kQmaxOptions ? c.qmax1Option : -1;
}

void ProjectForm::BuildInflow() {
  const model::ProjectCriteria& c = context_.criteria;
  ShowOptionFrame("Inflow", kInflowOptions);
  options_.qmaxVisible = true;
  const double mode = model::Num(c.inflowType);
  // The type is a number that may hold anything, so 2.5 or 0 matches no button and the page is
  // left without a checked one.
  if (mode != 1.0 && mode != 2.0 && mode != 3.0 && mode != 4.0) return;
  SetBox(0, "First", BoxText(c.inflowFirst));
  SetBox(1, "END", BoxText(c.inflowEnd));
  // Inflow modes follow the button order, so mode 4 is button 3; kModeOfOption does not apply.
  // SaveInflow adds the 1 back.
  CheckOption(static_cast<int>(mode) - 1);
}

void ProjectForm::CheckOption(int option) {
  if (option < 0 || option >= kModeOptions) return;
  // Affects the form alone; the criteria get the new mode when the page is stored. The page is
  // known by its caption, so ShowOptionFrame must have run before.
  options_.checkedOption = option;
  auto& boxes = options_.boxes;
  const bool infiltration = options_.caption == "Infiltration";
  const bool inflow = options_.caption == "Inflow";
  if (option != kCurveOption) {
    // The first two boxes are hidden here and shown again below for infiltration and inflow. On
    // the population pages these modes have no value boxes at all.
    for (int k = 0; k < 2; ++k) {
      boxes[k].visible = boxes[k].captionVisible = false;
      boxes[k].caption.clear();
    }
    if (infiltration || inflow) {
      ShowBox(boxes[0], "First");
      ShowBox(boxes[1], "End");
    }
    for (int k = 2; k < kValueBoxes; ++k) boxes[k].visible = boxes[k].captionVisible = false;
    options_.viewVisible = false;
    return;
  }
  if (infiltration) {
    const std::array<const char*, 4> captions = {"Area1", "Area2", "infilt1", "infilt2"};
    for (int k = 0; k < 4; ++k) ShowBox(boxes[k], captions[k]);
  } else if (inflow) {
    // On the inflow page the fourth button is "Percent of Peak Flow", not a curve, so it needs
    // just the First and End boxes.
    ShowBox(boxes[0], "First");
    ShowBox(boxes[1], "End");
    boxes[2].visible = boxes[2].captionVisible = false;
    boxes[3].visible = boxes[3].captionVisible = false;
  } else {
    const std::array<const char*, kValueBoxes> captions = {
        "Area1", "Area2", "Density1", "Density2", kThirdLineCaption, "Density3"};
    for (int k = 0; k < kValueBoxes; ++k) ShowBox(boxes[k], captions[k]);
  }
  options_.viewVisible = true;
}

void ProjectForm::ProjectUpdate() {
  if (options_.caption == "Infiltration") SaveInfiltration();
  if (options_.caption == "Inflow") SaveInflow();
  if (options_.caption == "Population2") SavePopulation(false);
  if (options_.caption == "Population1") SavePopulation(true);
}

void ProjectForm::SaveInfiltration() {
  model::ProjectCriteria& c = context_.criteria;
  // Stored before the mode is tested: the Qmax choice is kept even when no mode button is checked.
  if (options_.checkedQmax >= 0) c.qmax1Option = static_cast<std::int16_t>(options_.checkedQmax);
  if (options_.checkedOption < 0) return;
  c.infiltrationType = kModeOfOption[options_.checkedOption];
  // The checked button decides which members the boxes go to. Changing the button relabels the
  // boxes but keeps their texts, and StoreNumber skips untouched ones, so a First value that was
  // only displayed is not stored as an area.
  if (options_.checkedOption == kCurveOption) {
    StoreNumber(0, &model::ProjectCriteria::infiltCurveArea1);
    StoreNumber(2, &model::ProjectCriteria::infiltCurveValue1);
    StoreNumber(1, &model::ProjectCriteria::infiltCurveArea2);
    StoreNumber(3, &model::ProjectCriteria::infiltCurveValue2);
  } else {
    StoreNumber(1, &model::ProjectCriteria::infiltrationEnd);
    StoreNumber(0, &model::ProjectCriteria::infiltrationFirst);
  }
}

void ProjectForm::SaveInflow() {
  // Without a mode the boxes were never filled from the inflow values: nothing to store.
  if (options_.checkedOption < 0) return;
  model::ProjectCriteria& c = context_.criteria;
  c.inflowType = options_.checkedOption + 1;
  StoreNumber(1, &model::ProjectCriteria::inflowEnd);
  StoreNumber(0, &model::ProjectCriteria::inflowFirst);
}

void ProjectForm::SavePopulation(bool first) {
  if (options_.checkedOption < 0) return;
  model::ProjectCriteria& c = context_.criteria;
  (first ? c.population1Type : c.population2Type) = kModeOfOption[options_.checkedOption];
  // Just the curve mode has boxes on the population pages; for the others the mode is all there is
  // to store.
  if (options_.checkedOption != kCurveOption) return;
  using C = model::ProjectCriteria;
  // Storing an area and its density in turn also sets the order in which refusals appear in the
  // message.
  StoreNumber(0, first ? &C::pop1CurveArea1 : &C::pop2CurveArea1);
  StoreNumber(2, first ? &C::pop1CurveDensity1 : &C::pop2CurveDensity1);
  StoreNumber(1, first ? &C::pop1CurveArea2 : &C::pop2CurveArea2);
  StoreNumber(3, first ? &C::pop1CurveDensity2 : &C::pop2CurveDensity2);
}

// --- Pick, View, Close ------------------------------------------------------------------------

void ProjectForm::Pick() {
  ui::Service& ui = context_.ui;
  // Lives until the function returns, so it covers the zoom, the prompts and the return to the
  // program window.
  ui::InteractionScope interaction(ui);
  ui.showDrawingWindow();
  try {
    // Zooming is a convenience: without a document it is skipped, and a failure is shown but the
    // pick goes on.
    if (context_.session.acadDoc != nullptr) context_.session.acadDoc->ZoomExtents();
  } catch (const std::exception& failure) {
    context_.feedback.ShowMessage(acad::FailureText(failure));
  }
  std::optional<ui::Point> point;
  // After a pick without a point the user is asked to go on; anything but Ok ends the loop, and so
  // does the third failed try. The boxes then keep their texts.
  for (int tries = 0; tries < kMaxPickTries && !point; ++tries) {
    point = ui.getPoint({"Enter Insertion point: ", std::nullopt, std::nullopt});
    if (!point && ui.message("Please Enter Insertion Point", ui::MessageButtons::OkCancel) !=
                      ui::MessageAnswer::Ok) {
      break;
    }
  }
  if (point) {
    // Both coordinates are rounded to whole hundreds, x after taking off 8.7. A picked x of 1270
    // gives 12.613, so 1300; a y of 250 gives 2.5, which rounds to the even 2, so 200.
    const double x = support::RoundHalfEven((point->x - 8.7) / 100.0) * 100.0;
    const double y = support::RoundHalfEven(point->y / 100.0) * 100.0;
    // The criteria are not changed here. The point is just a box text and is stored like typed
    // input when the page is left.
    page_.rows[0].text = support::NumberText(x, kBoxStyle);
    page_.rows[1].text = support::NumberText(y, kBoxStyle);
  }
  ui.showProgramWindow();
}

int ProjectForm::TabulateCurve(double area1, double area2, double density1, double density2) {
  // A step that rounds to 0 or less would never reach the second area.
  const double step = std::max(1.0, support::RoundHalfEven((area2 - area1) / 15.0));
  // Set before the rows are overwritten, so that they cannot be saved or stored as coefficients
  // afterwards.
  table_.ShowDensityCurve();
  auto& rows = table_.Rows();
  // Kept outside the loop: a row whose density cannot be computed repeats the one before it, or
  // stays empty if there was none.
  std::string density;
  int row = 0;
  for (double a = area1; a <= area2 && row < kTableRows; a += step, ++row) {
    // The logarithms need positive areas, and equal areas would make the divisor log(1) = 0.
    if (a > 0.0 && area1 > 0.0 && area2 > 0.0 && area2 != area1) {
      // Interpolates along the logarithm of the area, so area1 gives density1 and area2 gives
      // density2. With areas 1 to 16 and densities 100 to 60, area 4 lies halfway (ln 4 / ln 16 =
      // 0.5) and gives 80.
      const double value =
          density1 + (density2 - density1) * std::log(a / area1) / std::log(area2 / area1);
      if (std::isfinite(value))
        density = support::NumberText(support::RoundHalfEven(value), kBoxStyle);
    }
    rows[row].bVisible = true;
    rows[row].b = density;
    rows[row].areaCaption = support::Str(a);
  }
  // The number of rows filled; later rows and the C texts are not touched.
  return row;
}

bool ProjectForm::View() {
  // False means there is nothing to view: another button is checked, or both areas of a population
  // curve are 0.
  if (options_.checkedOption != kCurveOption) return false;
  const auto& boxes = options_.boxes;
  if (options_.caption == "Population1" || options_.caption == "Population2") {
    // The numbers come straight from the boxes, so a curve can be viewed before its values are
    // stored.
    const double area1 = Number(boxes[0].text);
    const double area2 = Number(boxes[1].text);
    if (area1 == 0.0 && area2 == 0.0) return false;
    TabulateCurve(area1, area2, Number(boxes[2].text), Number(boxes[3].text));
  } else if (table_.ShowsDensityCurve()) {
    // The infiltration and inflow pages show the coefficients, not a curve viewed before.
    table_.ShowCoefficients(context_.criteria);
  }
  return true;
}

bool ProjectForm::Close() {
  // The page still open is stored as in ChooseTab, since no tab change has done it.
  if (page_.visible) Update1();
  if (options_.visible) ProjectUpdate();
  TellRefusals();
  // Hidden frames are not stored again by a later Close or ChooseTab.
  page_.visible = false;
  options_.visible = false;
  // Comes last, so that SetAcad finds the criteria with the final edits in them; its result is the
  // form's answer.
  return SetAcad(context_);
}

void ProjectForm::LostFocus() {
  // Hides the boxes without clearing their texts, which ProjectUpdate can still store.
  for (int k = 0; k < 4; ++k) options_.boxes[k].visible = false;
}

}  // namespace duvra::project
