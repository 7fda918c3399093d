/*
 * Moves the Dia Select and System choices between the panel state and the Title data on the texts
 * of layer DUVRA, and loads the last set date into the session. Reading and writing the choices
 * share the selection set "temp": reading takes its first text alone, writing goes through the set
 * text by text. Writing a choice and reading the date turn exceptions into a message, while
 * reading the choices lets them pass to the caller.
 */
#include "acad/project_choices.h"

#include <exception>
#include <string>

#include "acad/criteria_record.h"
#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "cad/dictionary.h"
#include "support/numbers.h"

namespace duvra::acad {

namespace {
constexpr std::string_view kTemp = "temp";
constexpr std::string_view kTitle = "title";
}  // namespace

cad::SelectionSet& SelectMarkerTexts(cad::Document& document) {
  cad::SelectionSet& set = AddSelectionSet(document, kTemp);
  set.SelectAll(TypeOnLayer("TEXT", "DUVRA"));
  return set;
}

std::optional<ProjectChoices> ReadProjectChoices(cad::Document& document, model::PanelState& panel,
                                                 command::Feedback& feedback) {
  cad::SelectionSet& markers = SelectMarkerTexts(document);
  feedback.SetStatusText("Get Criteria ");
  if (markers.Count() == 0) return std::nullopt;
  const cad::XData title = markers.Item(0).GetXData(kTitle);
  // The item constant is an index counted from 0, so the record must be longer than it.
  if (!title.Present() || title.Size() <= kSystemTypeItem) {
    feedback.ShowMessage(
        "The project text on layer DUVRA carries no Title data; the Dia Select and System choices "
        "were not read.");
    return std::nullopt;
  }
  // The items are reals; the lists take whole numbers (halves to even).
  const double dia = support::RoundHalfEven(title.Number(kDiaSelectItem));
  panel.systemType = SystemTypeFromItem(title.Number(kSystemTypeItem));
  // The test sees the rounded value: a stored 5.5 has become 6 and is refused, while 0.5 has
  // become 0 and passes as no choice.
  if (dia < 0 || dia > kDiaSelectCount) {
    feedback.ShowMessage("The Dia Select value stored in the drawing (" + support::NumberText(dia) +
                         ") is not one of the list's entries.");
    return std::nullopt;
  }
  panel.diaSelect = static_cast<int>(dia);
  return ProjectChoices{panel.diaSelect, panel.systemType};
}

void WriteTitleItem(const DrawingSession& session, command::Feedback& feedback, std::size_t item,
                    double value) {
  try {
    cad::SelectionSet& markers = SelectMarkerTexts(*session.acadDoc);
    feedback.SetStatusText("Get Criteria ");
    for (cad::Entity* marker : markers) {
      cad::XData title = marker->GetXData(kTitle);
      // Each text is tested just before its own write, so texts earlier in the set already hold
      // the new value when this one ends the loop.
      if (!title.Present() || title.Size() <= item) {
        feedback.ShowMessage(
            "A text on layer DUVRA carries no Title data; the choice was not stored in it.");
        return;
      }
      // This changes a local copy; the drawing gets it through SetXData below.
      title.values[item] = cad::Value(value);
      marker->SetXData(title);
    }
  } catch (const std::exception& failure) {
    feedback.ShowMessage(FailureText(failure));
    if (session.acadDoc->IsClosed()) feedback.ShowMessage("Not found document");
  }
}

void ReadLastSetDate(DrawingSession& session, command::Feedback& feedback) {
  try {
    OpenXRecord(session, "Lastdate", "projecttag");
    auto* dictionary =
        dynamic_cast<cad::Dictionary*>(session.acadDoc->Dictionaries().Find("Lastdate"));
    auto* record =
        dictionary ? dynamic_cast<cad::XRecord*>(dictionary->Find("projecttag")) : nullptr;
    // A null dictionary and an entry of another type both end here without a message, and the
    // session keeps the date it had.
    if (record == nullptr) return;
    const cad::XRecordData data = record->GetXRecordData();
    if (data.Present()) {
      session.lastSetDate = data.Text(0);
      feedback.LogText("Last Set date : " + data.Text(0));
    }
  } catch (const std::exception& failure) {
    feedback.ShowMessage(FailureText(failure));
  }
}

}  // namespace duvra::acad
