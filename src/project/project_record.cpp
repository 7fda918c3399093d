#include "project/project_record.h"

#include <exception>
#include <vector>

#include "acad/criteria_fields.h"
#include "acad/criteria_record.h"
#include "acad/drawing_helpers.h"
#include "acad/records.h"
#include "cad/transaction.h"

namespace duvra::project {

namespace {

constexpr double kMarkerHeight = 100.0;

// Every item converted as the drawing will store it, so that a value the drawing refuses fails
// here, before anything in the drawing changes.
void CheckRecords(const std::array<cad::XData, 6>& records) {
  for (const cad::XData& record : records) {
    for (std::size_t k = 0; k < record.Size(); ++k) {
      cad::xdata::Normalize(record.codes[k], record.values[k]);
    }
  }
}

cad::Document& OpenDocument(const acad::DrawingSession& session) {
  if (session.acadDoc == nullptr || session.acadDoc->IsClosed()) {
    cad::Raise(cad::ErrorKind::NoDocument, "Not found document");
  }
  return *session.acadDoc;
}

void WriteMarker(acad::AcadContext& context, const std::array<cad::XData, 6>& records) {
  cad::Document& document = OpenDocument(context.session);
  cad::Transaction undoGroup(document);
  cad::SelectionSet& old = acad::AddSelectionSet(document, "TEST3");
  old.SelectAll(acad::TypeOnLayer("TEXT", acad::names::kProjectLayer));
  const std::vector<cad::Entity*> oldTexts(old.begin(), old.end());

  document.Layers().Add(acad::names::kProjectLayer);
  const cad::Point3 point = context.session.projectPoint;
  cad::Text& marker = document.ModelSpace().AddText(acad::names::kMarkerText, point, kMarkerHeight);
  marker.SetLayer(acad::names::kProjectLayer);
  marker.SetAlignment(cad::TextAlignment::kMiddle);
  marker.SetTextAlignmentPoint(point);
  for (const cad::XData& record : records) marker.SetXData(record);

  for (cad::Entity* text : oldTexts) {
    if (!text->IsErased()) text->Erase();
  }
  undoGroup.Commit();
}

// Values the record holds in breach of the criteria's rule (written before the rule, or by another
// program) are taken as they are and named once, here, where they are read; the form judges only
// what is typed on it.
void TellStoredFaults(acad::AcadContext& context) {
  const std::vector<std::string> faults = acad::criteria::StoredFaults(context.criteria);
  if (faults.empty()) return;
  std::string message = "The project data of this drawing hold values the design cannot use:";
  for (const std::string& fault : faults) message += "\n" + fault + ".";
  message += "\nType the values wanted on the project form's pages; Close writes them.";
  context.feedback.ShowMessage(message);
}

}  // namespace

bool SetAcad(acad::AcadContext& context) {
  model::ProjectCriteria& criteria = context.criteria;
  if (model::Num(criteria.loadFactor) <= 0.0) criteria.loadFactor = 1.0;
  try {
    const auto records =
        acad::BuildCriteriaRecords(criteria, context.panel.diaSelect, context.panel.systemType);
    CheckRecords(records);
    WriteMarker(context, records);
    return true;
  } catch (const std::exception& failure) {
    context.feedback.ShowMessage(acad::FailureText(failure) +
                                 "\nThe project data in the drawing were left as they were.");
    return false;
  }
}

ProjectReadResult ReadProjectCriteria(acad::AcadContext& context) {
  ProjectReadResult result;
  try {
    cad::Document& document = OpenDocument(context.session);
    document.ZoomExtents();
    context.network.diameterTable[0].diameter = 0.0f;
    cad::SelectionSet& markers = acad::AddSelectionSet(document, "temp");
    markers.SelectAll(acad::TypeOnLayer("TEXT", acad::names::kProjectLayer));
    context.feedback.SetStatusText("Get Criteria ");
    if (markers.Count() > 0) {
      // Read into a copy: a record that cannot be read leaves every criterion as it was.
      model::ProjectCriteria read = context.criteria;
      const acad::CriteriaReadResult choices = acad::ReadCriteriaRecords(
          markers.Item(std::size_t{0}), read, acad::CriteriaReading::ProjectCommand);
      context.criteria = read;
      result.diaSelect = choices.diaSelect;
      if (choices.systemType) context.panel.systemType = *choices.systemType;
      TellStoredFaults(context);
    }
    result.showForm = true;
  } catch (const std::exception& failure) {
    context.feedback.ShowMessage(acad::FailureText(failure));
    if (context.session.acadDoc == nullptr || context.session.acadDoc->IsClosed()) {
      context.feedback.ShowMessage("Not found document");
    }
  }
  return result;
}

}  // namespace duvra::project
