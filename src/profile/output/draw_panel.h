#pragma once
// The Draw panel of the profile designer: draws the shown sheet, or every sheet one above the
// other, into the paper space of the drawing at a point the user picks (the drawing window's
// layout tab), as lines and texts ("Line-Text") or as the profile blocks with their attributes,
// the key plan and the sheet frame ("Block-Attrib"); erases the sheet references that
// Block-Attrib output leaves on the plan; and closes. No Qt: the window in the designer's qt/
// folder shows the panel's state and calls these commands.

#include <array>
#include <functional>
#include <optional>

#include "cad/document.h"
#include "command/feedback.h"
#include "model/settings.h"
#include "profile/designer/designer.h"
#include "session/session.h"
#include "ui/service.h"

namespace duvra::profile::output {

enum class DrawMode { BlockAttrib, LineText };

// What the panel's controls show.
struct DrawPanelState {
  bool shown = false;
  DrawMode mode = DrawMode::BlockAttrib;  // "Block-Attrib" / "Line-Text"
  bool explodeAttributes = true;          // "Explode Attrib"
  bool explodeEnabled = true;             // greyed out in Line-Text mode
  bool askInsertionPoint = true;          // "Get Insertion point"
};

// Offsets of the sheets drawn one above the other, and the zoom around the point.
inline constexpr double kDrawRepeatOffset = 80.0;
inline constexpr double kDrawAllOffset = 90.0;
inline constexpr double kZoomMargin = 100.0;
inline constexpr int kPointTries = 3;

// Makes a layer for every colour of the table format: rows 1 to 20 that are visible and rows
// 21 to 25 whose colour is 0 or more, each named by its colour number and given that colour
// (a colour outside 1 to 255 leaves the layer's own). A layer that exists is reused.
void MakeColourLayers(cad::Document& document, const model::SettingsTables& settings);

class DrawPanel {
 public:
  // `feedback` hears the preparation of the drawing's profile blocks.
  DrawPanel(designer::Designer& designer, session::Session& session, ui::Service& ui,
            command::Feedback& feedback);

  DrawPanelState panel;

  // The designer's toolbar "Draw": shows the panel, prepares the drawing's layers (layer "5" in
  // colour 23 becomes the active layer) and shows the sheet with its table on the screen.
  void Open();
  // "Line-Text" and "Block-Attrib".
  void ChooseLineText();
  void ChooseBlockAttrib();
  // "Draw": the shown sheet at a picked point (or 80 above the held point); true when drawn.
  bool DrawSheet();
  // "Draw All": every sheet of the list, the k-th (from 0) 90 x (k + 1) above the picked point;
  // the number of sheets drawn.
  int DrawAllSheets();
  // "Del Ref.": erases the texts and lines of layer "Sheet-index".
  void DeleteSheetReferences();
  // "Close": hides the panel and, unless the network comes from a workbook, shows model space.
  void Close();

  // The designer's window: minimised while the user picks a point in the drawing window,
  // restored (maximised) afterwards, and told when Draw All shows the next sheet.
  std::function<void()> minimiseWindow;
  std::function<void()> restoreWindow;
  std::function<void()> sheetShown;
  // Defines the profile blocks that the drawing lacks (the preparation of the drawing for
  // profile output, by default); run when a block insertion finds no definition, after which the
  // insertion is tried once more. Empty: such a sheet ends with the drawing's message.
  std::function<void(cad::Document&)> defineBlocks;

 private:
  // The drawing to draw into, or null after the message the failure calls for.
  cad::Document* Drawing(bool quiet);
  // The insertion point from the user; nullopt when cancelled. `retry`: a cancel asks
  // "Please Enter Insertion Point" and OK asks again.
  std::optional<std::array<double, 3>> AskPoint(bool retry);
  void ZoomToPoint(cad::Document& document);
  void UseSheetTable();
  // One pass into paper space at the insertion point; false when it ended early.
  bool DrawInto(cad::Document& document);
  void Restore();
  // Sheet `index` chosen in the list, shown on the screen, and the window told.
  void ShowSheet(int index);

  // Tells in the log when a key plan of the sheet just drawn reaches over the row above it (the
  // sheet drawn `rowPitch` above, when not 0), with what would hold it.
  void LogKeyPlanAdvice(double rowPitch);

  designer::Designer& designer_;
  session::Session& session_;
  ui::Service& ui_;
  command::Feedback& feedback_;
};

}  // namespace duvra::profile::output
