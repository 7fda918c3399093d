/*
 * Shared steps the drawing commands build on: selecting by type and layer, inserting blocks,
 * marking errors, zooming and stamping the date. The functions that take a Feedback catch drawing
 * errors themselves and show or drop them, while the zoom and dictionary functions let them pass
 * to the caller. Erasing marks and selecting sewer lines share one set name, so either call
 * replaces the set the other left. OpenXRecord ends in StampLastDate when it had to create
 * something.
 */
#include "acad/drawing_helpers.h"

#include <ctime>
#include <cstdio>
#include <exception>

#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/dictionary.h"
#include "cad/document.h"
#include "cad/making_on_layer.h"

namespace duvra::acad {

BulkLoad::BulkLoad(cad::Document& document) : document_(document) { document_.BeginBulkLoad(); }

BulkLoad::~BulkLoad() {
  // A destructor must not let an exception out: it would end the program, even when the command
  // itself had finished normally.
  try {
    document_.EndBulkLoad();
  } catch (const std::exception&) {
    // the drawing was closed meanwhile: nothing left to index
  }
}

namespace {

constexpr std::string_view kSewerSetName = "ss4";

cad::Document* SessionDocument(const DrawingSession& session) { return session.acadDoc; }

cad::XRecord& RecordOf(cad::Document& document, std::string_view dictionaryName,
                       std::string_view key) {
  cad::DbObject& object = document.Dictionaries().Item(dictionaryName).GetObject(key);
  auto* record = dynamic_cast<cad::XRecord*>(&object);
  // The pointer cast gives null for an object of another kind, so the failure can be raised as a
  // cad::Error, whose description FailureText can show.
  if (record == nullptr) {
    cad::Raise(cad::ErrorKind::TypeMismatch, "Type mismatch");
  }
  return *record;
}

}  // namespace

cad::SelectionSet& AddSelectionSet(cad::Document& document, std::string_view name) {
  cad::SelectionSets& sets = document.SelectionSets();
  // The old set is deleted, not emptied, so a pointer or reference kept from an earlier call with
  // the same name must not be used afterwards.
  if (cad::SelectionSet* old = sets.Find(name)) old->Delete();
  return sets.Add(name);
}

cad::Filter TypeOnLayer(std::string_view type, std::string_view layer) {
  return cad::Filter{{0, std::string(type)}, {8, std::string(layer)}};
}

// Answers from blocks_ when the name was seen before. The answer holds for the life of this
// object, so a definition that gains or loses attribute definitions later is not noticed. An
// undefined name is not remembered and is looked up again next time.
bool InsertsOnLayer::DefinesAttributes(std::string_view name) {
  for (const auto& [known, defines] : blocks_) {
    if (known == name) return defines;
  }
  const cad::Block* definition = space_.Document().Blocks().Find(name);
  if (definition == nullptr) return true;  // the insertion raises, whatever the layer
  bool defines = false;
  definition->ForEach([&defines](const cad::Entity& entity) {
    defines = defines || entity.Type() == cad::EntityType::AttributeDefinition;
  });
  blocks_.emplace_back(name, defines);
  return defines;
}

cad::Insert& InsertsOnLayer::Add(const cad::Point3& at, std::string_view name, double rotation) {
  if (!DefinesAttributes(name)) {
    // The guard needs its name: it then lives until the return expression has made the insert,
    // whereas an unnamed temporary would be gone before that line.
    const cad::MakingOnLayer onLayer(space_.Document(), layer_);
    return space_.InsertBlock(at, name, 1.0, 1.0, 1.0, rotation);
  }
  cad::Insert& insert = space_.InsertBlock(at, name, 1.0, 1.0, 1.0, rotation);
  insert.SetLayer(layer_.Name());
  return insert;
}

void MarkError(const DrawingSession& session, command::Feedback& feedback,
               const cad::Point3& origin, const std::optional<cad::Point3>& point, int errorNumber,
               std::string_view message) {
  // Tested before anything is drawn or logged, so without a point the message is dropped too.
  if (!point || session.modelSpace == nullptr) return;
  try {
    cad::Line& mark = session.modelSpace->AddLine(origin, *point);
    mark.SetLayer(kMarkLayer);
    mark.SetColor(errorNumber);
  } catch (const cad::Error&) {
    return;  // a mark that cannot be drawn completely is not logged either
  }
  if (!message.empty()) feedback.LogText(message);
}

void MarkError(const DrawingSession& session, command::Feedback& feedback,
               const std::optional<cad::Point3>& point, int errorNumber, std::string_view message) {
  MarkError(session, feedback, session.projectPoint, point, errorNumber, message);
}

void EraseErrorMarks(const DrawingSession& session, command::Feedback& feedback, bool excelMode) {
  if (excelMode) return;
  try {
    cad::Document* document = SessionDocument(session);
    if (document == nullptr) cad::Raise(cad::ErrorKind::ObjectNotSet, "Object variable not set");
    cad::SelectionSet& set = AddSelectionSet(*document, kSewerSetName);
    set.SelectAll(TypeOnLayer("LINE", kMarkLayer));
    // A filter names one type, so two selections fill the same set and a single Erase takes lines
    // and circles together.
    set.SelectAll(TypeOnLayer("CIRCLE", kMarkLayer));
    if (set.Count() > 0) set.Erase();
  } catch (const cad::Error& failure) {
    feedback.ShowMessage(failure.Description());
  }
}

cad::SelectionSet* SelectSewerLines(const DrawingSession& session, command::Feedback& feedback,
                                    std::string_view sewerLayer) {
  try {
    cad::Document* document = SessionDocument(session);
    if (document == nullptr) cad::Raise(cad::ErrorKind::ObjectNotSet, "Object variable not set");
    cad::SelectionSet& set = AddSelectionSet(*document, kSewerSetName);
    set.SelectAll(TypeOnLayer("LINE", sewerLayer));
    set.SelectAll(TypeOnLayer("LINE", names::kEditLayer));
    // The set belongs to the drawing, not to the caller, and the pointer is good only until "ss4"
    // is made again, which EraseErrorMarks does as well.
    return &set;
  } catch (const cad::Error& failure) {
    feedback.ShowMessage(failure.Description());
    return nullptr;
  }
}

void ZoomToWindow(const DrawingSession& session, const cad::Point3& corner1,
                  const cad::Point3& corner2) {
  if (session.acadApp == nullptr) {
    cad::Raise(cad::ErrorKind::ObjectNotSet, "Object variable not set");
  }
  session.acadApp->ZoomWindow(corner1, corner2);
  // Scaling has to follow the window zoom, which sets the view anew; at half scale the window
  // keeps some space around it.
  session.acadApp->ZoomScaled(0.5, 1);
  session.acadApp->SetVisible(true);
  session.acadApp->BringToFront();
}

std::string DateStampText(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  // tm_mon counts from 0 and tm_year from 1900: day 7, month 2, year 125, hour 9 and minute 5 give
  // "07/03/2025 09:05".
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900, local.tm_hour, local.tm_min);
  return text;
}

void OpenXRecord(DrawingSession& session, std::string_view dictionaryName, std::string_view key) {
  cad::Document* document = SessionDocument(session);
  if (document == nullptr) cad::Raise(cad::ErrorKind::ObjectNotSet, "Object variable not set");
  cad::Dictionary& root = document->Dictionaries();
  if (cad::DbObject* found = root.Find(dictionaryName)) {
    auto* dictionary = dynamic_cast<cad::Dictionary*>(found);
    if (dictionary != nullptr && dictionary->Find(key) != nullptr) return;
  }
  // Reached when the dictionary or the key is missing. The record is created before the stamp,
  // which matters when the one asked for is the "Lastdate" record itself.
  root.Add(dictionaryName).AddXRecord(key);
  StampLastDate(session);
}

// Looks its record up and does not create it, so "Lastdate" with "projecttag" has to be in the
// drawing already; OpenXRecord with those two names puts it there.
void StampLastDate(DrawingSession& session) {
  cad::Document* document = SessionDocument(session);
  if (document == nullptr) cad::Raise(cad::ErrorKind::ObjectNotSet, "Object variable not set");
  cad::XRecord& record = RecordOf(*document, "Lastdate", "projecttag");
  const std::string stamp = DateStampText(session.Now());
  record.SetXRecordData({2}, {cad::Value(stamp)});
  // Set after the record is written, so a failed write leaves the session with the earlier date.
  session.lastSetDate = stamp;
}

std::string FailureText(const std::exception& failure) {
  // A cad::Error is asked for its own description; other exceptions give their what() text.
  if (const auto* error = dynamic_cast<const cad::Error*>(&failure)) return error->Description();
  return failure.what();
}

}  // namespace duvra::acad
