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

namespace duvra::acad {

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
};

}  // namespace duvra::acad
