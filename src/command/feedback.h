#pragma once
// What a command and the engine tell the user while they run, and the Esc poll: message boxes,
// the status panel, the progress bar and panel, the log, error marks in the drawing. The drawing
// access implements it on the user-interface service; tests use a recording double. Nothing here
// is read back as control except the answers of message boxes and the Esc poll.

#include <cstdint>
#include <string>
#include <string_view>

#include "command/error_marks.h"
#include "command/message_box.h"

namespace duvra::command {

// Which end of a line's drawing entity an error mark points at. `objectIndex` indexes the loaded
// line entities: k for line k of the main table, lineCount + k for line k of the outside table.
enum class LineEnd { Start, End };
struct ErrorMarkAt {
  int32_t objectIndex = 0;
  LineEnd end = LineEnd::Start;
};

// How one step's progress reaches the window: the bar alone or the bar and its value as text in
// the progress panel, and how done/total becomes a percentage (taken down, or to the nearest with
// halves to even).
// A step of long items (a branch design each) sends every report, so that the windows are
// painted between any two of them; other steps send a report only when the percentage moves.
enum class ProgressPanel { Hidden, Shown };
enum class PercentRounding { Down, Nearest };
enum class ProgressSending { OnMove, EveryReport };
struct ProgressStyle {
  ProgressPanel panel = ProgressPanel::Shown;
  PercentRounding rounding = PercentRounding::Down;
  ProgressSending sending = ProgressSending::OnMove;
};

// The percentage of done/total (0 when there is nothing to count), and of a share 0..1.
int PercentOf(std::int64_t done, std::int64_t total, PercentRounding rounding);
int PercentOf(double fraction, PercentRounding rounding);

class Feedback;

// The progress of one step, sent to the feedback only when the percentage it shows moves: a large
// drawing is not slowed by a repaint per item, and what is shown is the same.
class ProgressStep {
 public:
  explicit ProgressStep(ProgressStyle style = {}) : style_(style) {}
  void Report(Feedback& feedback, std::int64_t done, std::int64_t total);
  void ReportFraction(Feedback& feedback, double fraction);
  void ReportPercent(Feedback& feedback, int percent);
  void Reset(Feedback& feedback);       // bar 0 (and panel "0" when it is shown), always sent
  void ResetBar(Feedback& feedback);    // bar 0 alone; the panel keeps what it shows
  int Shown() const { return shown_; }  // the percentage shown last; -1 before the first

 private:
  void Send(Feedback& feedback, int percent);

  ProgressStyle style_;
  int shown_ = -1;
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
  // Shows or hides the progress bar (it stays as it is where the window has none to hide).
  virtual void SetProgressVisible(bool) {}
  // Appends a line to the log window.
  virtual void LogText(std::string_view message) = 0;
  // Draws an error mark from the project point to the given line end in the colour of `number`
  // and logs `message` when it is not empty. Lines without a drawing entity get no mark.
  virtual void MarkError(ErrorMarkAt at, int number, std::string_view message) = 0;
  // True when Esc has been pressed since the command started.
  virtual bool CancelKeyPressed() = 0;

  // A numbered mark of the table with its own text.
  void Mark(ErrorMarkAt at, const ErrorMark& mark) { MarkError(at, mark.number, mark.text); }

  // The progress of the running step, owned here: a command reports how far it is and the
  // feedback passes a value on only when the percentage shown moves. BeginProgress starts a step
  // (its first report is always shown); ReportProgress counts done of total items,
  // ReportFraction a share 0..1 of the work.
  void BeginProgress(ProgressStyle style = {}) { step_ = ProgressStep(style); }
  void ReportProgress(std::int64_t done, std::int64_t total) { step_.Report(*this, done, total); }
  void ReportFraction(double fraction) { step_.ReportFraction(*this, fraction); }
  // The bar back at 0 (and the panel at "0" when the step shows it), sent even when it shows 0.
  void ResetProgress() { step_.Reset(*this); }
  // The bar alone back at 0, the panel keeping what it shows; the next report is shown.
  void ResetProgressBar() { step_.ResetBar(*this); }
  // The bar at 0 and the panel empty: a step's end.
  void ClearProgress();
  // The percentage shown last by the running step; -1 before its first report.
  int ProgressShown() const { return step_.Shown(); }

 private:
  ProgressStep step_;
};

// Passes every call on to `inner`. A feedback that wraps another derives from it and overrides
// only what it changes, so that nothing else is lost on the way. The progress step of the running
// command is the wrapper's own; its values reach `inner` through SetProgress and SetProgressText.
class ForwardingFeedback : public Feedback {
 public:
  explicit ForwardingFeedback(Feedback& inner) : inner_(inner) {}

  MessageAnswer ShowMessage(std::string_view text, MessageButtons buttons) override {
    return inner_.ShowMessage(text, buttons);
  }
  void SetStatusText(std::string_view text) override { inner_.SetStatusText(text); }
  void SetProgress(int percent) override { inner_.SetProgress(percent); }
  void SetProgressText(std::string_view text) override { inner_.SetProgressText(text); }
  void SetProgressVisible(bool visible) override { inner_.SetProgressVisible(visible); }
  void LogText(std::string_view message) override { inner_.LogText(message); }
  void MarkError(ErrorMarkAt at, int number, std::string_view message) override {
    inner_.MarkError(at, number, message);
  }
  bool CancelKeyPressed() override { return inner_.CancelKeyPressed(); }

 protected:
  Feedback& Inner() const { return inner_; }

 private:
  Feedback& inner_;
};

// Passes everything on to `inner` but draws no error mark: a mark's message is logged alone. For
// work on tables that are not the drawing's lines (a sheet's rows, an export), whose marks would
// point at the wrong entities or change a drawing the user did not ask to change.
class UnmarkedFeedback final : public ForwardingFeedback {
 public:
  using ForwardingFeedback::ForwardingFeedback;

  void MarkError(ErrorMarkAt, int, std::string_view message) override {
    if (!message.empty()) Inner().LogText(message);
  }
};

// The Esc convention: what every command leaves when Esc ends it ("Ready" in the status panel,
// progress bar at 0, empty progress panel). Any last step of its own is the command's.
void LeaveReady(Feedback& feedback);

// Progress as the panel shows it: the bar and its value as text.
void ShowProgress(Feedback& feedback, int percent);

// A progress step of its own beside the feedback's, for a command that counts two things at
// once (the rows and the lines of a workbook).
class ProgressMeter {
 public:
  enum class Panel { Hidden, Shown };
  explicit ProgressMeter(Feedback& feedback, Panel panel = Panel::Shown)
      : feedback_(feedback),
        step_({panel == Panel::Shown ? ProgressPanel::Shown : ProgressPanel::Hidden}) {}
  void Show(std::int64_t done, std::int64_t total) { step_.Report(feedback_, done, total); }
  void Reset() { step_.Reset(feedback_); }
  void ResetBar() { step_.ResetBar(feedback_); }
  int Shown() const { return step_.Shown(); }

 private:
  Feedback& feedback_;
  ProgressStep step_;
};

}  // namespace duvra::command
