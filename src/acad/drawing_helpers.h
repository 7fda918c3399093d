#pragma once
// Small services of every drawing command: named selection sets, error marks, the sewer-line
// selection, zoom to a window, the drawing's dictionaries, bulk loads and the Esc poll.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acad/drawing_session.h"
#include "cad/block.h"
#include "cad/error.h"
#include "cad/selection.h"
#include "command/feedback.h"

namespace duvra::acad {

// Creates the named selection set; a set of that name left by an earlier command is deleted and
// the set made anew (once).
cad::SelectionSet& AddSelectionSet(cad::Document& document, std::string_view name);

// Filter of one entity type on one layer (codes 0 and 8).
cad::Filter TypeOnLayer(std::string_view type, std::string_view layer);

// Inserts of blocks at scale 1 into one space on one layer, for commands that make many. The
// insert of a block without attribute definitions is made on the layer from the start instead of
// being moved there after (a move costs an index update and an undo record per insert); the
// attributes of a block that has them take the layer that is active as it is inserted, so that
// insert is moved after, as it always was. Each block is looked at once, on its first insert.
class InsertsOnLayer {
 public:
  InsertsOnLayer(cad::Block& space, cad::Layer& layer) : space_(space), layer_(layer) {}
  // Raises BlockNotDefined as Block::InsertBlock does.
  cad::Insert& Add(const cad::Point3& at, std::string_view name, double rotation);

 private:
  // Whether the block of that name (defined) has attribute definitions.
  bool DefinesAttributes(std::string_view name);

  cad::Block& space_;
  cad::Layer& layer_;
  std::vector<std::pair<std::string, bool>> blocks_;
};

// Entities made while one is alive go into the drawing's plan index in one packing at its end
// rather than one insertion each. Nothing may search the index by place meanwhile (Match ends
// the bulk load itself before it searches).
class BulkLoad {
 public:
  explicit BulkLoad(cad::Document& document);
  ~BulkLoad();
  BulkLoad(const BulkLoad&) = delete;
  BulkLoad& operator=(const BulkLoad&) = delete;

 private:
  cad::Document& document_;
};

// The layer of the error marks.
inline constexpr std::string_view kMarkLayer = "ERROR";

// An error mark: a line from `origin` to `point` on layer "ERROR" in the colour of the error
// number, then the message logged when not empty. Without a point or without a model space
// nothing happens at all; a failure while drawing ends the mark silently.
void MarkError(const DrawingSession& session, command::Feedback& feedback,
               const cad::Point3& origin, const std::optional<cad::Point3>& point, int errorNumber,
               std::string_view message);
// The same from the session's project point.
void MarkError(const DrawingSession& session, command::Feedback& feedback,
               const std::optional<cad::Point3>& point, int errorNumber, std::string_view message);

// Erases every LINE and CIRCLE on layer "ERROR" (nothing in Excel mode). A failure shows its
// description and ends the erasing.
void EraseErrorMarks(const DrawingSession& session, command::Feedback& feedback, bool excelMode);

// Set "ss4": the lines of the sewer layer, then those of layer "EDIT". Null when there is no
// drawing (the failure's description is shown).
cad::SelectionSet* SelectSewerLines(const DrawingSession& session, command::Feedback& feedback,
                                    std::string_view sewerLayer);

// Zooms to the window, then out by half, and brings the drawing window to the front. Failures
// pass to the caller.
void ZoomToWindow(const DrawingSession& session, const cad::Point3& corner1,
                  const cad::Point3& corner2);

// The stamp text: "dd/MM/yyyy HH:mm" in local time, whatever the locale.
std::string DateStampText(std::chrono::system_clock::time_point when);

// Makes sure the drawing has the dictionary with an extension record under the key; stamps
// "Lastdate" when either had to be created. Failures pass to the caller.
void OpenXRecord(DrawingSession& session, std::string_view dictionaryName, std::string_view key);
// Writes the current date and time into "Lastdate"/"projecttag" and into lastSetDate.
void StampLastDate(DrawingSession& session);

// The description a message box shows for a failure.
std::string FailureText(const std::exception& failure);

}  // namespace duvra::acad
