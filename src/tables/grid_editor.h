#pragma once
// The table editor without its window: one grid at a time filled with a table of the loaded
// network from the column catalogue (SEWER, T4, diameter, lateral, Output, as-built), the cell
// under edit and its edit box, the commit of edited cells into the records through the
// catalogue setter, the ground levels shown in step with the records, the sketch of the current
// row's pipe, the undo list and the Edit menu's operations. The window shows the grid and the
// edit box and passes the user's actions on; tests drive it directly.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "acad/acad_context.h"
#include "catalogue/column_item.h"
#include "model/settings.h"
#include "tables/grid.h"
#include "tables/profile_viewer.h"
#include "tables/table_definitions.h"

namespace duvra::tables {

// The Edit menu's entries (separators left out).
enum class MenuEntry { Undo, Cut, Copy, Paste, Delete, Function, InsertRow, RemoveRow };
inline constexpr int kMenuEntryCount = 8;

struct UndoEntry {
  std::string snapshotText;  // rows 1.., columns 1..: each cell then a tab, each row then a CR
  std::int32_t snapshotRows = 0;
  std::int32_t snapshotCols = 0;
  std::string actionName;
  // The diameter table's records with the snapshot: rows move in them as in the grid.
  std::array<model::DiameterRow, model::NetworkTables::kDiameterRows> diameterRows{};
  std::array<model::DiameterAuxRow, model::NetworkTables::kDiameterRows> diameterAuxRows{};
};

// The in-place edit box: its text, caret and whether it shows. The window lays it over the
// current cell when the editor asks (onPlaceEditBox).
struct EditBox {
  std::string text;
  int caret = 0;
  bool visible = false;
};

// The Function frame's lists.
struct FunctionFrame {
  bool visible = false;
  std::vector<std::string> targets;   // heading 1 of grid columns 1..
  std::vector<std::string> operands;  // an empty item, then heading 1 of columns 2..
  std::vector<std::string> operators;
  int target = -1;
  int operand = -1;
  int op = -1;
};

// Key codes of the edit box's movement keys and modifier bits.
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
inline constexpr int kShiftCtrl = 2;

class GridEditor {
 public:
  // Fills the column headings from the criteria in force. With `folders`, the column lists are
  // read again from the program's settings file when it exists; otherwise they stay as they are.
  GridEditor(acad::AcadContext& context, const model::ProgramFolders* folders = nullptr);
  GridEditor(const GridEditor&) = delete;
  GridEditor& operator=(const GridEditor&) = delete;

  Grid& Table() { return grid_; }
  const Grid& Table() const { return grid_; }
  ProfileViewer& Viewer() { return viewer_; }

  // --- Tables -------------------------------------------------------------------------------
  void LoadSewerTable();
  // A report table: one row per line, one column per catalogue code of the button's column
  // list (T1 to T5 or ">", the custom list).
  void LoadReportTable(GridButton table);
  void LoadT4() { LoadReportTable(GridButton::T4); }
  void LoadDiameterTable();
  void LoadLateralTable();
  // The Output table, then its comma-separated file and the depth report beside the drawing (both
  // where the user chooses, asked once, when the drawing has never been saved). The depth report
  // is written only after the file.
  void LoadOutputTable();
  void LoadAsbuilt();

  TableKind Kind() const { return kind_; }
  // Catalogue code (signed, as the table gave it) of grid column c.
  int ColumnCode(std::int32_t c) const;
  bool ButtonVisible(GridButton button) const;
  bool MenuEnabled(MenuEntry entry) const;
  // The viewer shows beside the grid (as-built table only).
  bool ViewerVisible() const { return kind_ == TableKind::Asbuilt; }
  // The output table file of the drawing: its folder, "/", its name up to and including its first
  // "." (a name without one gets it), "csv"; empty without a saved drawing.
  std::string OutputFileName() const;

  // --- Tables into the drawing ----------------------------------------------------------------
  // The diameter table as the drawing's diameter circles; false when it was not written.
  bool WriteDiameterTable();
  // The lines' SEWER records from the network records (where the lines have not moved).
  void WriteSewerRecords();

  // --- The cell under edit -------------------------------------------------------------------
  // Makes the current cell the cell under edit, puts the edit box over it and draws its row's
  // sketch. Every move of the current cell and every scroll ends with it.
  void Click();
  std::int32_t EditRow() const { return editRow_; }
  std::int32_t EditCol() const { return editCol_; }
  const std::string& EditOldText() const { return editOldText_; }
  EditBox& Box() { return box_; }
  const EditBox& Box() const { return box_; }
  // What the window is asked to do with the edit box.
  std::function<void()> onPlaceEditBox;  // lay it over the current cell, show and focus it
  std::function<void()> onHideEditBox;
  std::function<void()> onControlsChanged;  // buttons, menu entries, frame or viewer changed
  // Whether a cell shows in the window (the window answers; without it every cell shows).
  std::function<bool(std::int32_t row, std::int32_t col)> isCellVisible;

  // --- Editing -----------------------------------------------------------------------------
  // The commit of the cell under edit with the box text (the grid's enter-cell event).
  void EnterCell();
  // A key down in the edit box; true when it moved the current cell.
  bool KeyDown(int keyCode, int shift);
  // A character typed into the edit box (27 Esc, 13 Enter, '-'); sets it to 0 when it is used
  // up here.
  void KeyPress(int& keyAscii);
  // The grid scrolled.
  void Scroll();
  // The commit when the window closes: the cell under edit and, in the diameter and lateral
  // tables, every cell whose text its record does not show (the diameter table then goes into
  // the drawing when anything of it changed).
  void CommitOnClose();

  // --- Undo and the Edit menu ---------------------------------------------------------------
  void MakeUndoBuffer(const std::string& actionName = {});
  void ResetUndoList();
  void UndoLastAction();
  const std::vector<UndoEntry>& UndoList() const { return undoList_; }
  int UndoDepth() const { return undoDepth_; }
  const std::string& UndoCaption() const { return undoCaption_; }
  // The clipboard is the window's: Copy and Cut hand back the text for it, Paste takes it.
  // Rows are separated by line feeds on the clipboard.
  std::string Copy() const;
  std::string Cut();
  void Paste(const std::string& clipboardText);
  void Delete();
  void InsertRow();
  void RemoveRow();
  void OpenFunctionFrame();
  void CloseFunctionFrame();
  // The target column chosen in the Function frame: selects that whole column.
  void PickFunctionColumn(int index);
  const FunctionFrame& Frame() const { return frame_; }
  // "Ok" of the Function frame: recomputes the target column row by row and stores each cell
  // whose text changed.
  struct FunctionChoice {
    int target = -1;          // item of the target list; -1: a typed text naming no column
    int operand = -1;         // item of the operand list; 0 or -1: the typed operand text
    std::string operandText;  // the operand list's text
    std::string op;           // the operator list's text
  };
  void ApplyFunction(const FunctionChoice& choice);

  // --- Search and statistics of the current column ------------------------------------------
  // "Find" searches from the top, "Next" from the row after the current one. A hit becomes the
  // current cell and is clicked; without one the user is told and nothing changes.
  bool Find(const std::string& searchText);
  bool Next(const std::string& searchText);
  struct ColumnStatistics {
    std::int32_t rows = 0;
    double sum = 0.0;
    std::optional<float> max;  // none without data rows
    std::optional<float> min;
  };
  ColumnStatistics Statistics() const;
  // "Info": the statistics shown to the user; returns the message.
  std::string Info();

  // Notes of the catalogue setter are logged once each.
  const std::set<std::string>& LoggedNotes() const { return loggedNotes_; }

 private:
  static constexpr std::int32_t kFirstDataRow = Grid::kFixedRows;
  struct Filling {
    TableKind kind;
    std::vector<int> codes;  // of grid columns 1..
    std::int32_t records = 0;
    bool progress = false;
  };
  void Fill(const Filling& filling);
  // Runs a table load under the edit box: an open box keeps to its cell (row and column) in the
  // new table, with that cell's text, after what was typed into it is committed; it closes when
  // the new table has no such cell. It never shows another cell's text or a heading.
  void LoadUnderOpenBox(const std::function<void()>& load);
  std::int32_t Search(const std::string& searchText, std::int32_t from) const;
  void GoTo(std::int32_t row);
  void HideButtons(std::initializer_list<GridButton> buttons);
  void ControlsChanged();
  void WriteValues(const std::vector<int>& codes, bool progress);
  // Reads the value of column `code` for `record` into its item, which keeps it trimmed on the
  // left; returns its characters trimmed on both sides (the item's, valid until the next read).
  std::u32string_view ReadValue(int code, std::int32_t record);
  std::string Value(int code, std::int32_t record);
  // The text of a cell of the loaded table: the running number, or the record's value.
  std::string CellText(std::int32_t row, std::int32_t col);
  // CellText appended to `out`: a table file takes every cell without a string of its own.
  void AppendCellText(std::int32_t row, std::int32_t col, std::string& out);
  // The Output table's file and depth report, where the user chooses when the drawing was never
  // saved.
  void WriteOutputFiles();
  // False when the file was not written (the log and a message say so).
  bool WriteOutputFile(const std::string& path);

  void CommitCell(std::int32_t row, std::int32_t col, const std::string& text);
  // A text the setter refused: the cell (and the box, when it is on it) shows its value again.
  // The cell (and the edit box on it) shows the value its record holds.
  void ShowStored(std::int32_t row, std::int32_t col);
  void Refuse(std::int32_t row, std::int32_t col, const std::string& text, std::string why);
  // What the cell's row stands for in a message: "line 5 (1021 - 1020)", "diameter row 2".
  std::string RowName(std::int32_t row) const;
  // One message for the texts refused since the last one; true when there were any.
  bool TellRefusals();
  void RefreshGroundNeighbours(std::int32_t row, int code);
  void CommitChangedCells(const std::vector<std::vector<std::string>>& before,
                          const Grid::Range& range);
  std::vector<std::vector<std::string>> Texts(const Grid::Range& range) const;
  bool LineTable() const;
  void Note(const std::string& note);
  void PlaceBox();
  void HideBox();
  bool DrawSketch();
  std::string SnapshotText() const;
  void ShowUndoState();
  void RenumberRows();
  void ShiftDiameterRecords(std::int32_t gridRow, bool insert);
  void EmptySelection(const std::string& actionName);

  acad::AcadContext& context_;
  Grid grid_;
  ProfileViewer viewer_;
  std::vector<catalogue::ColumnItem> columnItems_;
  std::vector<int> codes_;  // of grid columns 1.. of the loaded table
  TableKind kind_ = TableKind::None;
  std::int32_t editRow_ = 0;
  std::int32_t editCol_ = 0;
  std::int32_t editTopRow_ = 0;
  std::int32_t editLeftCol_ = 0;
  std::string editOldText_;
  EditBox box_;
  std::vector<UndoEntry> undoList_;
  int undoDepth_ = 10;
  std::string undoCaption_ = "Undo";
  bool undoEnabled_ = true;
  std::array<bool, kGridButtonCount> hidden_{};
  std::array<bool, kMenuEntryCount> disabled_{};
  FunctionFrame frame_;
  bool loading_ = false;
  std::set<std::string> loggedNotes_;
  struct Refusal {
    std::string cell;  // the column and the row
    std::string text;
    std::string why;
    std::string kept;
  };
  std::vector<Refusal> refusals_;
  std::vector<cad::Entity*> entities_;  // the lines' entities as the setter takes them

 public:
  double sketchValue1 = 0.0, sketchValue2 = 0.0, sketchValue3 = 0.0, sketchValue4 = 0.0;
};

}  // namespace duvra::tables
