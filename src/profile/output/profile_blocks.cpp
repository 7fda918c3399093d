/*
 * Draws the block definitions that a profile's sheets are built from, taking their measures from
 * the style rows, and removes them again on request. A definition run first makes the layers and
 * text styles, then lists the names the drawing lacks and has one builder draw them in turn into
 * its current block. Definitions already present are left as they are, so new style settings reach
 * them only if they are deleted first, as the combined set command does. Failures of the drawing
 * are caught in the define and erase functions, which hand them back as result fields.
 */
#include "profile/output/profile_blocks.h"

#include <cmath>
#include <functional>
#include <optional>

#include "acad/drawing_helpers.h"
#include "cad/error.h"
#include "profile/designer/designer.h"
#include "profile/render/sheet_drawing.h"
#include "profile/render/station_layout.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::profile::output {

namespace {

using cad::Point3;
using model::StyleRow;

constexpr double kPi = 3.14159;  // the constant the definitions have always used
// The drawing's two special colour numbers: 256 takes the colour of the entity's layer, 0 takes
// the colour of the insert that shows the block.
constexpr int kByLayer = 256;
constexpr int kByBlock = 0;
constexpr double kCellHeightFallback = 0.3;
constexpr std::string_view kPlanLayer = "Pview";
// The row headings of "title", and the space between headings that share a row line.
constexpr double kTitleHeight = 0.5;
constexpr double kTitleGap = 0.1;

// With kPi as it stands, 90 degrees gives 1.570795, slightly under a true quarter turn.
double Radians(double degrees) { return degrees * kPi / 180.0; }

// Either case of the letter counts, but the whole text must be that one letter; anything else
// hides the row.
bool Visible(const StyleRow& row) { return support::UpperText(row.visible.Text()) == "Y"; }

// The layer named by a row's colour number.
std::string ColourLayer(const StyleRow& row) { return support::NumberText(row.colour); }

// The colour number 1..255 of a row, when its colour is one.
std::optional<int> LayerColour(float colour) {
  // 7.5 fails the floor test, 0 and 256 fail the range. What gets through is a whole number, so
  // the cast below loses nothing.
  if (!std::isfinite(colour) || colour != std::floor(colour) || colour < 1.0f || colour > 255.0f) {
    return std::nullopt;
  }
  return static_cast<int>(colour);
}

// A manhole row holds no "M" in its horizontal place; a pipe row does.
bool IsPipeRow(const StyleRow& row) {
  return support::UpperText(row.hSpace.Text()).find('M') != std::string::npos;
}

// Rows are placed downwards from y 16: a rowLocate of "2" puts the row line at 14, and a vSpace of
// 0.3 then puts its text at 14.3.
double RowLine(const StyleRow& row) { return 16.0 - support::Val(row.rowLocate.Text()); }
double TextLine(const StyleRow& row) { return RowLine(row) + static_cast<double>(row.vSpace); }

// The height of a cell attribute: the row's text height, or 0.3 when it is not above 0.
double CellHeight(const StyleRow& row) {
  const double height = support::Val(row.textHeight.Text());
  // NaN fails the comparison and infinity the finite test, so both take the fallback as well.
  return height > 0.0 && std::isfinite(height) ? height : kCellHeightFallback;
}

// The x of a pipe row's cell: the number after the first "M" of its horizontal place.
double PipeCellX(const StyleRow& row) {
  // Kept in a local string because the view given to Val points into it.
  const std::string place = row.hSpace.Text();
  const std::size_t at = support::UpperText(place).find('M');
  // The position comes from the upper-case text but cuts the original, so both must have the same
  // length. "M2.5" gives 2.5; an M at the very end leaves an empty view, which substr allows.
  return at == std::string::npos ? 0.0 : support::Val(std::string_view(place).substr(at + 1));
}

// The stored name with NULs as blanks (a never-assigned name reads as blanks).
std::string StoredName(const StyleRow& row) {
  std::string name = row.name.Text();
  for (char& c : name) {
    if (c == '\0') c = ' ';
  }
  return name;
}

// Without a colour the line keeps the one AddLine gave it, which is not the same request as
// passing kByLayer.
cad::Line& AddLineOn(cad::Block& block, const Point3& a, const Point3& b, const std::string& layer,
                     std::optional<int> colour) {
  cad::Line& line = block.AddLine(a, b);
  line.SetLayer(layer);
  if (colour) line.SetColor(*colour);
  return line;
}

struct AttributeFields {
  double height;
  std::string prompt;
  // The insertion point, and with `middle` also the alignment point.
  Point3 at;
  std::string tag;
  std::string defaultValue;
  bool middle = false;
  double rotation = 0.0;  // radians
  std::string layer;
  std::optional<int> colour;
};

void AddAttributeOn(cad::Block& block, const AttributeFields& fields) {
  cad::AttributeDefinition& attribute =
      block.AddAttribute(fields.height, cad::AttributeMode::kNormal, fields.prompt, fields.at,
                         fields.tag, fields.defaultValue);
  // Text that is not left-aligned is placed by its alignment point, and that point counts only
  // once the alignment is set, hence this order.
  if (fields.middle) {
    attribute.SetAlignment(cad::TextAlignment::kMiddle);
    attribute.SetTextAlignmentPoint(fields.at);
  }
  attribute.SetRotation(fields.rotation);
  attribute.SetLayer(fields.layer);
  if (fields.colour) attribute.SetColor(*fields.colour);
}

// Makes one definition at a time: Begin opens the block, the drawing methods add to it, Done lets
// go of it. It keeps references only, so the document, source and result must outlive it. Row 23
// names the layer of the table lines and row 2 that of the labels.
class BlockBuilder {
 public:
  BlockBuilder(cad::Document& document, const ProfileBlockSource& source,
               ProfileBlocksResult& result)
      : document_(document), source_(source), result_(result),
        tableLayer_(ColourLayer(source.rows[23])), labelLayer_(ColourLayer(source.rows[2])) {}

  // Names compare exactly, case included. One without a branch here draws nothing and raises no
  // error, so a name added to kProfileBlockNames needs its branch too.
  void Build(std::string_view name) {
    if (name == "table") return Table();
    if (name == "title") return Title();
    if (name == "Text1") return ManholeCells();
    if (name == "Text2") return PipeCells();
    if (name == "From") return From();
    if (name == "Next-Last") return NextLast();
    if (name == "Kadr") return Kadr();
    if (name == "Rl") return Rl();
    if (name == "North") return North();
    if (name == "Keyplan") return Keyplan();
  }

  // The definition being made (null between definitions).
  cad::Block* Current() const { return block_; }
  // Needed after each finished definition: Begin sets block_ only once Add has returned, so if the
  // next Add threw, the finished block would still be current and the caller would delete it.
  void Done() { block_ = nullptr; }

 private:
  void Begin(std::string_view name, const Point3& base) {
    block_ = &document_.Blocks().Add(base, name);
  }

  const StyleRow& Row(int r) const { return source_.rows[static_cast<std::size_t>(r)]; }

  // The visible table rows 1..16, in row order.
  template <class F>
  void ForVisibleTableRows(F&& visit) const {
    for (int r = 1; r <= 16; ++r) {
      if (Visible(Row(r))) visit(r, Row(r));
    }
  }

  // Keeps each text once, in the order first noted.
  void Note(std::string text) {
    for (const std::string& note : result_.notes) {
      if (note == text) return;
    }
    result_.notes.push_back(std::move(text));
  }

  // The tag of a row's cell, or nullopt (noted) when its name cannot be one.
  std::optional<std::string> TagOf(int r, std::string_view blockName) {
    std::string tag = CellTag(Row(r));
    if (tag.empty()) {
      Note("Table row " + std::to_string(r) + " \"" + Row(r).name.Trimmed() +
           "\" is no attribute tag: its cell is left out of " + std::string(blockName));
      return std::nullopt;
    }
    return tag;
  }

  // The lines run from x 0 to 1, so the x scale of an insert is directly the length of the table.
  void Table() {
    Begin("table", {});
    AddLineOn(*block_, {0, 0, 0}, {1, 0, 0}, tableLayer_, std::nullopt);
    ForVisibleTableRows([&](int, const StyleRow& row) {
      const double y = RowLine(row);
      AddLineOn(*block_, {0, y, 0}, {1, y, 0}, tableLayer_, kByLayer);
    });
  }

  // The headings' counterpart of the table: the same row heights, but drawn to the left, from x 0
  // to -5.
  void Title() {
    Begin("title", {});
    AddLineOn(*block_, {0, 0, 0}, {-5, 0, 0}, tableLayer_, std::nullopt);
    ForVisibleTableRows([&](int r, const StyleRow& row) {
      const double y = RowLine(row);
      AddLineOn(*block_, {0, y, 0}, {-5, y, 0}, tableLayer_, kByLayer);
      // The lift moves only the heading's text; the row line stays at y. Each heading asks for 0.6
      // of height, its own 0.5 and the gap.
      const double lift = render::HeadingLift(source_.rows, r, kTitleHeight + kTitleGap, Visible);
      cad::Text& text =
          block_->AddText(StoredName(row), {-5, TextLine(row) + lift, 0}, kTitleHeight);
      text.SetRotation(0.0);
      text.SetLayer(ColourLayer(row));
      text.SetColor(kByLayer);
    });
  }

  void ManholeCells() {
    Begin("Text1", {});
    ForVisibleTableRows([&](int r, const StyleRow& row) {
      const double y = RowLine(row);
      // The divider rises from the row line by divideLength. It stands before the pipe test so
      // that pipe rows get theirs in this block too.
      AddLineOn(*block_, {0, y + static_cast<double>(row.divideLength), 0}, {0, y, 0}, tableLayer_,
                kByLayer);
      if (IsPipeRow(row)) return;
      const std::optional<std::string> tag = TagOf(r, "Text1");
      if (!tag) return;
      const double x = support::Val(row.hSpace.Text());
      const double t = TextLine(row);
      // An hSpace of "0.5" puts the cell at x 0.4, and the second cell that some rows get at 0.9.
      AttributeFields cell{.height = CellHeight(row),
                           .prompt = *tag,
                           .at = {x - 0.1, t, 0},
                           .tag = *tag,
                           .defaultValue = "",
                           .middle = row.alignment == 1.0f,
                           .rotation = Radians(row.rotation),
                           .layer = ColourLayer(row),
                           .colour = kByLayer};
      AddAttributeOn(*block_, cell);
      // These rows carry a second value beside the first, under the same tag with "1" added. It is
      // left-aligned even when the first is middle-aligned.
      if (r == 3 || r == 9 || r == 10 || r == 11) {
        cell.prompt = cell.tag = *tag + "1";
        cell.at = {x + 0.4, t, 0};
        cell.defaultValue = " ";
        cell.middle = false;
        AddAttributeOn(*block_, cell);
      }
    });
  }

  void PipeCells() {
    Begin("Text2", {});
    // A line without length, which leaves the definition with an entity even when no row yields a
    // cell.
    AddLineOn(*block_, {0, 0, 0}, {0, 0, 0}, tableLayer_, std::nullopt);
    ForVisibleTableRows([&](int r, const StyleRow& row) {
      if (!IsPipeRow(row)) return;
      const std::optional<std::string> tag = TagOf(r, "Text2");
      if (!tag) return;
      // Pipe cells ignore the row's alignment and are always centred on the x read after the "M".
      AddAttributeOn(*block_, {.height = CellHeight(row),
                               .prompt = *tag,
                               .at = {PipeCellX(row), TextLine(row), 0},
                               .tag = *tag,
                               .defaultValue = " ",
                               .middle = true,
                               .rotation = Radians(row.rotation),
                               .layer = ColourLayer(row),
                               .colour = kByLayer});
    });
  }

  struct Label {
    const char* tag;
    const char* prompt;
    double x, y;
  };

  // Adds a group of left-aligned attributes that share height, rotation, layer, colour and default
  // value.
  void Labels(std::initializer_list<Label> labels, double height, double rotation,
              const std::string& layer, std::optional<int> colour, const char* defaultValue) {
    for (const Label& label : labels) {
      AddAttributeOn(*block_, {.height = height,
                               .prompt = label.prompt,
                               .at = {label.x, label.y, 0},
                               .tag = label.tag,
                               .defaultValue = defaultValue,
                               .middle = false,
                               .rotation = rotation,
                               .layer = layer,
                               .colour = colour});
    }
  }

  // The labels are turned a quarter, so their text runs upwards: x picks one of two columns, -0.1
  // or 0.3, and y is where the text starts.
  void From() {
    Begin("From", {});
    AddLineOn(*block_, {0, 0, 0}, {0, 0, 0}, tableLayer_, std::nullopt);
    Labels({{"INV", "INV", -0.1, -0.9},
            {"DWG", "DWG#", 0.3, -0.3},
            {"MH", "From", -0.1, -2.8},
            {"DIAS", "DIA-Slope", 0.3, -2.8}},
           0.18, Radians(90), labelLayer_, kByLayer, " ");
  }

  void NextLast() {
    Begin("Next-Last", {});
    AddLineOn(*block_, {0, 0, 0}, {0, 0, 0}, tableLayer_, std::nullopt);
    Labels({{"MH", "Manhole", 1.0, 1.3},
            {"Dia", "Dia", 1.0, 0.8},
            {"Slope", "Slope", 1.0, -0.8},
            {"DWG", "DWG#", 1.0, -1.4}},
           0.2, 0.0, labelLayer_, kByLayer, " ");
  }

  // The frame width is drawn into the definition, so a later change of width shows only after the
  // block is deleted and defined again.
  void Kadr() {
    Begin("Kadr", {});
    AddLineOn(*block_, {0, 0, 0}, {source_.sheetFrameWidth, 0, 0}, tableLayer_, std::nullopt);
    Labels({{"DWG", "DWG#", 0, 0}}, 0.2, 0.0, tableLayer_, std::nullopt, " ");
    Labels({{"mh1", "MH1", 2, -1},
            {"mh2", "MH2", 2, -1.5},
            {"mh3", "MH3", 2, -2},
            {"Dia1", "DIA1", 4, -1},
            {"Dia2", "DIA2", 4, -1.5},
            {"Dia3", "DIA3", 4, -2},
            {"len1", "Len1", 6, -1},
            {"len2", "Len2", 6, -1.5},
            {"len3", "Len3", 6, -2}},
           0.2, 0.0, tableLayer_, kByBlock, "0");
  }

  void Rl() {
    Begin("Rl", {});
    AddLineOn(*block_, {0.1, 0, 0}, {0.1, 2, 0}, tableLayer_, kByLayer);
    AddLineOn(*block_, {0, 0, 0}, {0, 2, 0}, tableLayer_, kByLayer);
    // Two points of x, y, z each. At width 0.1 around x 0.05 the mark exactly fills the gap
    // between the two lines, from y 0 to 1.
    cad::Polyline& mark = block_->AddPolyline({0.05, 0, 0, 0.05, 1, 0});
    mark.SetWidth(0, 0.1, 0.1);
    mark.SetLayer(tableLayer_);
    mark.SetColor(1);
  }

  // An arrow with its head on the right side only. All its parts are coloured by block, so each
  // insert chooses the colour.
  void North() {
    Begin("North", {});
    const std::string layer(kPlanLayer);
    AddLineOn(*block_, {0, 0, 0}, {0, 2, 0}, layer, kByBlock);
    cad::Text& n = block_->AddText("N", {0.1, 0, 0}, 1.0);
    n.SetLayer(layer);
    n.SetColor(kByBlock);
    AddLineOn(*block_, {-0.2, 1.2, 0}, {0.5, 1.2, 0}, layer, kByBlock);
    AddLineOn(*block_, {0, 2, 0}, {0.5, 1.2, 0}, layer, kByBlock);
  }

  void Keyplan() {
    // The lines keep their plan coordinates and the base point does the shift: with a base of
    // (1000, 500), a line end at (1010, 505) shows 10 right of and 5 above the insertion point at
    // scale 1.
    Begin("Keyplan", {source_.planMinX, source_.planMinY, 0});
    // The block has begun by now, so without a drawing it remains as an empty definition and
    // counts as defined.
    if (source_.drawing == nullptr) return;
    const std::string layer(kPlanLayer);
    // Line numbers start at 1 and include lineCount; numbers without a line object are passed
    // over.
    for (std::int32_t i = 1; i <= source_.lineCount; ++i) {
      const cad::Line* line = source_.drawing->LineObject(i);
      if (line == nullptr) continue;
      AddLineOn(*block_, line->StartPoint(), line->EndPoint(), layer, kByBlock);
    }
  }

  cad::Document& document_;
  const ProfileBlockSource& source_;
  ProfileBlocksResult& result_;
  std::string tableLayer_;
  std::string labelLayer_;
  cad::Block* block_ = nullptr;
};

// A layer named by a row's colour, coloured by it when the colour is a colour number.
void AddRowLayer(cad::Document& document, int r, const StyleRow& row, ProfileBlocksResult& result) {
  // Added even when the colour is no valid number, since entities are put on layers by this name:
  // a colour of 300 still gives layer "300", with a note.
  cad::Layer& layer = document.Layers().Add(ColourLayer(row));
  if (const std::optional<int> colour = LayerColour(row.colour)) {
    layer.SetColor(*colour);
  } else {
    result.notes.push_back(
        "Table row " + std::to_string(r) + ": colour " + support::NumberText(row.colour) +
        " is no colour number 1 to 255; layer \"" + layer.Name() + "\" keeps its colour");
  }
}

}  // namespace

// The row's name as an attribute tag, trimmed and in upper case: "Inv" gives "INV". A blank, tab
// or NUL inside, as in "Pipe Dia", gives an empty text, as does a name of blanks alone; callers
// take empty as "no tag".
std::string CellTag(const StyleRow& row) {
  std::string tag = support::UpperText(row.name.Trimmed());
  for (char c : tag) {
    if (c == ' ' || c == '\0' || c == '\t') return {};
  }
  return tag;
}

// Reads rows 1 to 25 by their own number, so `rows` must reach index 25. Failures come back in
// `error`; layers, styles and definitions completed before one stay in the drawing.
ProfileBlocksResult DefineProfileBlocks(cad::Document& document, const ProfileBlockSource& source) {
  ProfileBlocksResult result;
  const auto& rows = source.rows;
  try {
    document.Layers().Add("9").SetColor(9);
    for (int r = 1; r <= 20; ++r) {
      const StyleRow& row = rows[static_cast<std::size_t>(r)];
      if (Visible(row)) AddRowLayer(document, r, row, result);
      // Styles are made for hidden rows as well; only the layer depends on visibility. The one
      // text serves as both style name and font file.
      const std::string style = row.style.Trimmed();
      if (!style.empty()) document.TextStyles().Add(style).SetFontFile(style);
    }
    for (int r = 21; r <= 25; ++r) {
      const StyleRow& row = rows[static_cast<std::size_t>(r)];
      // These rows are chosen by colour instead of visibility: a negative colour means no layer.
      if (row.colour >= 0.0f) AddRowLayer(document, r, row, result);
    }
  } catch (const cad::Error& failure) {
    result.error = failure.Description();
    return result;
  }

  // Which definitions exist, noted once before any is made.
  std::vector<std::string_view> missing;
  for (std::string_view name : kProfileBlockNames) {
    if (name == "Keyplan" && source.excelMode) continue;
    if (document.Blocks().Find(name) == nullptr) missing.push_back(name);
  }

  BlockBuilder builder(document, source, result);
  for (std::string_view name : missing) {
    try {
      builder.Build(name);
      result.defined.emplace_back(name);
    } catch (const cad::Error& failure) {
      // Nothing of a definition that could not be made whole stays behind.
      if (cad::Block* partial = builder.Current(); partial != nullptr && !partial->IsErased()) {
        // A failure of the clean-up is swallowed so that the error reported is the one that
        // stopped the definition.
        try {
          partial->Delete();
        } catch (const cad::Error&) {
        }
      }
      // The first failure ends the run: the names still missing are not tried, and `defined` lists
      // those finished before it.
      result.error = failure.Description();
      return result;
    }
    builder.Done();
  }
  return result;
}

// Inserts go first because a definition still referenced by an insert cannot be deleted.
ProfileBlocksDeletion EraseProfileBlocks(cad::Document& document, command::Feedback& feedback) {
  ProfileBlocksDeletion deletion;
  try {
    cad::SelectionSet& set = acad::AddSelectionSet(document, kDeleteSelectionSet);
    for (std::string_view name : kDeletedBlockNames) {
      // Group code 0 is the entity type and 2 the block name; each pass adds the inserts of one
      // name to the same set.
      set.SelectAll(cad::Filter{{0, "INSERT"}, {2, std::string(name)}});
    }
    for (cad::Entity* entity : set) {
      if (entity->IsErased()) continue;
      try {
        entity->Erase();
        ++deletion.insertsErased;
      } catch (const cad::Error&) {
        // an insert that cannot be erased stays
      }
    }
  } catch (const cad::Error&) {
    // no set: nothing is erased, the definitions are still tried
  }

  for (cad::Block* block : document.Blocks().All()) {
    // Model space and the paper layouts are blocks too and must not be considered here.
    if (block->IsLayout()) continue;
    // Block names ignore case in a drawing, so both sides are compared in upper case.
    const std::string upper = support::UpperText(block->Name());
    bool profile = false;
    for (std::string_view name : kDeletedBlockNames) {
      profile = profile || upper == support::UpperText(name);
    }
    if (!profile) continue;
    try {
      // Copied before the deletion, since the block is not to be asked for its name afterwards.
      const std::string name = block->Name();
      block->Delete();
      deletion.deleted.push_back(name);
    } catch (const cad::Error& failure) {
      // A refusal stops the loop with one message instead of one per block; `deleted` keeps the
      // names removed up to then.
      if (failure.Kind() == cad::ErrorKind::DeleteRefused) {
        feedback.ShowMessage(kRefusedDeletionMessage, command::MessageButtons::Ok);
        deletion.refused = true;
        return deletion;
      }
      // any other failure leaves this definition and goes on
    }
  }
  return deletion;
}

// Resets levelMode even when there is no open document, in which case it returns false without a
// message. Notes are logged whether or not the definitions succeed; only an error is shown to the
// user.
bool cfgplot(session::Session& session, designer::Designer& designer, command::Feedback& feedback) {
  designer.state.levelMode = 0;
  cad::Document* document = session.drawing.acadDoc;
  if (document == nullptr || document->IsClosed()) return false;
  const ProfileBlockSource source{
      .rows = session.settings.styleRows,
      .excelMode = session.panel.excelMode != 0,
      .planMinX = designer.state.planMinX,
      .planMinY = designer.state.planMinY,
      .drawing = &session.drawing,
      .lineCount = session.network.lineCount,
      .sheetFrameWidth = render::SheetFrameWidth(session.network, session.engine)};
  const ProfileBlocksResult result = DefineProfileBlocks(*document, source);
  for (const std::string& note : result.notes) feedback.LogText(note);
  if (!result.Ok()) feedback.ShowMessage(result.error, command::MessageButtons::Ok);
  return result.Ok();
}

void DeleteProfileBlocks(session::Session& session, designer::Designer& designer,
                         command::Feedback& feedback) {
  cad::Document* document = session.drawing.acadDoc;
  if (document != nullptr && !document->IsClosed()) {
    // After a refusal the designer is not redrawn; without an open document it still is.
    if (EraseProfileBlocks(*document, feedback).refused) return;
  }
  designer.Redraw();
}

void SetProfileBlocks(session::Session& session, designer::Designer& designer,
                      command::Feedback& feedback) {
  // Deleting must come first, as existing definitions are skipped. cfgplot runs even after a
  // refusal and then makes only the definitions that are missing.
  DeleteProfileBlocks(session, designer, feedback);
  cfgplot(session, designer, feedback);
}

}  // namespace duvra::profile::output
