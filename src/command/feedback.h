#pragma once
// What a command and the engine tell the user while they run, and the Esc poll: message boxes,
// the status panel, the progress bar and panel, the log, error marks in the drawing. The drawing
// access implements it on the user-interface service; tests use a recording double. Nothing here
// is read back as control except the answers of message boxes and the Esc poll.

#include <cstdint>
#include <string>
#include <string_view>

#include "command/error_marks.h"

namespace duvra::command {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

// Which end of a line's drawing entity an error mark points at. `objectIndex` indexes the loaded
// line entities: k for line k of the main table, lineCount + k for line k of the outside table.
enum class LineEnd { Start, End };
struct ErrorMarkAt {
  int32_t objectIndex = 0;
  LineEnd end = LineEnd::Start;
};

class Feedback {
 public:
  virtual ~Feedback() = default;

  // Modal message box with the program's title; returns the button pressed.
  virtual MessageAnswer ShowMessage(std::string_view text,
                                    MessageButtons buttons = MessageButtons::Ok) = 0;
  // The status panel ("Check data", "Invert Calculation", "Ready", "Error", ...).
  virtual void SetStatusText(std::string_view text) = 0;
  // Progress bar value 0..100.
  virtual void SetProgress(int percent) = 0;
  // The progress panel (the progress value as text, or empty).
  virtual void SetProgressText(std::string_view text) = 0;
  // Appends a line to the log window.
  virtual void LogText(std::string_view message) = 0;
  // Draws an error mark from the project point to the given line end in the colour of `number`
  // and logs `message` when it is not empty. Lines without a drawing entity get no mark.
  virtual void MarkError(ErrorMarkAt at, int number, std::string_view message) = 0;
  // True when Esc has been pressed since the command started.
  virtual bool CancelKeyPressed() = 0;

  // A numbered mark of the table with its own text.
  void Mark(ErrorMarkAt at, const ErrorMark& mark) { MarkError(at, mark.number, mark.text); }
};

// The Esc convention: what every command leaves when Esc ends it ("Ready" in the status panel,
// progress bar at 0, empty progress panel). Any last step of its own is the command's.
void LeaveReady(Feedback& feedback);

// Progress as the panel shows it: the bar and its value as text.
void ShowProgress(Feedback& feedback, int percent);

// The bar (and, when asked, the panel) at done/total percent, sent only when the percentage
// moves: a large drawing is not slowed by a repaint per item, and what is shown is the same.
class ProgressMeter {
 public:
  enum class Panel { Hidden, Shown };
  explicit ProgressMeter(Feedback& feedback, Panel panel = Panel::Shown)
      : feedback_(feedback), panel_(panel) {}
  void Show(std::int64_t done, std::int64_t total);
  void Reset();                         // bar 0 (and panel "0" when it is shown)
  void ResetBar();                      // bar 0 alone; the panel keeps what it shows
  int shown() const { return shown_; }  // the percentage shown last; -1 before the first

 private:
  void Send(int percent);

  Feedback& feedback_;
  Panel panel_;
  int shown_ = -1;
};

}  // namespace duvra::command
