/*
 * Attaches a session to the application's active drawing and prepares that drawing for the
 * commands. ConnectAcad stores the document and its spaces in the session, then adds the layers,
 * finds or creates the project circles and marker, defines the standard blocks and reads the last
 * date back. The project helpers share the session's projectPoint, which comes from an existing
 * circle or is derived from the lines drawn, and then places the new circles and marker. A
 * standard exception ends the connection with a message; what was already added to the drawing is
 * not undone here.
 */
#include "acad/connect.h"

#include <array>
#include <optional>
#include <string>

#include "acad/criteria_record.h"
#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/error.h"

namespace duvra::acad {

namespace {

// One name serves both searches below; they run one after the other and neither hands its set on.
constexpr std::string_view kProjectSet = "TEST3";
constexpr int kProjectPointLines = 100;
constexpr double kProjectPointOffset = 500.0;

// An entry without a colour leaves the layer's colour as it is.
struct LayerColour {
  const char* name;
  std::optional<int> colour;
};

// In the order they are added; a colour is set again on every run.
constexpr std::array<LayerColour, 15> kWorkingLayers{{
    {"Pview", std::nullopt},
    {"EDIT", std::nullopt},
    {"sewer", 1},
    {"area", 6},
    {"subarea", 60},
    {"area-pline", 60},
    {"Den-pline", 5},
    {"area-density", 3},
    {"density", std::nullopt},
    {"Latral", 5},
    {"SHEET-index", std::nullopt},
    {"Grid", std::nullopt},
    {"POP-TXT", 4},
    {"Elevation", 7},
    {"GELV", 2},
}};

struct DefaultCircle {
  double diameter;  // drawing units; the pipe diameter in mm is ten times it
  double minSlope;
};
constexpr std::array<DefaultCircle, 11> kDefaultCircles{{
    {20, 0.004},
    {25, 0.004},
    {30, 0.004},
    {35, 0.004},
    {40, 0.004},
    {50, 0.002},
    {60, 0.002},
    {70, 0.002},
    {80, 0.002},
    {90, 0.002},
    {100, 0.002},
}};

void AddWorkingLayers(cad::Document& document, command::Feedback& feedback) {
  cad::Layers& layers = document.Layers();
  for (const LayerColour& entry : kWorkingLayers) {
    cad::Layer& layer = layers.Add(entry.name);
    if (entry.colour) layer.SetColor(*entry.colour);
  }
  // Item needs "sewer" to exist, so this comes after the loop that adds it.
  document.SetActiveLayer(layers.Item("sewer"));
  feedback.LogText("Curent layer set to " + document.ActiveLayer().Name());
  layers.Add("PACKAGE");
}

// The first CIRCLE whose layer is spelt exactly "DUVRA": its presence marks a prepared drawing.
cad::Circle* FindProjectCircle(cad::Document& document) {
  cad::SelectionSet& set = AddSelectionSet(document, kProjectSet);
  set.SelectAll(TypeOnLayer("CIRCLE", names::kProjectLayer));
  for (cad::Entity* entity : set) {
    if (entity->IsErased()) continue;
    // The entity name test makes the downcast valid; the layer is compared as an exact string,
    // whatever spelling the filter let through.
    if (entity->Layer() == names::kProjectLayer && entity->EntityName() == "AcDbCircle") {
      return static_cast<cad::Circle*>(entity);
    }
  }
  return nullptr;
}

// Above and to the right of the first lines' start points. A start point at the same x (or y)
// still moves the point, as the worked example of three lines from (0, 0) to (600, 0) needs.
void DeriveProjectPoint(cad::Document& document, cad::Point3& projectPoint) {
  cad::SelectionSet& set = AddSelectionSet(document, kProjectSet);
  set.SelectAll(cad::Filter{{0, "Line"}});
  int scanned = 0;
  for (cad::Entity* entity : set) {
    if (scanned++ >= kProjectPointLines) break;
    const cad::Point3 start = static_cast<cad::Line*>(entity)->StartPoint();
    // The point only ever moves up and right from the value passed in. From (0, 0), a start at (0,
    // 0) moves it to (500, 500), and a later start at (600, 0) moves x on to 1100 while y stays at
    // 500.
    if (projectPoint.x <= start.x) projectPoint.x = start.x + kProjectPointOffset;
    if (projectPoint.y <= start.y) projectPoint.y = start.y + kProjectPointOffset;
  }
}

// Draws the circles around one centre and attaches to each its diameter table row as extended
// data, so the drawing itself carries the table. The row's diameter is read back from the circle
// in millimetres: an entry of 20 gives a radius of 10, a Diameter() of 20 and a stored 200.
void DrawDefaultDiameterCircles(cad::Block& modelSpace, const cad::Point3& centre) {
  for (const DefaultCircle& entry : kDefaultCircles) {
    cad::Circle& circle = modelSpace.AddCircle(centre, entry.diameter / 2.0);
    circle.SetLayer(names::kProjectLayer);
    model::DiameterRow row;
    row.diameter = static_cast<float>(10.0 * circle.Diameter());
    row.minSlope = static_cast<float>(entry.minSlope);
    row.maxVelocity = 3.0f;
    row.maxHD = 0.7f;
    row.manningN = 0.013f;
    row.baseDepth = 2.0f;
    row.costFactor = 1.0f;
    circle.SetXData(DiameterRecord(row));
  }
}

// The marker text also carries the default criteria records, so erasing it removes them from the
// drawing.
void AddProjectMarker(cad::Block& modelSpace, const cad::Point3& point) {
  cad::Text& marker = modelSpace.AddText(names::kMarkerText, point, 100.0);
  marker.SetLayer(names::kProjectLayer);
  marker.SetAlignment(cad::TextAlignment::kMiddle);
  marker.SetTextAlignmentPoint(point);
  WriteDefaultCriteriaRecords(marker);
}

// Running this again on a prepared drawing draws nothing: a circle found there supplies x and y,
// and z keeps its value. Otherwise the point must be derived first, because the circles and the
// marker are both placed at it.
void PrepareProjectStore(cad::Document& document, DrawingSession& session) {
  if (cad::Circle* circle = FindProjectCircle(document)) {
    session.projectPoint.x = circle->Center().x;
    session.projectPoint.y = circle->Center().y;
    return;
  }
  DeriveProjectPoint(document, session.projectPoint);
  document.Layers().Add(names::kProjectLayer);
  DrawDefaultDiameterCircles(document.ModelSpace(), session.projectPoint);
  AddProjectMarker(document.ModelSpace(), session.projectPoint);
}

// Leaves lastSetDate unchanged when the stored object is not an XRecord or holds no data.
void ReadLastDate(DrawingSession& session, command::Feedback& feedback) {
  OpenXRecord(session, "Lastdate", "projecttag");
  cad::DbObject& object = session.acadDoc->Dictionaries().Item("Lastdate").GetObject("projecttag");
  auto* record = dynamic_cast<cad::XRecord*>(&object);
  if (record == nullptr) return;
  const cad::XRecordData data = record->GetXRecordData();
  if (!data.Present()) return;
  const std::string stamp = data.Text(0);
  feedback.LogText("Last Set date : " + stamp);
  session.lastSetDate = stamp;
}

}  // namespace

// Each definition has its own check, so a drawing that holds some of these blocks keeps them and
// gains only the others. Names used here must match those by which the blocks are inserted.
void DefineStandardBlocks(cad::Document& document) {
  cad::Blocks& blocks = document.Blocks();
  const cad::Point3 base{};
  auto p = [](double x, double y) { return cad::Point3{x, y, 0.0}; };

  if (!blocks.Find("sheetBlock")) {
    cad::Block& sheet = blocks.Add(base, "sheetBlock");
    std::vector<cad::Entity*> parts;
    parts.push_back(&sheet.AddLine(p(0, 0), p(50, 0)));
    parts.push_back(&sheet.AddLine(p(0, 0), p(0, 50)));
    parts.push_back(&sheet.AddAttribute(20, 0, "SheetName", p(20, 20), "Name", "*A"));
    parts.push_back(&sheet.AddAttribute(1, 1, "SheetLength", p(0, -1), "length=", "600"));
    parts.push_back(&sheet.AddAttribute(1, 1, "SheetHeight", p(0, -1), "height=", "500"));
    for (cad::Entity* part : parts) {
      part->SetLayer("sheet-index");
      // Colour by block lets each inserted sheet show the colour of its own block reference.
      part->SetColor(cad::kColorByBlock);
    }
  }
  if (!blocks.Find("Endblock")) {
    cad::Block& end = blocks.Add(base, "Endblock");
    end.AddAttribute(1, 0, "EndPoint", p(0, 0), "MhName", "End");
    end.AddCircle(base, 0.5);
    end.AddCircle(base, 1.0);
  }
  if (!blocks.Find("swd")) {
    cad::Block& arrow = blocks.Add(base, "swd");
    arrow.AddLine(p(0, 1), p(1, 0));
    arrow.AddLine(p(0, -1), p(1, 0));
    arrow.AddLine(p(0, 1), p(0, -1));
  }
  if (!blocks.Find("MHB")) {
    blocks.Add(base, "MHB").AddCircle(base, 0.5);
  }
  if (!blocks.Find("SW")) {
    cad::Block& sw = blocks.Add(base, "SW");
    sw.AddAttribute(1, 0, "Diameter", p(0, 1), "DIA", "");
    sw.AddAttribute(1, 0, "Slope", p(0, -1), "SLOPE", "");
    sw.AddAttribute(1, 0, "Length", p(0, -2), "Length", "");
    sw.AddLine(p(0, 1), p(0, -1));
  }
  if (!blocks.Find("IN-OUT")) {
    cad::Block& inOut = blocks.Add(base, "IN-OUT");
    inOut.AddCircle(base, 0.5);
    inOut.AddAttribute(1, 0, "Diameter", p(0, 2), "DIA", "");
    inOut.AddAttribute(1, 0, "Slope", p(0, 1), "Slope", "");
    inOut.AddAttribute(1, 0, "INV.EL", p(0, -1), "INV", "");
    inOut.AddAttribute(1, 0, "AREA1", p(0, -2), "Area1", "");
    inOut.AddAttribute(1, 0, "AREA2", p(0, -3), "Area2", "");
    inOut.AddAttribute(1, 0, "Pop1", p(0, -4), "P1", "");
    inOut.AddAttribute(1, 0, "Pop2", p(0, -5), "P2", "");
    inOut.AddLine(p(0, 1), p(1, 0));
  }
}

std::string ConnectedMessage(const std::string& version) {
  return "Connect to drawing window version " + version + " is ok";
}

// Returns true only when every step has run. The order matters: the session's document must be set
// before ReadLastDate, which reaches the drawing through the session.
bool ConnectAcad(cad::Application& application, DrawingSession& session, model::PanelState& panel,
                 command::Feedback& feedback) {
  // Cleared first, so a failed attempt to reconnect does not leave the flag from an earlier
  // success. The pointers set below may already refer to the new drawing when a later step throws,
  // so `connected` is what tells whether the preparation finished.
  session.connected = false;
  feedback.LogText("Connect To drawing window");
  try {
    session.acadApp = &application;
    cad::Document& document = application.ActiveDocument();
    session.acadDoc = &document;
    session.modelSpace = &document.ModelSpace();
    session.paperSpace = &document.PaperSpace();

    const std::string version = application.Version();
    feedback.ShowMessage(ConnectedMessage(version));
    feedback.LogText("Ok");
    feedback.LogText("drawing window version " + version);
    const std::string active = "ActiveDocument=" + document.Name();
    feedback.ShowMessage(active);
    feedback.LogText(active);
    application.SetVisible(true);
    application.BringToFront();

    AddWorkingLayers(document, feedback);
    PrepareProjectStore(document, session);
    document.Layers().Add("AREA");
    document.Layers().Add("Error");
    // An existing "Endblock" means the definitions were made before: leave them all.
    if (!document.Blocks().Find("Endblock")) DefineStandardBlocks(document);
    ReadLastDate(session, feedback);
  } catch (const std::exception& failure) {
    feedback.ShowMessage(FailureText(failure) + "\n Please open exist or new file");
    return false;
  }
  // Reached only on success; after a failure the panel keeps its former step.
  panel.lastStep = 4;
  session.connected = true;
  return true;
}

}  // namespace duvra::acad
