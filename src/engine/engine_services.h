#pragma once

// What the engine needs from the world around it: message boxes, the status bar, the log, error
// marks in the drawing and the Esc poll. The panel and the drawing access implement it; tests use
// a recording double. Nothing here is read back as control: engine steps return their outcome.

#include <cstdint>
#include <string>
#include <string_view>

namespace duvra::engine {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No, Retry };

// Which end of a line's drawing entity an error mark points at. `objectIndex` indexes the loaded
// line entities: k for line k of the main table, lineCount + k for line k of the outside table.
enum class LineEnd { Start, End };
struct ErrorMarkAt {
  int32_t objectIndex = 0;
  LineEnd end = LineEnd::Start;
};

class EngineServices {
 public:
  virtual ~EngineServices() = default;

  // Modal message box with the program's title; returns the button pressed.
  virtual MessageAnswer ShowMessage(std::string_view text, MessageButtons buttons = MessageButtons::Ok) = 0;
  // Panel 1 of the status bar ("Check data", "Invert Calculation", "Ready", "Error", ...).
  virtual void SetStatusText(std::string_view text) = 0;
  // Progress bar value 0..100.
  virtual void SetProgress(int percent) = 0;
  // Panel 3 of the status bar (the progress value as text, or empty).
  virtual void SetProgressText(std::string_view text) = 0;
  // Appends a line to the log window.
  virtual void LogText(std::string_view message) = 0;
  // Draws an error mark from the project point to the given line end in the colour of `number`
  // and logs `message` when it is not empty. Lines without a drawing entity get no mark.
  virtual void MarkError(ErrorMarkAt at, int number, std::string_view message) = 0;
  // True when Esc has been pressed since the command started.
  virtual bool CancelKeyPressed() = 0;
};

// The common end of a cancelled command: "Ready" in the status panel, progress cleared.
inline void ShowCancelled(EngineServices& services) {
  services.SetStatusText("Ready");
  services.SetProgress(0);
  services.SetProgressText("");
}

// Progress as the panel shows it: the bar and its value as text.
inline void ShowProgress(EngineServices& services, int percent) {
  services.SetProgress(percent);
  services.SetProgressText(std::to_string(percent));
}

}  // namespace duvra::engine
