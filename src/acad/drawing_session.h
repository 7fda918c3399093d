#pragma once
// The drawing session: the application and drawing the commands work on, the loaded lines'
// drawing entities and the project point. Taken by Start and Draw Plan (ConnectAcad) and kept.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cad/application.h"
#include "cad/document.h"
#include "cad/entity.h"
#include "cad/geometry.h"
#include "command/feedback.h"

namespace duvra::acad {

// What a drawing command, or the panel before it, says when no drawing is open.
inline constexpr std::string_view kNeedDrawing =
    "No drawing is attached. Open a drawing and press Start first.";

struct DrawingSession {
  cad::Application* acadApp = nullptr;
  cad::Document* acadDoc = nullptr;
  cad::Block* modelSpace = nullptr;
  cad::Block* paperSpace = nullptr;

  // Entry k (1..lineCount) is the drawing line of line record k; entry lineCount + k that of
  // record k of the outside-package table. Entry 0 stays empty; null where a record has no line.
  std::vector<cad::Line*> lineObjects;

  // Reference point of the project: error marks start here, the marker text stands on it.
  cad::Point3 projectPoint{};
  // Date and time last read from or written into the drawing's "Lastdate" record.
  std::string lastSetDate;
  // The last ConnectAcad ran to its end.
  bool connected = false;

  // Source of the current time for the date stamp (tests set a fixed one).
  std::function<std::chrono::system_clock::time_point()> clock;

  std::chrono::system_clock::time_point Now() const {
    return clock ? clock() : std::chrono::system_clock::now();
  }
  // Source of the time that paces the pictures a running command shows on the screen (tests set
  // one of their own, so that a run shows the same pictures however fast it goes).
  std::function<std::chrono::steady_clock::time_point()> screenClock;

  std::chrono::steady_clock::time_point ScreenNow() const {
    return screenClock ? screenClock() : std::chrono::steady_clock::now();
  }
  // The drawing line of entry k, or null (out of range, never set, erased, or the drawing closed).
  cad::Line* LineObject(std::int64_t k) const;
  // An open drawing with its model space: what every drawing command works on.
  bool DrawingOpen() const;
  // The drawing's close was asked for while a command runs: the command stops at its next Esc
  // poll, as on Esc, and the drawing closes as it ends.
  bool CloseRequested() const;
  // Once the drawing is closed its objects are gone: drops the lines and spaces (the drawing
  // itself stays, closed). A no-op while it is open.
  void ForgetClosedDrawing();
};

// The record number of each loaded line's entity (entries 1..count of `lineObjects`), for commands
// that meet the lines in a selection's order rather than by number. The lines are listed by
// address and read with a cursor that moves on from the last answer: a selection in the order the
// lines lie in memory costs one step per line and reads the list front to back, where a map by
// entity would cost a scattered look-up.
class LoadedLineNumbers {
 public:
  LoadedLineNumbers(const DrawingSession& session, std::int32_t count);
  // The record of `line`, the lowest where two records share it; 0 when it is not loaded.
  std::int32_t Find(const cad::Line* line);

 private:
  std::vector<std::pair<const cad::Line*, std::int32_t>> byAddress_;
  std::size_t cursor_ = 0;
};

// True when the session has an open drawing; otherwise says so and answers false.
bool RequireDrawing(const DrawingSession& session, command::Feedback& feedback);

}  // namespace duvra::acad
