#pragma once
// The profile blocks: the ten block definitions that a profile sheet drawn into the drawing in
// Block-Attrib mode inserts by name ("table", "title", "Text1", "Text2", "From", "Next-Last",
// "Kadr", "Rl", "North", "Keyplan"), built from the table format, and their deletion.
//
// A definition is built whole or not at all: when the drawing refuses one of its entities, what
// was made of it is removed again, so that a later preparation builds it anew.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acad/drawing_session.h"
#include "cad/document.h"
#include "command/feedback.h"
#include "model/settings.h"
#include "session/session.h"

namespace duvra::profile::designer {
class Designer;
}

namespace duvra::profile::output {

// The definitions in the order they are made.
inline constexpr std::array<std::string_view, 10> kProfileBlockNames = {
    "table", "title", "Text1", "Text2", "From", "Next-Last", "Kadr", "Rl", "North", "Keyplan"};

// The eight blocks that the deletion erases (inserts and definitions); "North" and "Keyplan"
// stay.
inline constexpr std::array<std::string_view, 8> kDeletedBlockNames = {
    "KADR", "table", "title", "text1", "text2", "From", "RL", "NEXT-LAST"};

// The selection set that gathers the inserts to erase.
inline constexpr std::string_view kDeleteSelectionSet = "TEST_SS1";

// The message shown when the drawing refuses to delete a definition.
inline constexpr std::string_view kRefusedDeletionMessage = "Erase All Profile for Redefine";

// What the definitions are made from.
struct ProfileBlockSource {
  const std::array<model::StyleRow, model::kStyleRowCount>& rows;
  // On: the network has no drawing lines and "Keyplan" is not made.
  bool excelMode = false;
  // Base point of "Keyplan": the smallest x and y of the network, less 10.
  double planMinX = 0.0;
  double planMinY = 0.0;
  // The drawing lines of the network (entries 1..lineCount) for "Keyplan"; may be null.
  const acad::DrawingSession* drawing = nullptr;
  std::int32_t lineCount = 0;
  // The length of the frame line of "Kadr": as wide as the widest band of the sheet layout.
  double sheetFrameWidth = 84.0;
};

struct ProfileBlocksResult {
  // The definitions this run made, in order.
  std::vector<std::string> defined;
  // Log lines: the rows whose names cannot be attribute tags (their cells are left out), the
  // rows whose colour is not a colour number 1 to 255 (their layer keeps its colour).
  std::vector<std::string> notes;
  // The drawing's description of the failure that ended the preparation; empty when it ran to
  // its end. The definition that failed is not left behind.
  std::string error;
  bool Ok() const { return error.empty(); }
};

// Makes the layers and text styles the table format calls for and defines every profile block
// the document lacks. A definition that exists is left as it is.
ProfileBlocksResult DefineProfileBlocks(cad::Document& document, const ProfileBlockSource& source);

// The tag of a row's cell attribute: its name with blanks removed on both sides, upper-cased;
// empty when the name cannot be a tag (empty, or a blank inside).
std::string CellTag(const model::StyleRow& row);

struct ProfileBlocksDeletion {
  std::size_t insertsErased = 0;
  std::vector<std::string> deleted;  // definitions deleted, in drawing order
  // The drawing refused to delete a definition: the message was shown and the deletion ended.
  bool refused = false;
};

// Erases every insert of the eight blocks in the drawing and deletes their definitions. A
// refused deletion shows kRefusedDeletionMessage once and ends there.
ProfileBlocksDeletion EraseProfileBlocks(cad::Document& document, command::Feedback& feedback);

// --- The designer's commands ------------------------------------------------------------------

// Prepares the session's drawing for profile output (the designer's `cfgplot`): the level mode
// goes to 0, then layers, styles and the missing definitions are made from the session's table
// format. Without a drawing nothing happens. A failure shows the drawing's description; notes
// go to the log. True when the preparation ran to its end.
bool cfgplot(session::Session& session, designer::Designer& designer, command::Feedback& feedback);

// "Del Block" and "Del Format": erases the profile blocks, then redraws the current sheet
// (not after a refused deletion).
void DeleteProfileBlocks(session::Session& session, designer::Designer& designer,
                         command::Feedback& feedback);

// "Set Block": deletes the profile blocks, then defines them anew from the table format.
void SetProfileBlocks(session::Session& session, designer::Designer& designer,
                      command::Feedback& feedback);

}  // namespace duvra::profile::output
