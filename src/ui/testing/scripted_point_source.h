#pragma once
// Lets a test answer the drawing database's point requests (Utility::GetPoint) from the script
// of a ScriptedService, so that commands that pick through the drawing run headless:
//     ScriptedService ui;  ScriptedPointSource points(ui);
//     application.SetPointSource(&points);
//     ui.expectPoint("Enter Insertion point: ", ui::Point{1308.7, 949.9, 0});

#include "cad/application.h"
#include "ui/testing/scripted_service.h"

namespace duvra::ui::testing {

class ScriptedPointSource final : public cad::PointSource {
 public:
  explicit ScriptedPointSource(ScriptedService& service) : service_(service) {}

  std::optional<cad::Point3> GetPoint(cad::Document& document, int space,
                                      const std::optional<cad::Point3>& base,
                                      const std::string& prompt) override;

  // The document and space of the last request.
  const cad::Document* lastDocument() const { return lastDocument_; }
  int lastSpace() const { return lastSpace_; }

 private:
  ScriptedService& service_;
  const cad::Document* lastDocument_ = nullptr;
  int lastSpace_ = -1;
};

}  // namespace duvra::ui::testing
