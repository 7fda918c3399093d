/*
 * Lays the network out in sheets and writes into each line's MAA record the name of the sheet it
 * starts in. SetSheet guards Run, which loads the settings from the project marker into
 * context.criteria and generates sheet inserts when the drawing has none. It then goes through the
 * inserts, drawing a frame and an optional grid for each and assigning the lines. The criteria are
 * shared by all these steps: generation fills in defaults, and each sheet's attributes overwrite
 * length and height. They are therefore written back to the marker last.
 */
#include "plantools/sheet_index.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

#include "acad/block_attributes.h"
#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/document.h"
#include "cad/error.h"
#include "command/guard.h"
#include "support/numbers.h"

namespace duvra::plantools {

namespace {

// The block and layer names are spelled with differing capitals below; AutoCAD ignores case in
// such names.
constexpr std::string_view kSheetBlock = "Sheetblock";
constexpr std::string_view kSheetLayer = "sheet-index";
constexpr std::string_view kGridLayer = "GRID";
constexpr std::string_view kSheetRecord = "Sheetindex";
constexpr double kLabelHeight = 10.0;
constexpr double kLabelOffset = 30.0;

cad::Filter InsertsOf(std::string_view block) {
  return cad::Filter{{0, "INSERT"}, {2, std::string(block)}};
}

// A coordinate of a generated origin: the hundred at or below it, so that the sheets start at
// or before the network's extreme point.
double HundredBelow(double v) { return std::floor(v / 100.0) * 100.0; }

// The number an attribute text stands for; nullopt when the text is not a number.
std::optional<float> AttributeNumber(const std::string& text) {
  try {
    return static_cast<float>(cad::Value(text).ToNumberVB());
  } catch (const cad::Error&) {
    return std::nullopt;
  }
}

// The project marker, the one text whose records the settings are read from and written to
// (null when the drawing has none).
cad::Entity* ProjectMarker(cad::Document& document, std::string_view setName) {
  cad::SelectionSet& set = acad::AddSelectionSet(document, setName);
  set.SelectAll(acad::TypeOnLayer("TEXT", acad::names::kProjectLayer));
  for (cad::Entity* entity : set) {
    if (!entity->IsErased() && acad::IsProjectMarker(*entity)) return entity;
  }
  return nullptr;
}

// Without a marker or a record on it, the settings already in the criteria stand.
void ReadSettings(acad::AcadContext& context) {
  const cad::Entity* marker = ProjectMarker(*context.session.acadDoc, "temp");
  context.feedback.SetStatusText("Set Sheet");
  if (marker == nullptr) return;
  const cad::XData record = marker->GetXData(kSheetRecord);
  if (!record.Present()) return;
  model::ProjectCriteria& c = context.criteria;
  // Item k of the record belongs to entry k - 1 here, since item 0 holds the application name.
  // WriteSettings and this list must keep the same order, or stored values come back in the wrong
  // settings.
  float* const items[] = {&c.sheetOriginX, &c.sheetOriginY, &c.sheetLength, &c.sheetHeight,
                          &c.gridSpace,    &c.sheetRows,    &c.sheetCols};
  for (std::size_t k = 1; k <= 7; ++k) {
    // A shorter record leaves the remaining settings as they are.
    if (k >= record.Size()) break;
    try {
      *items[k - 1] = static_cast<float>(record.ValueAt(k).ToNumberVB());
    } catch (const cad::Error&) {
      // A value that is not a number leaves the setting as it was.
    }
  }
}

// The lower-left corner of the network's points, each coordinate taken down to its hundred
// unless the first point visited already has it.
void GenerateOrigin(model::ProjectCriteria& c, const std::vector<cad::Line*>& lines) {
  // An X other than 0 counts as an origin already given and is kept, together with its Y.
  if (c.sheetOriginX != 0.0f) return;
  // A flag, not a test of the origin for 0: an origin taken down to x 0 is kept.
  bool taken = false;
  for (const cad::Line* line : lines) {
    for (const cad::Point3& p : {line->StartPoint(), line->EndPoint()}) {
      if (!taken) {
        c.sheetOriginX = static_cast<float>(p.x);
        c.sheetOriginY = static_cast<float>(p.y);
        taken = true;
      }
      // With x values 1234, 1180 and 1150 in turn, the origin starts at 1234, drops to 1100 at the
      // second point and stays there, as 1150 is not below it. X and Y move apart from each other,
      // so the corner need not be a point of the network.
      if (c.sheetOriginX > p.x) c.sheetOriginX = static_cast<float>(HundredBelow(p.x));
      if (c.sheetOriginY > p.y) c.sheetOriginY = static_cast<float>(HundredBelow(p.y));
    }
  }
}

// The tags Name, Length= and Height= are the ones GenerateSheets fills in and Run reads back, so a
// change here has to be made there too. Length and height have attribute mode 1, which is
// invisible in AutoCAD; only the name shows.
void DefineSheetBlock(cad::Document& document) {
  cad::Block& sheet = document.Blocks().Add({0, 0, 0}, "sheetBlock");
  std::vector<cad::Entity*> parts;
  parts.push_back(&sheet.AddLine({0, 0, 0}, {50, 0, 0}));
  parts.push_back(&sheet.AddLine({0, 0, 0}, {0, 50, 0}));
  parts.push_back(&sheet.AddAttribute(20, 0, "SheetName", {20, 20, 0}, "Name", "*A"));
  parts.push_back(&sheet.AddAttribute(1, 1, "SheetLength", {0, -1, 0}, "Length=", "600"));
  parts.push_back(&sheet.AddAttribute(1, 1, "SheetHeight", {0, -1, 0}, "Height=", "500"));
  for (cad::Entity* part : parts) {
    part->SetLayer(kSheetLayer);
    // Colour 0 is ByBlock: the parts take the colour of the insert.
    part->SetColor(0);
  }
}

// Inserts the generated sheets; false when the drawing lacks the block (it is defined then).
bool GenerateSheets(acad::AcadContext& context, std::string& lastName) {
  // A reference, so the defaults below become the project's settings; Run later uses them and
  // WriteSettings stores them.
  model::ProjectCriteria& c = context.criteria;
  if (c.sheetLength == 0.0f) c.sheetLength = 600.0f;
  if (c.sheetHeight == 0.0f) c.sheetHeight = 400.0f;
  if (c.sheetRows == 0.0f) c.sheetRows = 1.0f;
  if (c.sheetCols == 0.0f) c.sheetCols = 1.0f;
  const std::string length = cad::Value(c.sheetLength).ToTextVB();
  const std::string height = cad::Value(c.sheetHeight).ToTextVB();
  ProgressMeter progress(context.feedback);
  // The outer count i steps down the plan and the inner count j steps to the right. So sheetCols
  // is the number of rows stacked downward and sheetRows the number of sheets side by side.
  for (int i = 1; i <= c.sheetCols; ++i) {
    // Both numbers are scaled by 100 because sheetCols is a float: with 2.5 the second row reports
    // 200 of 250, where a plain whole-number total would lose the half.
    progress.Show(i * 100LL, static_cast<std::int64_t>(c.sheetCols * 100.0));
    for (int j = 1; j <= c.sheetRows; ++j) {
      const std::string name = GeneratedSheetName(i, j, c.sheetCols);
      // With origin 1000, 2000 and sheets of 600 by 400, i = 2 and j = 3 give x = 1000 + 2 x 600 =
      // 2200 and y = 2000 - 400 = 1600, the lower-left corner of sheet *B3.
      const cad::Point3 at{c.sheetOriginX + (j - 1) * static_cast<double>(c.sheetLength),
                           c.sheetOriginY - (i - 1) * static_cast<double>(c.sheetHeight), 0.0};
      cad::Insert* sheet = nullptr;
      try {
        sheet = &context.session.modelSpace->InsertBlock(at, "sheetblock", 1, 1, 1, 0);
      } catch (const cad::Error& failure) {
        // Only a missing block is handled here; other failures go on to the guard in SetSheet.
        // Since the first insert already meets the missing block, no sheet has been drawn when the
        // run stops, and the next run finds the block defined.
        if (failure.Kind() != cad::ErrorKind::BlockNotDefined) throw;
        context.feedback.ShowMessage(acad::FailureText(failure));
        DefineSheetBlock(*context.session.acadDoc);
        context.feedback.LogText("Error #30");
        return false;
      }
      lastName = name;
      for (cad::Attribute* attribute : sheet->GetAttributes()) {
        const std::string tag = acad::TagKey(attribute->TagString());
        if (tag == "NAME") attribute->SetTextString(name);
        if (tag == "LENGTH=") attribute->SetTextString(length);
        if (tag == "HEIGHT=") attribute->SetTextString(height);
      }
    }
  }
  return true;
}

// Clears what an earlier run drew, so that frames and grids do not pile up. The three selections
// gather in one set, which is erased at once. The inserts stay, because Run reads the sheets from
// them. Anything else of these types on the two layers goes as well.
void EraseFramesAndGrids(cad::Document& document) {
  cad::SelectionSet& set = acad::AddSelectionSet(document, "temp");
  set.SelectAll(acad::TypeOnLayer("POLYLINE", "Sheet-INDEX"));
  set.SelectAll(acad::TypeOnLayer("LINE", kGridLayer));
  set.SelectAll(acad::TypeOnLayer("TEXT", kGridLayer));
  set.Erase();
}

// Draws the grid of the sheet whose lower-left corner is p. The cells are counted from the
// project's origin, not from the sheet, so neighbouring sheets continue the same letters and
// numbers. The grid space must be above 0, as it is divided by; Run tests that before the call.
void DrawGrid(cad::Block& space, const model::ProjectCriteria& c, const cad::Point3& p) {
  const double g = c.gridSpace;
  const double ox = c.sheetOriginX;
  const double oy = c.sheetOriginY;
  const double length = c.sheetLength;
  const double height = c.sheetHeight;
  // With origin x 1000, spacing 200 and a sheet at x 1600, the start is 1000 + 200 x 3 = 1600. A
  // length of 600 then gives lines at 1600, 1800, 2000 and 2200, lettered D to G.
  const double x0 = ox + g * std::trunc((p.x - ox) / g);
  for (long long n = 0; x0 + n * g <= x0 + length; ++n) {
    // Each position is computed from n anew, so rounding errors do not add up along the grid.
    const double x = x0 + n * g;
    space.AddLine({x, p.y, 0}, {x, p.y + height, 0}).SetLayer(kGridLayer);
    space.AddText(GridColumnLetters((x - ox) / g), {x + g / 2, p.y - kLabelOffset, 0}, kLabelHeight)
        .SetLayer(kGridLayer);
  }
  const double y0 = oy - g * std::trunc((oy - p.y) / g);
  for (long long n = 0; y0 + n * g <= y0 + height; ++n) {
    const double y = y0 + n * g;
    space.AddLine({p.x, y, 0}, {p.x + length, y, 0}).SetLayer(kGridLayer);
    // Rows count downward from 1 at the origin's y: with origin y 2000 and spacing 200, the line
    // at 1600 is row 2 + 1 = 3. Its label stands half a cell below the line.
    const auto row = static_cast<long long>(std::trunc((oy - y) / g)) + 1;
    space.AddText(std::to_string(row), {p.x - kLabelOffset, y - g / 2, 0}, kLabelHeight)
        .SetLayer(kGridLayer);
  }
}

// The MAA record with the sheet's name in its sheet item; every other item carried over from the
// line's record (empty where it has none), each under the code of its kind.
cad::XData SheetMaa(const cad::XData& maa, const std::string& name) {
  constexpr std::size_t kSheetNameItem = acad::layouts::MaaItem(&acad::layouts::MaaFields::sheet);
  cad::XData out;
  out.Append(cad::xdata::kAppName, std::string(acad::names::kMaa));
  // Items are appended in the table's order, so each lands at its own position only while
  // kMaaItems lists them in ascending order without gaps.
  for (const auto& item : acad::layouts::kMaaItems) {
    const std::size_t k = item.position;
    const std::int16_t code = acad::layout::CodeOf(item.kind);
    if (k == kSheetNameItem) {
      out.Append(code, name);
    } else {
      out.Append(code, k < maa.Size() ? maa.ValueAt(k) : cad::Value());
    }
  }
  return out;
}

// Gives the sheet's name to the lines that start within the rectangle from p, edges included. A
// line starting on the edge shared by two sheets is taken by both in turn, and the later sheet's
// name stays.
void AssignLines(acad::AcadContext& context, std::string_view sewerLayer, const cad::Point3& p,
                 const model::ProjectCriteria& c, const std::string& name) {
  const cad::Point3 far{p.x + c.sheetLength, p.y + c.sheetHeight, 0};
  if (context.session.acadApp != nullptr) {
    context.session.acadApp->ZoomWindow(p, far);
    context.session.acadApp->ZoomScaled(0.9, 1);
  } else {
    context.session.acadDoc->ZoomWindow(p, far);
    context.session.acadDoc->ZoomScaled(0.9, 1);
  }
  cad::SelectionSet& set = acad::AddSelectionSet(*context.session.acadDoc, "TEST2");
  set.Select(cad::SelectMode::kCrossing, p, far, acad::TypeOnLayer("LINE", sewerLayer));
  const auto count = static_cast<std::int64_t>(set.Count());
  std::int64_t m = 0;
  context.feedback.BeginProgress({command::ProgressPanel::Hidden});
  for (cad::Entity* entity : set) {
    context.feedback.ReportProgress(++m, count);
    if (entity->IsErased() || entity->Type() != cad::EntityType::Line) continue;
    const cad::Point3 s = static_cast<cad::Line*>(entity)->StartPoint();
    // The crossing selection also finds lines that only end in the sheet or pass through it; the
    // start point alone decides, so such lines are left for the sheet they start in.
    if (s.x < p.x || s.x > far.x || s.y < p.y || s.y > far.y) continue;
    const cad::XData maa = entity->GetXData(acad::names::kMaa);
    entity->SetXData(SheetMaa(maa, name));
    // The test uses the record read before SetXData, so it tells whether the line had one at all.
    // A line that had none now carries a record with only the name filled in, and is moved to the
    // edit layer.
    if (!maa.Present()) entity->SetLayer(acad::names::kEditLayer);
  }
}

// Stores the settings on the marker for the next ReadSettings. Without a marker they stay in the
// criteria only.
void WriteSettings(acad::AcadContext& context) {
  cad::Entity* marker = ProjectMarker(*context.session.acadDoc, "TEST2");
  if (marker == nullptr) return;
  const model::ProjectCriteria& c = context.criteria;
  const float values[] = {c.sheetOriginX, c.sheetOriginY, c.sheetLength, c.sheetHeight,
                          c.gridSpace,    c.sheetRows,    c.sheetCols};
  cad::XData record = marker->GetXData(kSheetRecord);
  if (!record.Present()) record.Append(1001, std::string(kSheetRecord));
  for (std::size_t k = 1; k <= 7; ++k) {
    // Items that exist are overwritten and the rest appended in order. A record of size 4 has
    // items 1 to 3 replaced and 4 to 7 added; items beyond 7 are kept.
    if (k < record.Size()) {
      record.codes[k] = 1040;
      record.values[k] = cad::Value(values[k - 1]);
    } else {
      record.Append(1040, values[k - 1]);
    }
  }
  marker->SetXData(record);
}

// Whether the Sheet Index page holds nothing: every setting 0.
bool NoSheetSettings(const model::ProjectCriteria& c) {
  const float values[] = {c.sheetOriginX, c.sheetOriginY, c.sheetLength, c.sheetHeight,
                          c.gridSpace,    c.sheetRows,    c.sheetCols};
  return std::all_of(std::begin(values), std::end(values), [](float v) { return v == 0.0f; });
}

Outcome Run(acad::AcadContext& context, std::string_view sewerLayer) {
  cad::Document& document = *context.session.acadDoc;
  model::ProjectCriteria& c = context.criteria;
  context.feedback.LogText("Setsheet");
  document.Layers().Add(kSheetLayer);
  document.Layers().Add(kGridLayer);
  cad::SelectionSet& first = acad::AddSelectionSet(document, "TEST_SS1");
  first.SelectAll(InsertsOf(kSheetBlock));
  // Counted before anything is generated: sheets already in the drawing are taken as they stand,
  // and new ones are made only when this is 0.
  const std::size_t startCount = first.Count();
  context.feedback.LogText("sheetlock count = " + std::to_string(startCount));
  // Must come before the test for an empty page, and that test before the generation, which fills
  // the zeros with defaults and would hide that the page was empty.
  ReadSettings(context);
  // An empty page gives the one default sheet; the log then says how to get sheets of one's own.
  const bool defaultSheet = startCount == 0 && NoSheetSettings(c);
  const std::optional<std::vector<cad::Line*>> lines = SewerLines(context, sewerLayer);
  if (!lines) return Outcome::Stopped;
  std::string name;
  if (startCount == 0) {
    GenerateOrigin(c, *lines);
    if (!GenerateSheets(context, name)) return Outcome::StoppedBecause("Error #30");
  }
  EraseFramesAndGrids(document);
  // Selected anew, so that sheets generated just now are included along with those placed by hand.
  cad::SelectionSet& sheets = acad::AddSelectionSet(document, "temp");
  sheets.SelectAll(InsertsOf(kSheetBlock));
  const std::vector<cad::Entity*> inserts = sheets.Items();
  ProgressMeter progress(context.feedback);
  const auto n = static_cast<std::int64_t>(inserts.size());
  std::int64_t k = 0;
  for (cad::Entity* entity : inserts) {
    progress.Show(++k, n);
    if (entity->IsErased() || entity->Type() != cad::EntityType::Insert) continue;
    const auto& sheet = static_cast<const cad::Insert&>(*entity);
    // Name, length and height are carried from sheet to sheet: where an attribute is absent, or
    // its size text is not a number, the last value stays in force.
    for (const cad::Attribute* attribute : sheet.GetAttributes()) {
      const std::string tag = acad::TagKey(attribute->TagString());
      if (tag == "NAME") name = attribute->TextString();
      if (tag == "LENGTH=")
        c.sheetLength =
            AttributeNumber(std::string(attribute->TextString())).value_or(c.sheetLength);
      if (tag == "HEIGHT=")
        c.sheetHeight =
            AttributeNumber(std::string(attribute->TextString())).value_or(c.sheetHeight);
    }
    const cad::Point3 p = sheet.InsertionPoint();
    const double l = c.sheetLength;
    const double h = c.sheetHeight;
    // The points are x, y, z triples, and the fifth repeats the first to close the frame. AutoCAD
    // stores a line drawn this way as POLYLINE, the type EraseFramesAndGrids looks for.
    context.session.modelSpace
        ->AddPolyline(
            {p.x, p.y, 0, p.x, p.y + h, 0, p.x + l, p.y + h, 0, p.x + l, p.y, 0, p.x, p.y, 0})
        .SetLayer(kSheetLayer);
    if (c.gridSpace > 0) DrawGrid(*context.session.modelSpace, c, p);
    AssignLines(context, sewerLayer, p, c, name);
  }
  WriteSettings(context);
  context.feedback.SetProgress(0);
  context.feedback.SetProgressText("");
  context.feedback.LogText("Setsheet...");
  if (defaultSheet) context.feedback.LogText(EmptySheetIndexNote(c.sheetOriginX, c.sheetOriginY));
  return Outcome::Done;
}

}  // namespace

// Position 0 gives A, 25 gives Z, 26 gives AA and 701 gives ZZ. The last letter is found first, so
// each further one goes in front. Rounding comes first because the caller's division may fall just
// beside a whole number.
std::string GridColumnLetters(double c) {
  // Letters as digits of base 26 without a zero, so that every column has its own letters.
  auto n = static_cast<long long>(support::RoundHalfEven(c));
  std::string letters;
  do {
    letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
    n = n / 26 - 1;
  } while (n >= 0);
  return letters;
}

// The name *A1 and the size 600 by 400 are fixed words here and must follow the defaults in
// GenerateSheets and the naming in GeneratedSheetName.
std::string EmptySheetIndexNote(float originX, float originY) {
  return "Set Sheet: the Sheet Index page of the Project form was empty (all 0), so one sheet *A1 "
         "of 600 by 400 was drawn from X " +
         cad::Value(originX).ToTextVB() + ", Y " + cad::Value(originY).ToTextVB() +
         ", the lower left of the network. For sheets of your own, take this Set Sheet back with "
         "Undo in the drawing window, press Project and fill in on the Sheet Index page the Base "
         "Point (the first row of sheets stands on its Y), Sheet Length, Sheet Height, Rows "
         "(sheets side by side), Cols (rows of sheets, stacked downward) and Grid Space (0: no "
         "grid), close the form, then press Set Sheet again.";
}

// Below 26 rows the row is a letter, as 64 + 1 is the code of A: row 2, sheet 3 is *B3. From 26
// rows on it is a number with a dash, so the same sheet is *2-3. The choice depends on the total,
// so a run never mixes the two forms.
std::string GeneratedSheetName(int i, int j, double rows) {
  std::string name = "*";
  if (rows < 26) {
    name += static_cast<char>(64 + i);
  } else {
    name += std::to_string(i) + "-";
  }
  return name + std::to_string(j);
}

Outcome SetSheet(acad::AcadContext& context, std::string_view sewerLayer) {
  if (!RequireDrawing(context)) return Outcome::Stopped;
  // The second function handles failures: the user sees the text, the log gets the short code, and
  // the outcome carries the text as its reason.
  return command::Guard(
      context.feedback, [&] { return Run(context, sewerLayer); },
      [&](const std::exception& failure) {
        context.feedback.ShowMessage(acad::FailureText(failure));
        context.feedback.LogText("Error #30");
        return Outcome::StoppedBecause(acad::FailureText(failure));
      });
}

}  // namespace duvra::plantools
