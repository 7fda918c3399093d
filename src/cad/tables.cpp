/*
 * Keeps a drawing's named records (layers, text styles, linetypes and registered applications) in
 * one table per kind, and validates changes to layers and text styles. Adding runs in a fixed
 * order: the document is asked through CheckOpen, a record already found under the name is
 * returned as it is, and otherwise the trimmed name is checked and the new record appended, then
 * registered with the document. Each table's constructor adds its standard records by the same
 * path, so the document must be able to answer those calls while its tables are being made.
 */
#include "cad/tables.h"

#include <cmath>

#include "cad/document.h"

namespace duvra::cad {

namespace {

// One listed character anywhere is enough to refuse the name, so "A|B" fails. Only Layers::Add
// asks for this test.
void CheckLayerName(const std::string& name) {
  if (name.empty()) Raise(ErrorKind::InvalidInput, "A layer needs a name");
  if (name.find_first_of("<>/\\\":;?*|=`,") != std::string::npos)
    Raise(ErrorKind::InvalidInput, "Invalid layer name \"" + name + "\"");
}

}  // namespace

// --- Layers ------------------------------------------------------------------------------

Layer::Layer(cad::Document& document, std::string name)
    : TableRecord(document, ObjectKind::Layer, std::move(name)) {}

void Layer::SetColor(int aci) {
  // The test comes before the assignment, so a refused colour such as 0 or 256 leaves the old one
  // in place.
  if (aci < 1 || aci > 255)
    Raise(ErrorKind::InvalidInput, "Invalid layer colour " + std::to_string(aci));
  color_ = aci;
  Document().Touch();
}

void Layer::SetLayerOn(bool on) {
  on_ = on;
  Document().Touch();
}

void Layer::SetFreeze(bool frozen) {
  // Layers are compared by address, not by name. Thawing skips the test, so it works on any layer.
  if (frozen && &Document().ActiveLayer() == this)
    Raise(ErrorKind::InvalidInput, "The active layer cannot be frozen");
  frozen_ = frozen;
  Document().Touch();
}

void Layer::SetLock(bool locked) {
  locked_ = locked;
  Document().Touch();
}

Layers::Layers(cad::Document& document) : Table<Layer>(document) { Add("0"); }

Layer& Layers::Add(std::string_view name) {
  document_.CheckOpen();
  if (Layer* existing = Find(name)) return *existing;
  std::string trimmed = TrimName(name);
  CheckLayerName(trimmed);
  return AddTrimmed(std::move(trimmed));
}

// Takes names that Add refuses: "A|B" passes here, as only a name empty after trimming is turned
// away.
Layer& Layers::AddAsRead(std::string_view name) {
  document_.CheckOpen();
  if (Layer* existing = Find(name)) return *existing;
  std::string trimmed = TrimName(name);
  if (trimmed.empty()) Raise(ErrorKind::InvalidInput, "A layer needs a name");
  return AddTrimmed(std::move(trimmed));
}

// Both callers have looked for the name and checked it already; nothing here tests for a
// duplicate.
Layer& Layers::AddTrimmed(std::string trimmed) {
  Layer& layer = Append(std::make_unique<Layer>(document_, std::move(trimmed)));
  document_.Register(layer);
  document_.Touch();
  return layer;
}

// --- Text styles --------------------------------------------------------------------------

TextStyle::TextStyle(cad::Document& document, std::string name)
    : TableRecord(document, ObjectKind::TextStyle, std::move(name)) {}

void TextStyle::SetFontFile(std::string_view file) { fontFile_ = std::string(file); }

void TextStyle::SetWidth(double factor) {
  // Written as a negated comparison so that NaN, for which every comparison is false, is refused
  // along with zero and negatives. Infinity passes that half and is caught by isfinite.
  if (!(factor > 0.0) || !std::isfinite(factor))
    Raise(ErrorKind::InvalidInput, "Invalid width factor");
  width_ = factor;
}

TextStyles::TextStyles(cad::Document& document) : Table<TextStyle>(document) {
  // Add has just set the font file to the style's own name, "STANDARD"; this replaces it.
  Add("STANDARD").SetFontFile("txt");
}

TextStyle& TextStyles::Add(std::string_view name) {
  document_.CheckOpen();
  if (TextStyle* existing = Find(name)) return *existing;
  std::string trimmed = TrimName(name);
  if (trimmed.empty()) Raise(ErrorKind::InvalidInput, "A text style needs a name");
  // The name is copied, not moved, because the next line still needs it as the font file.
  auto style = std::make_unique<TextStyle>(document_, trimmed);
  style->SetFontFile(trimmed);
  TextStyle& ref = Append(std::move(style));
  document_.Register(ref);
  document_.Touch();
  return ref;
}

// --- Linetypes --------------------------------------------------------------------------

Linetype::Linetype(cad::Document& document, std::string name)
    : TableRecord(document, ObjectKind::Linetype, std::move(name)) {}

Linetypes::Linetypes(cad::Document& document) : Table<Linetype>(document) {
  Add("ByBlock");
  Add("ByLayer");
  Add("Continuous").SetDescription("Solid line");
}

Linetype& Linetypes::Add(std::string_view name) {
  document_.CheckOpen();
  if (Linetype* existing = Find(name)) return *existing;
  std::string trimmed = TrimName(name);
  if (trimmed.empty()) Raise(ErrorKind::InvalidInput, "A linetype needs a name");
  Linetype& ref = Append(std::make_unique<Linetype>(document_, std::move(trimmed)));
  document_.Register(ref);
  return ref;
}

// --- Registered applications ----------------------------------------------------------------

RegisteredApplication::RegisteredApplication(cad::Document& document, std::string name)
    : TableRecord(document, ObjectKind::RegisteredApplication, std::move(name)) {}

RegisteredApplications::RegisteredApplications(cad::Document& document)
    : Table<RegisteredApplication>(document) {
  Add("ACAD");
}

RegisteredApplication& RegisteredApplications::Add(std::string_view name) {
  document_.CheckOpen();
  if (RegisteredApplication* existing = Find(name)) return *existing;
  std::string trimmed = TrimName(name);
  // The length is counted in bytes after trimming: 255 is accepted, 256 refused.
  if (trimmed.empty() || trimmed.size() > 255)
    Raise(ErrorKind::InvalidInput, "Invalid application name \"" + trimmed + "\"");
  RegisteredApplication& ref =
      Append(std::make_unique<RegisteredApplication>(document_, std::move(trimmed)));
  document_.Register(ref);
  return ref;
}

}  // namespace duvra::cad
