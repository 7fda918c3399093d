#pragma once
// The column map of the import window: 17 slots, each one field of a sewer line, with the sheet
// column that holds it and whether it takes part. The map outlives the window in "import.col",
// one line per slot: the column number, its sign turned when the slot is not ticked.

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/disk_file.h"
#include "model/settings.h"

namespace duvra::excel {

inline constexpr int kSlotCount = 17;
inline constexpr std::string_view kColumnMapFileName = "import.col";

// Slot numbers the import and the synchronisation refer to by name.
enum ImportSlotIndex : int {
  kSlotFrom = 0,
  kSlotTo = 1,
  kSlotGroundUp = 2,
  kSlotGroundDown = 3,
  kSlotLength = 4,
  kSlotInvertUp = 5,
  kSlotInvertDown = 6,
  kSlotDiameter = 7,
  kSlotSlope = 8,
  kSlotArea1 = 9,
  kSlotPop1 = 10,
  kSlotArea2 = 11,
  kSlotPop2 = 12,
  kSlotX1 = 13,
  kSlotY1 = 14,
  kSlotX2 = 15,
  kSlotY2 = 16,
};

// The caption of each slot's check box, as the window shows it.
inline constexpr std::array<std::string_view, kSlotCount> kSlotCaptions = {
    " From", " To",  " Gr.El.From", " Gr.El.To", "Length", "Inv.EL1", "INV.El2", "Dia", "Slope",
    "Area1", "Pop1", "Area2",       "Pop2",      "X1",     "Y1",      "X2",      "Y2"};

struct ImportSlot {
  double column = 0.0;  // the number in the slot's column box (never negative on the window)
  bool ticked = false;
  bool operator==(const ImportSlot&) const = default;
};

struct ImportColumnMap {
  std::array<ImportSlot, kSlotCount> items{};

  // Each slot on the column of the design workbook's "sewer" sheet that holds its field; slots
  // 0..8 (From to Slope) ticked, the others not.
  static ImportColumnMap Default();
  bool operator==(const ImportColumnMap&) const = default;
};

// The text of a column box: the column as a plain number ("10", "2.5").
std::string ColumnBoxText(double column);

// The file's text for `map`: 17 lines ended by CR LF, each the print form of the column (sign
// turned for an unticked slot, so an unticked column 0 is written "-0") padded with blanks to
// the next multiple of 14 characters.
std::string FormatColumnMapFile(const ImportColumnMap& map);
// Reads the file's text over `map`: at most 17 lines, each the number at its start (0 when
// there is none); a negative number unticks its slot. Slots beyond the last line keep what
// `map` holds.
void ParseColumnMapFile(std::string_view text, ImportColumnMap& map);

// The map of "import.col" where the program reads it; the defaults when there is no file or it
// cannot be read (the lines read before a failure are kept).
ImportColumnMap LoadColumnMap(const model::ProgramFolders& folders);
// Writes "import.col" where the program writes it. Returns an empty text, or the reason it
// failed.
std::string SaveColumnMap(const ImportColumnMap& map, const model::ProgramFolders& folders,
                          const support::ReadOnlyQuestion& askReadOnly = {});

}  // namespace duvra::excel
