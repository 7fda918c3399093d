#include "profile/output/dxf_output.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "profile/designer/sheet_progress.h"
#include "profile/render/plot_target.h"
#include "session/session.h"

namespace duvra::profile::output {
namespace {

// The designer's pass into the file's stream.
void DxfPass(designer::Designer& designer, DxfOutputFile& file) {
  designer.DrawOutput(render::PlotMode::DxfFile, designer::OutputMedia{.dxf = &file.Stream()});
}

// One message naming the file, and a log line.
command::Outcome Report(command::Feedback& feedback, const std::string& path,
                        const std::exception& failure) {
  std::string text = failure.what();
  if (!text.starts_with(path)) text = path + ": " + text;
  feedback.ShowMessage(text);
  feedback.LogText(text);
  return command::Outcome::StoppedBecause(text);
}

// The file the user chose, opened; without it, how the command ends: stopped with no reason when
// the user chose no file (the dialog cancelled, no name, the overwrite declined), stopped because
// of the failure when the chosen file could not be made.
struct OpenedFile {
  std::unique_ptr<DxfOutputFile> file;
  command::Outcome notOpened = command::Outcome::Stopped;
};

// Runs the file step, starting in the drawing's folder, and opens the file.
OpenedFile OpenChosenFile(const designer::Designer& designer, ui::Service& ui,
                          command::Feedback& feedback) {
  const DxfFileChoice choice =
      AskDxfFile(ui, feedback, session::BesideDrawing(designer.WorkingSession(), kDxfProposedName));
  if (choice.kind != DxfFileChoice::Chosen) return {};
  try {
    return {std::make_unique<DxfOutputFile>(choice.path)};
  } catch (const std::exception& failure) {
    return {nullptr, Report(feedback, choice.path, failure)};
  }
}

// The trailer, the file in place and a log line saying what it holds.
command::Outcome Finish(command::Feedback& feedback, DxfOutputFile& file, int sheets) {
  try {
    file.Finish();
    feedback.LogText("Profile DXF: " + std::to_string(sheets) +
                     (sheets == 1 ? " sheet" : " sheets") + " written to " + file.Path());
    return command::Outcome::Done;
  } catch (const std::exception& failure) {
    return Report(feedback, file.Path(), failure);
  }
}

}  // namespace

DxfOutputFile::DxfOutputFile(const std::string& path) : file_(path), records_(path) {
  dxf_.originX = 0;
  dxf_.originY = 0;
  dxf_.Header();
}

void DxfOutputFile::Finish() {
  dxf_.Trailer();
  dxf_.Close();
  // The extents and line types are known once every record is written; they stand first.
  file_.Write(dxf_.Preamble());
  records_.CopyTo(file_);
  file_.Write(text_);
  file_.Commit();
}

void DxfOutputFile::SpillWhenLarge() {
  // A buffer of about a megabyte is reused from the heap and stays in the processor's cache; a
  // larger one is mapped afresh as it grows.
  constexpr std::size_t kHeldBytes = 1 << 20;
  if (text_.size() < kHeldBytes) return;
  records_.Write(text_);
  text_.clear();
}

void DrawCurrentSheet(designer::Designer& designer, DxfOutputFile& file) {
  DxfPass(designer, file);
}

void DrawAllSheets(designer::Designer& designer, DxfOutputFile& file) {
  const int count = static_cast<int>(designer.SheetList().size());
  designer::SheetProgress progress(designer);
  for (int index = 0; index < count; ++index) {
    // Chosen in the list: the sheet becomes current and is shown.
    if (progress.ShowSheet(index)) designer.ChooseSheet(index);
    file.Stream().originX += 0;
    file.Stream().originY += kSheetSpacing;
    // Made current once more from the list's index, then drawn into the file.
    designer.state.currentSheet = static_cast<std::int16_t>(index);
    designer.LoadSheetBands();
    DxfPass(designer, file);
    file.SpillWhenLarge();
    progress.SheetDone(index + 1);
  }
}

DxfFileChoice AskDxfFile(ui::Service& ui, command::Feedback& feedback,
                         const std::string& proposedName) {
  const std::optional<std::string> name = ui.saveFileName(
      ui::FileRequest{.title = kDxfDialogTitle, .filter = kDxfFilter, .initialName = proposedName});
  if (!name) {
    feedback.ShowMessage(kDialogCancelled);
    return {DxfFileChoice::Cancelled, {}};
  }
  if (name->empty()) return {DxfFileChoice::NotChosen, {}};
  std::error_code error;
  if (std::filesystem::exists(*name, error)) {
    if (ui.message(" Overwrite ?", ui::MessageButtons::YesNo, ui::DefaultButton::Second) !=
        ui::MessageAnswer::Yes) {
      return {DxfFileChoice::NotChosen, {}};
    }
  }
  return {DxfFileChoice::Chosen, *name};
}

command::Outcome WriteSheetDxf(designer::Designer& designer, ui::Service& ui,
                               command::Feedback& feedback) {
  OpenedFile opened = OpenChosenFile(designer, ui, feedback);
  if (!opened.file) return opened.notOpened;
  DxfOutputFile* file = opened.file.get();
  try {
    DrawCurrentSheet(designer, *file);
  } catch (const std::exception& failure) {
    return Report(feedback, file->Path(), failure);
  }
  return Finish(feedback, *file, 1);
}

command::Outcome WriteAllSheetsDxf(designer::Designer& designer, ui::Service& ui,
                                   command::Feedback& feedback) {
  OpenedFile opened = OpenChosenFile(designer, ui, feedback);
  if (!opened.file) return opened.notOpened;
  DxfOutputFile* file = opened.file.get();
  try {
    DrawAllSheets(designer, *file);
  } catch (const std::exception& failure) {
    return Report(feedback, file->Path(), failure);
  }
  return Finish(feedback, *file, static_cast<int>(designer.SheetList().size()));
}

}  // namespace duvra::profile::output
