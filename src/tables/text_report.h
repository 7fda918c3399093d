#pragma once
// The writer of the text reports beside the drawing (the table report and the depth report): a
// line at a time, texts as they are, numbers in their print form, print zones of 14 characters,
// carriage return and line feed after every line, a page break as a line holding only the form
// feed. The file is replaced whole (support::ReplacingFile), so a failed run never leaves a
// report that looks whole.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace duvra::cad {
class Document;
}
namespace duvra::ui {
class Service;
}

namespace duvra::support {
class ReplacingFile;
}

namespace duvra::tables {

class TextReport {
 public:
  explicit TextReport(std::filesystem::path target);
  ~TextReport();
  TextReport(const TextReport&) = delete;
  TextReport& operator=(const TextReport&) = delete;

  // False when the temporary file could not be created.
  bool IsOpen() const { return open_; }
  const std::filesystem::path& Target() const { return target_; }

  // The line being written (UTF-8; written in Windows-1252).
  const std::string& Line() const { return line_; }
  TextReport& Text(std::string_view utf8);
  // Blanks up to the next print zone.
  TextReport& NextZone();
  // The print form of a number: a blank or "-", the general text, one blank.
  TextReport& Number(float value);
  TextReport& Number(long long value);
  // Ends the line.
  void EndLine();
  // A line holding only the form feed.
  void FormFeed();

  // Writes out what is left and puts the file in place of the report. Returns an empty text,
  // or the message that names the report and says why it was not written.
  std::string Commit();

 private:
  void Flush();

  std::filesystem::path target_;
  std::unique_ptr<support::ReplacingFile> file_;
  std::string failure_;  // why the file cannot be written, once known
  std::string line_;
  std::string pending_;  // encoded lines not yet written
  bool open_ = false;
};

// The report's file name: the drawing's name up to and including its first ".", then the
// extension ("plan.dwg" gives "plan.prn"); a name without "." gets one ("plan" gives "plan.prn").
std::string ReportFileName(std::string_view drawingName, std::string_view extension);

// Where a report goes: beside the drawing, or, when the drawing has never been saved (it has no
// folder) or there is none, where the user chooses in a save dialog; nullopt when the user
// cancelled.
std::optional<std::filesystem::path> ReportPath(const cad::Document* drawing,
                                                std::string_view extension, std::string_view title,
                                                ui::Service& ui);

}  // namespace duvra::tables
