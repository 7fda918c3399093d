/*
 * Adds layers and text styles to the document and answers false when a cad::Error comes from the
 * add or from the setting after it, so false does not tell which of the two failed.
 */
#include "catalogue/settings_drawing.h"

#include "cad/error.h"
#include "cad/tables.h"

namespace duvra::catalogue {

bool CadSettingsDrawing::AddColouredLayer(const std::string& name, int colour) {
  try {
    document_.Layers().Add(name).SetColor(colour);
    return true;
  } catch (const cad::Error&) {
    return false;
  }
}

bool CadSettingsDrawing::AddTextStyle(const std::string& name, const std::string& fontFile) {
  try {
    document_.TextStyles().Add(name).SetFontFile(fontFile);
    return true;
  } catch (const cad::Error&) {
    return false;
  }
}

}  // namespace duvra::catalogue
