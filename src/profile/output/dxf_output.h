#pragma once
// Profile sheets into DXF files: the sheet on view (the designer's toolbar "DXF"), or every sheet
// of the sheet list one above the other in one file (the Draw panel's "DXF"). The file holds an
// entities section of the LINE and TEXT records of the sheet passes in plot mode 2, after a
// header section with the drawing's extents and a table of the line types the lines use (both
// left out of a file without records).
//
// The text goes into a temporary file beside the one the user named, which is replaced only when
// the trailer has been written: a failure leaves the named file as it was and shows one message
// that names it.

#include <string>

#include "command/feedback.h"
#include "command/outcome.h"
#include "profile/designer/designer.h"
#include "profile/render/targets/profile_dxf.h"
#include "support/disk_file.h"
#include "ui/service.h"

namespace duvra::profile::output {

// In a file of every sheet, each sheet lies this many file units above the one before; sheet k of
// the list (counted from 0) at 800 × (k + 1).
inline constexpr double kSheetSpacing = 800;

// The Save dialog of the DXF commands.
inline constexpr const char* kDxfDialogTitle = "Save DXF";
inline constexpr const char* kDxfFilter = "DXF File (*.dxf)|*.dxf";
// The name the dialog proposes: "DXF", "-" and the caption of the Draw panel's "To" label.
inline constexpr const char* kDxfProposedName = "DXF-To";
// The text of a cancelled file dialog.
inline constexpr const char* kDialogCancelled = "Cancel was selected.";

// One DXF output file: opening writes the header with the origin at 0, 0; Finish writes the
// trailer and puts the file in place of the named one.
class DxfOutputFile {
 public:
  // Raises support::ReplaceFileError naming the file when its temporary file cannot be made.
  explicit DxfOutputFile(const std::string& path);

  render::ProfileDxf& Stream() { return dxf_; }
  const std::string& Path() const { return file_.Path(); }
  // Trailer; the header and tables sections (extents, line types) before the records, then the
  // named file is replaced. Raises support::ReplaceFileError naming the file on
  // failure, and the named file is left as it was.
  void Finish();
  // Moves the records written so far out of memory onto the disk once they are many, so that a
  // file of every sheet of a large network is never held whole.
  void SpillWhenLarge();

 private:
  support::ReplacingFile file_;
  // The records that stand after the preamble, which is known only at the end.
  support::SpoolFile records_;
  std::string text_;
  render::ProfileDxf dxf_{text_};
};

// The records of the designer's current sheet at the stream's origin: one DXF output pass.
void DrawCurrentSheet(designer::Designer& designer, DxfOutputFile& file);

// Every sheet of the sheet list from the first to the last, each made current as choosing it in
// the list does (shown on screen, then drawn into the file 800 units above the one before). Esc
// or a failure ends the drawing of one sheet only. The designer ends on the last sheet.
void DrawAllSheets(designer::Designer& designer, DxfOutputFile& file);

// The file step: the Save dialog, proposing `proposedName` (the drawing's folder and "DXF-To"),
// then for an existing file " Overwrite ?" (Yes and No, No the default). A cancelled dialog shows
// its cancellation text.
struct DxfFileChoice {
  enum Kind { Cancelled, NotChosen, Chosen };
  Kind kind = NotChosen;
  std::string path;
};
DxfFileChoice AskDxfFile(ui::Service& ui, command::Feedback& feedback,
                         const std::string& proposedName);

// Both commands end stopped when no file was written: with no reason when the user chose no file
// (the dialog cancelled, no name given, the overwrite declined), with the failure's text when
// the file could not be made or written (the message has named the file).

// The toolbar "DXF": the sheet on view into a file the user names.
command::Outcome WriteSheetDxf(designer::Designer& designer, ui::Service& ui,
                               command::Feedback& feedback);

// The Draw panel's "DXF": every sheet of the sheet list into one file the user names.
command::Outcome WriteAllSheetsDxf(designer::Designer& designer, ui::Service& ui,
                                   command::Feedback& feedback);

}  // namespace duvra::profile::output
