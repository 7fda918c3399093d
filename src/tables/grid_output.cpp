// The table editor's output: the Output table's comma-separated file and depth report, and the
// tables written back into the drawing.
#include "tables/grid_editor.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "acad/diameter_circles.h"
#include "acad/sewer_records.h"
#include "command/cancel.h"
#include "command/feedback.h"
#include "support/disk_file.h"
#include "support/encoding.h"
#include "tables/depth_report.h"
#include "tables/text_report.h"
#include "ui/service.h"

namespace duvra::tables {

namespace {

// True when a cell holds no comma, quote or line break.
bool NeedsNoQuotes(std::string_view text) {
  const auto needsQuotes = [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; };
  return std::none_of(text.begin(), text.end(), needsQuotes);
}

// A cell of the comma-separated file: as it is, or quoted when it holds a comma, a quote or a
// line break, so that a reader sees one field.
void AppendCsvField(std::string& out, std::string_view text) {
  if (NeedsNoQuotes(text)) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Quotes the field appended to `out` from `start` on when it needs it (AppendCsvField).
void QuoteCsvFieldFrom(std::string& out, std::size_t start) {
  const std::string_view field = std::string_view(out).substr(start);
  if (NeedsNoQuotes(field)) return;
  const std::string text(field);
  out.resize(start);
  AppendCsvField(out, text);
}

// Every byte looked at, without a branch each: the file is almost always ASCII.
bool IsAscii(std::string_view text) {
  unsigned char bits = 0;
  for (const char c : text) bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

}  // namespace

// The Output table's files: the comma-separated file, then the depth report beside it.
void GridEditor::WriteOutputFiles() {
  // The files are written as a command: the windows repaint at each move of the progress bar
  // while their input waits.
  const ui::CommandScope scope(context_.ui);
  // One place for both files: the depth report goes beside the table file, under its name.
  const std::optional<std::filesystem::path> csv =
      ReportPath(context_.session.acadDoc, "csv", "Save the output table", context_.ui);
  if (!csv) {
    context_.feedback.LogText("The output table file and the depth report were not written.");
  } else if (WriteOutputFile(csv->string())) {
    WriteDepthReport(context_, std::filesystem::path(*csv).replace_extension(".out"));
  }
  context_.feedback.SetProgress(0);
}

std::string GridEditor::OutputFileName() const {
  const cad::Document* document = context_.session.acadDoc;
  if (document == nullptr || document->IsClosed() || document->Path().empty()) return {};
  return (std::filesystem::path(document->Path()) / ReportFileName(document->Name(), "csv"))
      .string();
}

bool GridEditor::WriteOutputFile(const std::string& path) {
  // Esc is polled every so many rows: a few milliseconds of formatting.
  constexpr std::int32_t kRowsPerPoll = 1024;
  bool written = true;
  try {
    support::ReplacingFile file(path);
    // Written row by row: the file's text is never held whole, and cells no window showed are
    // formatted only here.
    constexpr std::size_t kChunk = 1 << 20;
    std::string chunk;
    context_.feedback.BeginProgress({command::ProgressPanel::Hidden});
    const std::int32_t rows = grid_.Rows();
    for (std::int32_t r = 0; r < rows; ++r) {
      if (r % kRowsPerPoll == 0) command::PollCancel(context_.feedback);
      context_.feedback.ReportProgress(r, rows);
      for (std::int32_t c = 1; c < grid_.Cols(); ++c) {
        if (grid_.ReadsSource(r, c)) {
          const std::size_t start = chunk.size();
          AppendCellText(r, c, chunk);
          QuoteCsvFieldFrom(chunk, start);
        } else {
          AppendCsvField(chunk, grid_.Text(r, c));
        }
        chunk += ',';
      }
      chunk += "\r\n";
      if (chunk.size() >= kChunk || r + 1 == rows) {
        // ASCII is the same in Windows-1252.
        if (IsAscii(chunk)) {
          file.Write(chunk);
        } else {
          file.Write(support::Utf8ToWindows1252(chunk));
        }
        chunk.clear();
      }
    }
    file.Commit();
  } catch (const support::ReplaceFileError&) {
    written = false;
  } catch (const command::Cancelled&) {
    // Neither file is written; what was there stays.
    command::LeaveReady(context_.feedback);
    context_.feedback.LogText("The output table file and the depth report were not written.");
    return false;
  }
  context_.feedback.SetProgress(0);
  if (!written) {
    const std::string message = "The output table file " + path +
                                " could not be written; the depth report was not written.";
    context_.feedback.LogText(message);
    context_.feedback.ShowMessage(message);
  }
  return written;
}

// --- Tables into the drawing -----------------------------------------------------------------

bool GridEditor::WriteDiameterTable() {
  return acad::WriteDiameterTable(context_.session, context_.network, context_.feedback);
}

void GridEditor::WriteSewerRecords() {
  acad::WriteSewerRecords(context_.session, context_.network, context_.feedback);
}

}  // namespace duvra::tables
