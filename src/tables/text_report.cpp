/*
 * Collects a report in memory line by line and passes it to a file that replaces the old report
 * only on commit. Text, zones and numbers gather as UTF-8 in line_; EndLine moves the encoded line
 * to pending_, which Flush hands on in large blocks. The first failure stays in failure_ and stops
 * further writes, so callers may go on adding lines and learn the reason from Commit. The free
 * functions at the end settle the report's name and folder.
 */
#include "tables/text_report.h"

#include "cad/document.h"
#include "support/disk_file.h"
#include "support/encoding.h"
#include "support/fixed_text.h"
#include "support/numbers.h"
#include "ui/service.h"

namespace duvra::tables {

namespace {

constexpr std::size_t kFlushBytes = 1 << 20;

// Every byte looked at, without a branch each: lines are short and almost always ASCII.
bool IsAscii(std::string_view text) {
  unsigned char bits = 0;
  for (const char c : text) bits |= static_cast<unsigned char>(c);
  return bits < 0x80;
}

}  // namespace

TextReport::TextReport(std::filesystem::path target) : target_(std::move(target)) {
  try {
    // A ReplaceFileError does not leave the constructor: the object stays usable, and Commit later
    // returns the reason.
    file_ = std::make_unique<support::ReplacingFile>(target_.string());
    open_ = true;
  } catch (const support::ReplaceFileError& error) {
    failure_ = error.what();
  }
}

// Without Commit the temporary file goes and the old report stays as it was.
TextReport::~TextReport() = default;

TextReport& TextReport::Text(std::string_view utf8) {
  line_ += utf8;
  return *this;
}

TextReport& TextReport::NextZone() {
  if (IsAscii(line_)) {
    support::PadToNextPrintZone(line_);
  } else {
    // Zones count characters, not bytes.
    const int used = support::CharCount(line_);
    // A line already at a zone's edge moves on by a whole zone: with a width of 14, 5 characters
    // get 9 blanks and 14 get 14 more.
    const int next = (used / support::kPrintZoneWidth + 1) * support::kPrintZoneWidth;
    line_.append(static_cast<std::size_t>(next - used), ' ');
  }
  return *this;
}

TextReport& TextReport::Number(float value) {
  line_ += support::PrintNumber(value);
  return *this;
}

TextReport& TextReport::Number(long long value) {
  line_ += support::PrintNumber(value);
  return *this;
}

void TextReport::EndLine() {
  if (IsAscii(line_)) {
    // ASCII bytes are the same in UTF-8 and Windows-1252, so they need no conversion.
    pending_ += line_;
  } else {
    pending_ += support::Utf8ToWindows1252(line_);
  }
  pending_ += "\r\n";
  line_.clear();
  if (pending_.size() >= kFlushBytes) Flush();
}

void TextReport::FormFeed() {
  // An unfinished line is ended first, so that the form feed stands alone on its line.
  if (!line_.empty()) EndLine();
  pending_ += "\f\r\n";
}

void TextReport::Flush() {
  if (file_ != nullptr && failure_.empty() && !pending_.empty()) {
    try {
      file_->Write(pending_);
    } catch (const support::ReplaceFileError& error) {
      failure_ = error.what();
    }
  }
  // Cleared after a failure too, so the rest of a failed report does not pile up in memory.
  pending_.clear();
}

std::string TextReport::Commit() {
  if (!line_.empty()) EndLine();
  Flush();
  if (failure_.empty()) {
    try {
      file_->Commit();
      return {};
    } catch (const support::ReplaceFileError& error) {
      failure_ = error.what();
    }
  }
  file_.reset();
  return "The report could not be written: " + failure_ + ".";
}

std::string ReportFileName(std::string_view drawingName, std::string_view extension) {
  // Without a dot, find gives npos and substr takes the whole name; "plan.v2.dwg" is cut to
  // "plan".
  const std::size_t dot = drawingName.find('.');
  std::string name(drawingName.substr(0, dot));
  name += '.';
  name += extension;
  return name;
}

std::optional<std::filesystem::path> ReportPath(const cad::Document* drawing,
                                                std::string_view extension, std::string_view title,
                                                ui::Service& ui) {
  // A closed document counts as none: its name and path are not asked for.
  const bool open = drawing != nullptr && !drawing->IsClosed();
  const std::string name = ReportFileName(open ? drawing->Name() : "report", extension);
  if (open && !drawing->Path().empty()) return std::filesystem::path(drawing->Path()) / name;
  std::string filter = "Report (*.";
  filter += extension;
  filter += ")|*.";
  filter += extension;
  const std::optional<std::string> chosen =
      ui.saveFileName(ui::FileRequest{std::string(title), filter, name});
  if (!chosen || chosen->empty()) return std::nullopt;
  return std::filesystem::path(*chosen);
}

}  // namespace duvra::tables
