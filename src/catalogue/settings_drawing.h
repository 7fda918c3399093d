#pragma once
// The drawing side of the settings file: the layers and text styles that the default table
// format asks of the active drawing.

#include "cad/document.h"
#include "model/settings.h"

namespace duvra::catalogue {

class CadSettingsDrawing final : public model::SettingsDrawing {
 public:
  explicit CadSettingsDrawing(cad::Document& document) : document_(document) {}
  bool AddColouredLayer(const std::string& name, int colour) override;
  bool AddTextStyle(const std::string& name, const std::string& fontFile) override;

 private:
  cad::Document& document_;
};

}  // namespace duvra::catalogue
