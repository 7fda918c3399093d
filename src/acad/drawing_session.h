#pragma once
// The drawing session: the application and drawing the commands work on, the loaded lines'
// drawing entities and the project point. Taken by Start and Draw Plan (ConnectAcad) and kept.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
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
  // The drawing line of entry k, or null (out of range, never set, or erased).
  cad::Line* LineObject(std::int64_t k) const;
  // An open drawing with its model space: what every drawing command works on.
  bool DrawingOpen() const;
};

// True when the session has an open drawing; otherwise says so and answers false.
bool RequireDrawing(const DrawingSession& session, command::Feedback& feedback);

}  // namespace duvra::acad
