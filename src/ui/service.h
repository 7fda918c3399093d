#pragma once
// The user-interface service that every command talks to. Commands never touch Qt directly: the
// program runs them against the Qt implementation (ui/qt/qt_service.h), tests against the scripted
// one (ui/testing/scripted_service.h).

#include <optional>
#include <string>
#include <string_view>

#include "command/message_box.h"
#include "support/disk_file.h"

namespace duvra::ui {

// Every message box of the program carries the main window's caption as its title.
inline constexpr std::string_view kMessageTitle = "DUVRA";

// The boxes' buttons and answers are the commands' own.
using command::MessageAnswer;
using command::MessageButtons;
// Which of the box's buttons Enter presses, in the order the buttons are named; a default beyond
// the box's last button means its first.
enum class DefaultButton { First, Second, Third };

std::string_view ToString(MessageButtons buttons);
std::string_view ToString(MessageAnswer answer);
// The answer a box gives when its default button is pressed.
MessageAnswer DefaultAnswer(MessageButtons buttons, DefaultButton defaultButton);
bool AnswerFits(MessageButtons buttons, MessageAnswer answer);

struct Point {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct PointRequest {
  std::string prompt;
  std::optional<Point> base;        // rubber band from here while picking
  std::optional<Point> suggestion;  // prefills the typed-coordinates fallback
};

// Filters are written "Description|*.ext|Other|*.a;*.b", the notation the original forms used.
struct FileRequest {
  std::string title;
  std::string filter;
  std::string initialName;  // file or folder the dialog starts with
};

// Sinks that the command panel provides: its status panel, progress bar and panel, and log box.
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual void setStatus(std::string_view text) = 0;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void setProgressValue(int percent) = 0;  // 0..100
  virtual void setProgressText(std::string_view text) = 0;
  virtual void setProgressVisible(bool visible) = 0;
};

// The log box holds one text (lines end in "\r\n"); the log rule (ui/log_text.h) decides how it
// grows and when its head is cut.
class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual std::string logText() const = 0;
  virtual void setLogText(std::string_view text) = 0;
  // Appends the message and "\r\n" by the log rule. A window overrides it to change only the
  // head it drops and the line it adds, so that a long run of lines costs the same per line.
  virtual void appendToLog(std::string_view message);
};

class Service {
 public:
  Service();
  virtual ~Service();
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Modal message box titled "DUVRA"; returns the button pressed (closing the box counts as
  // Cancel or No where the box has one, else OK).
  virtual MessageAnswer message(std::string_view text, MessageButtons buttons = MessageButtons::Ok,
                                DefaultButton defaultButton = DefaultButton::First) = 0;
  // Text input; nullopt when cancelled.
  virtual std::optional<std::string> inputText(std::string_view prompt,
                                               std::string_view initialText = {}) = 0;
  // File dialogs; nullopt when cancelled. The save dialog does not ask about overwriting: a
  // command that must not replace an existing file unasked asks the user itself (" Overwrite ?"
  // before a table-format or profile DXF file is written over).
  virtual std::optional<std::string> openFileName(const FileRequest& request) = 0;
  virtual std::optional<std::string> saveFileName(const FileRequest& request) = 0;
  // Point input in the drawing window; nullopt when the user cancelled (Esc).
  virtual std::optional<Point> getPoint(const PointRequest& request) = 0;

  // Show the drawing window and bring it to the front; bring the program's own window back.
  virtual void showDrawingWindow() = 0;
  virtual void showProgramWindow() = 0;

  // The Esc poll of long commands: acquireKeyboard() at the start clears a pending Esc;
  // cancelKeyPressed() lets the windows repaint and answers whether Esc was pressed since.
  virtual void acquireKeyboard() = 0;
  virtual bool cancelKeyPressed() = 0;
  // While a command runs: lets the windows repaint (the progress bar with them) as the Esc poll
  // does, without asking for Esc; their input stays held back. A command's progress bar calls it
  // at every move, so that a command without an Esc poll of its own keeps its windows painted.
  virtual void repaintWindows() {}

  // While a command runs, Esc is latched and other input to the program's windows is held back
  // (so a poll cannot start a second command); an Esc the command left unanswered is forgotten
  // when it ends. Use CommandScope rather than these two.
  virtual void beginCommand() = 0;
  virtual void endCommand() = 0;
  // A dialog or point pick that the running command opens itself, outside this service (the
  // drawing window answering a point request): input passes while one is open.
  virtual void beginInteraction() {}
  virtual void endInteraction() {}

  // Sinks; until the panel connects its own, status, progress and log go nowhere.
  void connectSinks(StatusSink* status, ProgressSink* progress, LogSink* log);
  StatusSink& status() const { return *status_; }
  ProgressSink& progress() const { return *progress_; }
  LogSink& log() const { return *log_; }

 private:
  StatusSink* status_;
  ProgressSink* progress_;
  LogSink* log_;
};

// Marks one command run; nests (only the outermost scope ends the command state).
class CommandScope {
 public:
  explicit CommandScope(Service& service) : service_(service) { service_.beginCommand(); }
  ~CommandScope() { service_.endCommand(); }
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

 private:
  Service& service_;
};

class InteractionScope {
 public:
  explicit InteractionScope(Service& service) : service_(service) { service_.beginInteraction(); }
  ~InteractionScope() { service_.endInteraction(); }
  InteractionScope(const InteractionScope&) = delete;
  InteractionScope& operator=(const InteractionScope&) = delete;

 private:
  Service& service_;
};

// Reads typed coordinates "x, y" or "x, y, z" (blanks allowed, '.' decimals); nullopt otherwise.
std::optional<Point> ParsePoint(std::string_view text);
std::string FormatPoint(const Point& point);

// Turns "Desc|*.a|Other|*.b;*.c" into Qt's "Desc (*.a);;Other (*.b *.c)" (no Qt needed to do so).
std::string QtFileFilter(std::string_view pipeFilter);
// The extension a save dialog gives a name typed without one: that of the first filter's first
// pattern ("Drawing|*.dxf|All|*.*" gives "dxf"); empty when that pattern names none ("*.*").
std::string DefaultSuffix(std::string_view pipeFilter);

// The question a save asks before it replaces a read-only file, as a desktop editor does:
// "<path> is read-only. Replace it?", Yes or No (No the default).
support::ReadOnlyQuestion AskBeforeReplacingReadOnly(Service& ui);

}  // namespace duvra::ui
