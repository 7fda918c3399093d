/*
 * Judges criteria values against the rules of kCriteria and words the outcome for messages. Typed
 * and stored texts take the same path: the leading number is read first, then NumberFault compares
 * it with the rule's bounds. Stored values are reached by visiting the criterion's member pointer,
 * whose type picks the overload that handles the field. An empty string stands for no fault, and a
 * fault text is the end of a sentence that RefusalText and StoredFaults complete with a name and a
 * value.
 */
#include "acad/criteria_fields.h"

#include <utility>

#include "support/fixed_text.h"

namespace duvra::acad::criteria {

namespace {

using model::CriteriaNumber;

constexpr support::NumberTextStyle kPlainStyle{.leadingBlank = false, .leadingZero = true};

std::string Plain(double value) { return support::NumberText(value, kPlainStyle); }

// A text read for a number criterion by the leading-number reading, then judged by the rule.
std::string NumberTextFault(const Criterion& criterion, std::string_view text) {
  // A reading fault is returned before the value is looked at, so the rule judges a number that
  // was really read. "1.2 m" for min H/D reads as 1.2 and then fails the upper bound 1.
  const support::TypedNumber read = support::ReadTypedNumber(text);
  if (read.fault != support::TypedNumber::Fault::None)
    return std::string(support::TypedNumberFaultText(read.fault));
  return NumberFault(criterion, read.value);
}

// The criteria the project form edits on its option pages, which name them by page and box.
struct OptionName {
  CriteriaNumber ProjectCriteria::*member;
  const char* name;
};
// These members have neither a form caption nor a sheet label in kCriteria, so CriterionName looks
// them up here by member pointer.
constexpr std::array<OptionName, 17> kOptionNames{{
    {&ProjectCriteria::infiltrationEnd, "Infiltration END"},
    {&ProjectCriteria::infiltrationFirst, "Infiltration First"},
    {&ProjectCriteria::infiltCurveArea1, "Infiltration Area1"},
    {&ProjectCriteria::infiltCurveValue1, "Infiltration Infilt1"},
    {&ProjectCriteria::infiltCurveArea2, "Infiltration Area2"},
    {&ProjectCriteria::infiltCurveValue2, "Infiltration Infilt2"},
    {&ProjectCriteria::inflowFirst, "Inflow First"},
    {&ProjectCriteria::inflowEnd, "Inflow END"},
    {&ProjectCriteria::inflowType, "Inflow mode"},
    {&ProjectCriteria::pop1CurveArea1, "Population1 Area1"},
    {&ProjectCriteria::pop1CurveDensity1, "Population1 Density1"},
    {&ProjectCriteria::pop1CurveArea2, "Population1 Area2"},
    {&ProjectCriteria::pop1CurveDensity2, "Population1 Dencity2"},
    {&ProjectCriteria::pop2CurveArea1, "Population2 Area1"},
    {&ProjectCriteria::pop2CurveDensity1, "Population2 Density1"},
    {&ProjectCriteria::pop2CurveArea2, "Population2 Area2"},
    {&ProjectCriteria::pop2CurveDensity2, "Population2 Dencity2"},
}};

// The stored value judged by its kind.
struct JudgeStored {
  const Criterion& criterion;
  const ProjectCriteria& c;
  std::string operator()(CriteriaNumber ProjectCriteria::*member) const {
    const CriteriaNumber& value = c.*member;
    // The text is asked for first because a number criterion can hold a text instead of a number.
    // An unset one passes without a fault.
    if (const std::string* text = value.Text()) return NumberTextFault(criterion, *text);
    return value ? NumberFault(criterion, *value) : std::string();
  }
  std::string operator()(std::string ProjectCriteria::*member) const {
    return TextFault(criterion, c.*member);
  }
  std::string operator()(float ProjectCriteria::*member) const {
    return NumberFault(criterion, c.*member);
  }
  // Exact overloads win over a template, so this catches the remaining alternatives. A member type
  // newly added to the variant would compile, land here and pass unjudged.
  template <class Other>
  std::string operator()(Other) const {
    return {};  // modes and switches are chosen from lists, not typed
  }
};

// True when the criterion holds no value: an unset number, an empty text.
struct HoldsNothing {
  const ProjectCriteria& c;
  bool operator()(CriteriaNumber ProjectCriteria::*member) const {
    const CriteriaNumber& value = c.*member;
    const std::string* text = value.Text();
    return text != nullptr ? text->empty() : !value.has_value();
  }
  bool operator()(std::string ProjectCriteria::*member) const { return (c.*member).empty(); }
  // Floats land here too: they have no unset state, so a 0 counts as a held value.
  template <class Other>
  bool operator()(Other) const {
    return false;
  }
};

// Texts are shown in quotes and numbers bare, so a message tells a stored text "50" from the
// number 50.
struct ShowStored {
  const ProjectCriteria& c;
  std::string operator()(CriteriaNumber ProjectCriteria::*member) const {
    const CriteriaNumber& value = c.*member;
    if (const std::string* text = value.Text()) return "\"" + *text + "\"";
    return value ? Plain(*value) : std::string("nothing");
  }
  std::string operator()(std::string ProjectCriteria::*member) const {
    return "\"" + c.*member + "\"";
  }
  std::string operator()(float ProjectCriteria::*member) const {
    return support::NumberText(c.*member, kPlainStyle);
  }
  template <class Other>
  std::string operator()(Other) const {
    return {};
  }
};

}  // namespace

// The float test comes first because kNoLimit, 1e300, is far above a float's largest value of
// about 3.4e38: 1e39 is within an unlimited rule and is refused by that test alone. The bounds
// themselves are allowed, so a minimum velocity of 10 passes.
std::string NumberFault(const Criterion& criterion, double value) {
  const Rule& rule = criterion.rule;
  // A number cell of a workbook is judged as a typed number is: within the range stored.
  if (!support::ToFloat(value))
    return std::string(support::TypedNumberFaultText(support::TypedNumber::Fault::OutOfRange));
  if (value < rule.least) {
    return rule.least == 0.0 ? "cannot be negative" : "is below " + Plain(rule.least);
  }
  if (value > rule.most) return "is above " + Plain(rule.most);
  return {};
}

std::string TextFault(const Criterion& criterion, std::string_view text) {
  // The switch is a text member, so it must be judged before the IsNumber test, which lets the
  // other texts through unread.
  if (criterion.rule.holds == Holds::YesNo)
    return model::ReadSwitch(text) ? std::string() : "is not Y or N";
  if (!IsNumber(criterion)) return {};
  return NumberTextFault(criterion, text);
}

std::string StoredFault(const Criterion& criterion, const ProjectCriteria& criteria) {
  return std::visit(JudgeStored{criterion, criteria}, criterion.item.member);
}

std::string StoredText(const Criterion& criterion, const ProjectCriteria& criteria) {
  return std::visit(ShowStored{criteria}, criterion.item.member);
}

// A given "-5" for LPCD1 holding 200 becomes "-5 for LPCD1 cannot be negative: LPCD1 keeps 200; it
// takes a number of 0 or more." The criteria must still hold the old value at the call.
std::string RefusalText(const Criterion& criterion, const std::string& name,
                        const std::string& given, const std::string& fault,
                        const ProjectCriteria& criteria) {
  const std::string kept = std::visit(HoldsNothing{criteria}, criterion.item.member)
                               ? " stays empty"
                               : " keeps " + StoredText(criterion, criteria);
  return given + " for " + name + " " + fault + ": " + name + kept + "; it takes " +
         WantedValue(criterion) + ".";
}

// The order of the tests decides the wording. The load factor also has a lower bound of 0, so its
// zeroGives of 1 is tested first; otherwise it would read "a number of 0 or more".
std::string WantedValue(const Criterion& criterion) {
  const Rule& rule = criterion.rule;
  if (rule.holds == Holds::YesNo) return "Y or N";
  if (rule.least == 0.0 && rule.zeroGives != 0.0) {
    return "a number above 0, and stores 0 or an empty box as " + Plain(rule.zeroGives);
  }
  if (rule.least == 0.0 && rule.most < kNoLimit) return "a number from 0 to " + Plain(rule.most);
  if (rule.least == 0.0) return "a number of 0 or more";
  return "a number";
}

// A caption or label without its closing colon ("Sheet Length :" names "Sheet Length").
std::string WithoutColon(const char* caption) {
  std::string name = support::TrimText(caption);
  while (!name.empty() && (name.back() == ':' || name.back() == ' ')) name.pop_back();
  return name;
}

std::string CriterionName(const Criterion& criterion) {
  if (criterion.form.caption[0] != '\0') return WithoutColon(criterion.form.caption);
  if (criterion.sheet.label != nullptr) return WithoutColon(criterion.sheet.label);
  if (const auto* member = std::get_if<CriteriaNumber ProjectCriteria::*>(&criterion.item.member)) {
    for (const OptionName& option : kOptionNames) {
      if (option.member == *member) return option.name;
    }
  }
  // Reached without a caption, label or option name: qmax1Option becomes item 11 of
  // "Infiltration". The enum value indexes kApplications, so both must keep the same order.
  return "item " + std::to_string(criterion.item.position) + " of \"" +
         std::string(kApplications[static_cast<std::size_t>(criterion.record)]) + "\"";
}

std::vector<std::string> StoredFaults(const ProjectCriteria& criteria) {
  std::vector<std::string> faults;
  for (const Criterion& criterion : kCriteria) {
    const std::string fault = StoredFault(criterion, criteria);
    if (fault.empty()) continue;
    faults.push_back(CriterionName(criterion) + " holds " + StoredText(criterion, criteria) +
                     ", which " + fault + " (it takes " + WantedValue(criterion) + ")");
  }
  return faults;
}

}  // namespace duvra::acad::criteria
