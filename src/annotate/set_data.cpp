#include "annotate/set_data.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "acad/design_records.h"
#include "acad/diameter_circles.h"
#include "acad/drawing_helpers.h"
#include "acad/records.h"
#include "annotate/plan_labels.h"
#include "cad/block.h"
#include "cad/entity.h"
#include "cad/packed_xdata.h"
#include "cad/transaction.h"
#include "cad/value.h"
#include "command/guard.h"
#include "project/project_record.h"
#include "support/geometry.h"
#include "support/numbers.h"

namespace duvra::annotate {

namespace {

using command::Outcome;

constexpr std::string_view kSetName = "TEST3";
constexpr command::FailureReport kFailure{
    .logPrefix = "Set data stopped: ",
    .panels = command::FailureReport::Panels::ErrorProgressCleared};
constexpr std::string_view kOutTextLayer = "OUT-TEXT";
constexpr std::string_view kManholeLayer = "MH-TEXT";
constexpr std::string_view kCoordinateLayer = "Cordinate";
constexpr std::string_view kLateralLayer = "LATRAL";
// The items of a line's "SEWER" record its labels show.
constexpr std::size_t kFromItem = acad::layouts::SewerItem(&model::SewerLine::fromManhole);
constexpr std::size_t kDiameterItem = acad::layouts::SewerItem(&model::SewerLine::diameter);
constexpr std::size_t kSlopeItem = acad::layouts::SewerItem(&model::SewerLine::slope);

// The layers the command adds, in order.
constexpr std::string_view kLayers[] = {"DUVRA",   "OUT-TEXT",  "MH-TEXT", "Cordinate",
                                        "out-Dia", "out-Slope", "out-Len", "LATRAL"};
// The annotation of an earlier run: texts on these layers, then the blocks on "OUT-TEXT". The
// project store on "DUVRA" is replaced by its own writers.
constexpr std::string_view kTextLayers[] = {"OUT-TEXT",  "MH-TEXT", "MH-l",      "OUT-Dia",
                                            "OUT-Slope", "OUT-Len", "CORDINATE", "LATRAL"};

// The constants of the side rule, as the plan has always placed its texts.
constexpr double kHalfTurn = 3.14;
constexpr double kQuarterTurn = 1.571;
constexpr double kSteepLimit = 1.48;
constexpr double kPi = 3.14159;

// Colour of the depth text by the depth at the line's start.
int DepthColour(float depth) {
  if (depth <= 2.0f) return 6;
  if (depth <= 3.0f) return 5;
  if (depth <= 4.0f) return 4;
  if (depth <= 5.0f) return 3;
  if (depth <= 6.0f) return 2;
  return 1;
}

// The side vector of a line's texts from its direction in radians.
cad::Point3 SideVector(double rho) {
  double sigma = (rho > 0.0 && rho <= kQuarterTurn) ? rho + kHalfTurn : rho;
  if (rho > -kSteepLimit && rho < 0.0) sigma = rho + kHalfTurn;
  return {-std::sin(sigma), std::cos(sigma), 0.0};
}

// True when `record`, its items put in the form the drawing stores them in (numbers of real codes
// as doubles), is `stored`, a record as the drawing holds it. An item that is already the stored
// one is in that form: only the others are put in it, and those tested after the first that
// differs may be left as they were.
bool StoredAlready(const cad::XData& stored, cad::XData& record) {
  if (record.codes != stored.codes) return false;
  for (std::size_t k = 1; k < record.codes.size(); ++k) {
    if (record.values[k] == stored.values[k]) continue;
    cad::xdata::NormalizeInPlace(record.codes[k], record.values[k]);
    if (record.values[k] != stored.values[k]) return false;
  }
  return record.values[0] == stored.values[0];
}

cad::Point3 Along(const cad::Point3& m, const cad::Point3& n, double k) {
  return {m.x + k * n.x, m.y + k * n.y, m.z + k * n.z};
}

// The coordinate texts: "X=" 4 right of and 4 above the manhole, "Y=" 2 below it, height 1.5.
constexpr double kCoordinateHeight = 1.5;
constexpr double kCoordinateRight = 4.0;
constexpr double kCoordinateUp = 4.0;
constexpr double kCoordinateLineGap = 2.0;
// A pair that would stand on another manhole's pair (head manholes a metre or two from a
// junction) moves up by this much until it stands free; a depth text on another depth text moves
// down by its height and a half.
constexpr double kPairStep = 4.0;
constexpr double kDepthGap = 0.5;
constexpr int kMostSteps = 8;
// The width of a character, as a share of the text height: generous for the drawing's fonts.
constexpr double kCharacterWidth = 1.0;

// The texts of one kind written so far, in grid cells, so that each manhole's text is placed
// where no other manhole's text of that kind stands: one readable text per manhole.
class FreePlaces {
 public:
  struct Extent {
    double width, below, above;  // from the text's insertion point
  };

  // `at`, or the first place from it by steps of `step` in y where a text of `extent` stands
  // free (after a few steps it stays where it is); the place is then taken.
  cad::Point3 Place(const cad::Point3& at, const Extent& extent, double step) {
    cad::Point3 place = at;
    for (int k = 0; k < kMostSteps && Taken(BoxAt(place, extent)); ++k) place.y += step;
    Take(BoxAt(place, extent));
    return place;
  }

 private:
  struct Box {
    double left, bottom, right, top;
    bool Overlaps(const Box& o) const {
      return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
  };
  static constexpr double kCell = 16.0;

  static Box BoxAt(const cad::Point3& at, const Extent& e) {
    return {at.x, at.y - e.below, at.x + e.width, at.y + e.above};
  }
  static std::int64_t Cell(double v) { return static_cast<std::int64_t>(std::floor(v / kCell)); }
  // The cell's tag: the upper 29 bits mixed from its tile of 4 by 2 cells, the lower 3 its place
  // in the tile. The cells of a tile have their slots side by side (a text's box covers two or
  // four cells of one tile, mostly), where tags mixed from each cell alone would send the look-ups
  // of one text to as many places in a table larger than the cache.
  static std::uint32_t Tag(std::int64_t cx, std::int64_t cy) {
    const std::uint64_t tile = static_cast<std::uint64_t>(cx >> 2) * 0x9E3779B97F4A7C15ULL ^
                               static_cast<std::uint64_t>(cy >> 1);
    const auto mixed = static_cast<std::uint32_t>((tile * 0xBF58476D1CE4E5B9ULL) >> 32);
    return (mixed & ~std::uint32_t{7}) | static_cast<std::uint32_t>((cx & 3) << 1 | (cy & 1));
  }
  template <typename Visit>
  static void ForCells(const Box& box, Visit visit) {
    if (!std::isfinite(box.left) || !std::isfinite(box.bottom) || std::fabs(box.left) > 1e15 ||
        std::fabs(box.bottom) > 1e15) {
      return;
    }
    for (std::int64_t cx = Cell(box.left); cx <= Cell(box.right); ++cx) {
      for (std::int64_t cy = Cell(box.bottom); cy <= Cell(box.top); ++cy) visit(Tag(cx, cy));
    }
  }
  bool Taken(const Box& box) const {
    bool taken = false;
    ForCells(box, [&](std::uint32_t tag) {
      for (std::uint32_t at = cells_.Latest(tag); at != kNoLink && !taken; at = links_[at].next) {
        taken = boxes_[links_[at].box].Overlaps(box);
      }
    });
    return taken;
  }
  void Take(const Box& box) {
    const auto taken = static_cast<std::uint32_t>(boxes_.size());
    boxes_.push_back(box);
    ForCells(box, [&](std::uint32_t tag) {
      const auto link = static_cast<std::uint32_t>(links_.size());
      links_.push_back({taken, cells_.Push(tag, link)});
    });
  }

  static constexpr std::uint32_t kNoLink = 0xFFFFFFFF;

  // Each cell's latest link, in one flat table probed from the cell's tag: a look-up reads one
  // place or a few neighbouring ones, where a node-based map would read a bucket and a node
  // allocated apart, and adding a cell allocates only when the table doubles. Two cells that share
  // a tag share one chain, which costs a few more boxes to test and never changes an answer.
  class CellHeads {
   public:
    // The latest link of the cell, kNoLink when it has none.
    std::uint32_t Latest(std::uint32_t tag) const {
      if (slots_.empty()) return kNoLink;
      for (std::size_t at = Home(tag);; at = (at + 1) & Mask()) {
        if (slots_[at].headPlusOne == 0) return kNoLink;
        if (slots_[at].tag == tag) return slots_[at].headPlusOne - 1;
      }
    }
    // Makes `link` the cell's latest; returns the one before (kNoLink for a new cell).
    std::uint32_t Push(std::uint32_t tag, std::uint32_t link) {
      if (2 * (used_ + 1) > slots_.size()) Grow();
      std::size_t at = Home(tag);
      while (slots_[at].headPlusOne != 0 && slots_[at].tag != tag) at = (at + 1) & Mask();
      Slot& slot = slots_[at];
      const std::uint32_t before = slot.headPlusOne == 0 ? kNoLink : slot.headPlusOne - 1;
      if (slot.headPlusOne == 0) ++used_;
      slot = {tag, link + 1};
      return before;
    }

   private:
    struct Slot {
      std::uint32_t tag;
      std::uint32_t headPlusOne;  // 0: the slot is free
    };
    std::size_t Mask() const { return slots_.size() - 1; }
    // Where the tag's slot is looked for first: the cells of a tile from one place on.
    std::size_t Home(std::uint32_t tag) const { return tag & Mask(); }
    void Grow() {
      std::vector<Slot> held(std::max<std::size_t>(1024, 2 * slots_.size()), Slot{0, 0});
      held.swap(slots_);  // the larger table in place, the slots it takes in `held`
      for (const Slot& slot : held) {
        if (slot.headPlusOne == 0) continue;
        std::size_t at = Home(slot.tag);
        while (slots_[at].headPlusOne != 0) at = (at + 1) & Mask();
        slots_[at] = slot;
      }
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
  };

  // Each box once, and each cell's boxes as a chain of links from the cell's latest: a few bytes
  // per box and cell rather than a list of box copies per cell.
  struct Link {
    std::uint32_t box, next;
  };
  std::vector<Box> boxes_;
  std::vector<Link> links_;
  CellHeads cells_;
};

class SetDataCommand {
 public:
  explicit SetDataCommand(acad::AcadContext& context)
      : context_(context), feedback_(context.feedback) {}

  Outcome Run();

 private:
  Outcome SetData();
  // False when Esc ended the erasing.
  bool ClearEarlierAnnotation(cad::Document& document);
  bool RewriteProjectStore(cad::Document& document);
  // The layers of the texts, each looked up once.
  struct TextLayers {
    cad::Layer *depth, *lateral, *diameter, *slope, *length, *manhole, *coordinates;
  };
  // The items of a line's "SEWER" record its texts show, as the record holds them once the
  // design is in.
  struct RecordItems {
    cad::Value from, diameter, slope;
  };
  // False when Esc ended the command after this line.
  bool AnnotateLine(cad::Block& model, std::int32_t i);
  void AddDepthText(cad::Block& model, const model::SewerLine& line, const cad::Point3& s);
  // The lateral's name, diameter, slope and length along the line.
  void AddLineTexts(cad::Block& model, model::SewerLine& line, const RecordItems& items,
                    const cad::Point3& s, const cad::Point3& e, int colour);
  // The manhole's name and its coordinate pair at the line's start.
  void AddManholeTexts(cad::Block& model, const RecordItems& items, const cad::Point3& s,
                       int colour);
  void FillOutfall(cad::Insert& outfall, const model::SewerLine& line,
                   const engine::LineResult& result);
  // A text made on its layer.
  cad::Text& AddText(cad::Block& model, std::string_view text, const cad::Point3& at, double height,
                     cad::Layer& layer);

  acad::AcadContext& context_;
  acad::DrawingFeedback& feedback_;
  TextLayers layers_{};
  TagKeys tagKeys_;
  // A line's "SEWER" record and, for a designed line, the record as the drawing holds it: read
  // into the same lists line after line, whose memory then serves again.
  cad::XData record_;
  cad::XData stored_;
  FreePlaces coordinatePairs_;
  FreePlaces depthTexts_;
};

Outcome SetDataCommand::Run() {
  if (!CheckAnnotationInput(context_, Needs::SolvedLines, true)) return Outcome::Stopped;
  return command::Guard(
      feedback_, [this] { return SetData(); }, kFailure);
}

Outcome SetDataCommand::SetData() {
  cad::Document& document = ActivateLineDocument(context_);
  feedback_.LogText("Active Document =" + document.Name());
  feedback_.LogText("Set data to plan");
  for (std::string_view layer : kLayers) document.Layers().Add(layer);
  cad::Layers& layers = document.Layers();
  layers_ = {&layers.Add(kOutTextLayer),   &layers.Add(kLateralLayer), &layers.Add("OUT-Dia"),
             &layers.Add("OUT-slope"),     &layers.Add("OUT-Len"),     &layers.Add(kManholeLayer),
             &layers.Add(kCoordinateLayer)};
  if (!ClearEarlierAnnotation(document)) {
    command::LeaveReady(feedback_);
    return Outcome::Cancelled;
  }
  if (!RewriteProjectStore(document)) {
    feedback_.SetStatusText("Error");
    feedback_.ClearProgress();
    return Outcome::StoppedBecause("the project data could not be written");
  }
  feedback_.SetStatusText("Set SEWER data");
  feedback_.SetProgress(0);

  cad::Block& model = document.ModelSpace();
  const std::int32_t count = context_.network.lineCount;
  feedback_.BeginProgress();
  for (std::int32_t i = 1; i <= count; ++i) {
    feedback_.ReportProgress(i, count);
    if (!AnnotateLine(model, i)) {
      command::LeaveReady(feedback_);
      return Outcome::Cancelled;
    }
  }
  // The places of the coordinate pairs and depth texts are freed before the index work.
  coordinatePairs_ = FreePlaces();
  depthTexts_ = FreePlaces();
  // The plan index takes the texts now rather than as the command's step closes, which on a large
  // network is a good part of the command; Esc there ends it as after a line.
  document.UpdateIndexes([this] { command::PollCancel(feedback_); });
  feedback_.ClearProgress();
  feedback_.SetStatusText("");
  feedback_.LogText("Set data...");
  return Outcome::Done;
}

bool SetDataCommand::ClearEarlierAnnotation(cad::Document& document) {
  cad::SelectionSet& set = acad::AddSelectionSet(document, kSetName);
  for (std::string_view layer : kTextLayers) set.SelectAll(acad::TypeOnLayer("TEXT", layer));
  set.SelectAll(acad::TypeOnLayer("INSERT", kOutTextLayer));

  feedback_.SetStatusText("Clear Text");
  feedback_.SetProgressText("");
  const std::optional<std::int64_t> erased = EraseMembers(feedback_, set);
  if (!erased) return false;
  feedback_.LogText("Clear Text: " + std::to_string(*erased) + " entities erased");
  return true;
}

// The diameter circles and the criteria marker, replaced together: both are written, then the
// old ones erased; a failure in either takes both back.
bool SetDataCommand::RewriteProjectStore(cad::Document& document) {
  cad::Transaction undoGroup(document);
  if (!acad::WriteDiameterTable(context_.session, context_.network, context_.feedback))
    return false;
  if (!project::SetAcad(context_)) return false;
  undoGroup.Commit();
  return true;
}

cad::Text& SetDataCommand::AddText(cad::Block& model, std::string_view text, const cad::Point3& at,
                                   double height, cad::Layer& layer) {
  const MakingOnLayer onLayer(model.Document(), layer);
  return model.AddText(text, at, height);
}

bool SetDataCommand::AnnotateLine(cad::Block& model, std::int32_t i) {
  const auto index = static_cast<std::size_t>(i);
  model::SewerLine& line = context_.network.sewerLines[index];
  cad::Line& entity = *context_.session.LineObject(i);
  cad::XData& record = record_;
  cad::PackedXData::CopyRecord(entity.PackedXDataRecords(), acad::names::kSewer, record);
  const cad::Point3 s = entity.StartPoint();
  const cad::Point3 e = entity.EndPoint();

  // The designed values into the record of a line that still lies where its record says; each
  // item keeps its type code. A record that already holds them (the designer wrote them back) is
  // left as it is.
  const bool designed = acad::EndPointMatch(line, s, e);
  if (designed) {
    stored_ = record;
    acad::PutDesignIntoSewerRecord(line, record);
  }
  const RecordItems items{record.values[kFromItem], record.values[kDiameterItem],
                          record.values[kSlopeItem]};
  if (designed && !StoredAlready(stored_, record)) entity.SetXData(std::move(record));

  const int colour = entity.Color();
  if (line.invertUp != 0.0f) AddDepthText(model, line, s);
  AddLineTexts(model, line, items, s, e, colour);
  AddManholeTexts(model, items, s, colour);

  if (context_.engine.links[index].downLine != 0) return !feedback_.CancelKeyPressed();
  cad::Insert& outfall =
      InsertBlock(model, e, acad::names::kInOutBlock, entity.Angle(), &DefineInOutBlock);
  outfall.SetLayer(kOutTextLayer);
  if (feedback_.CancelKeyPressed()) return false;
  FillOutfall(outfall, line, context_.engine.results[index]);
  return true;
}

void SetDataCommand::AddDepthText(cad::Block& model, const model::SewerLine& line,
                                  const cad::Point3& s) {
  const float depth = line.groundUp - line.invertUp;
  const std::string depthText = "h=" + HundredthsText(depth);
  const double height = line.diameter / 10000.0 + 1.05;
  const double width = static_cast<double>(depthText.size()) * kCharacterWidth * height;
  const cad::Point3 at =
      depthTexts_.Place({s.x - 2.0, s.y - 4.0, s.z}, {width, 0.0, height}, -(height + kDepthGap));
  cad::Text& text = AddText(model, depthText, at, height, *layers_.depth);
  text.SetColor(DepthColour(depth));
}

void SetDataCommand::AddLineTexts(cad::Block& model, model::SewerLine& line,
                                  const RecordItems& items, const cad::Point3& s,
                                  const cad::Point3& e, int colour) {
  const cad::Point3 m{(s.x + e.x) / 2.0, (s.y + e.y) / 2.0, 0.0};
  const double rotation = LabelDegrees(s, e) / 180.0 * kPi;
  const cad::Point3 n = SideVector(support::SegmentAngle(s.x, s.y, e.x, e.y).radians);

  const std::string lateral = line.lateralName.Trimmed();
  line.lateralName = lateral;
  AddText(model, lateral, Along(m, n, 5.0), 1.5, *layers_.lateral).SetRotation(rotation);

  const double labelHeight = items.diameter.ToNumberVB() / 10000.0 + 1.0;
  const double slopeTenths = support::RoundHalfEven(10000.0 * items.slope.ToNumberVB());
  struct LineText {
    std::string text;
    double offset;
    double height;
    cad::Layer& layer;
  };
  const LineText lineTexts[] = {
      {"%%C" + items.diameter.ToTextVB(), -3.0, 1.1, *layers_.diameter},
      {"S=" + ShortText(slopeTenths / 10.0), 2.4, labelHeight, *layers_.slope},
      {"L=" + HundredthsText(line.length), 3.4, labelHeight, *layers_.length},
  };
  for (const LineText& label : lineTexts) {
    cad::Text& text =
        AddText(model, label.text, Along(m, n, label.offset), label.height, label.layer);
    text.SetColor(colour);
    text.SetRotation(rotation);
  }
}

void SetDataCommand::AddManholeTexts(cad::Block& model, const RecordItems& items,
                                     const cad::Point3& s, int colour) {
  AddText(model, items.from.ToTextVB(), s, 1.0, *layers_.manhole).SetColor(colour);
  const std::string xText = "X=" + support::FormatFixed(s.x, 2);
  const std::string yText = "Y=" + support::FormatFixed(s.y, 2);
  const double width = static_cast<double>(std::max(xText.size(), yText.size())) * kCharacterWidth *
                       kCoordinateHeight;
  const cad::Point3 xAt =
      coordinatePairs_.Place({s.x + kCoordinateRight, s.y + kCoordinateUp, s.z},
                             {width, kCoordinateLineGap, kCoordinateHeight}, kPairStep);
  AddText(model, xText, xAt, kCoordinateHeight, *layers_.coordinates);
  AddText(model, yText, {xAt.x, xAt.y - kCoordinateLineGap, xAt.z}, kCoordinateHeight,
          *layers_.coordinates);
}

void SetDataCommand::FillOutfall(cad::Insert& outfall, const model::SewerLine& line,
                                 const engine::LineResult& result) {
  FillByTag(outfall, tagKeys_, [&](std::string_view tag, std::string& text) {
    float value = 0.0f;
    if (tag == "DIA") {
      value = line.diameter;
    } else if (tag == "SLOPE") {
      value = line.slope;
    } else if (tag == "INV") {
      value = line.invertDown;
    } else if (tag == "AREA1") {
      value = result.area1Total;
    } else if (tag == "AREA2") {
      value = result.area2Total;
    } else if (tag == "P1") {
      value = result.pop1Total;
    } else if (tag == "P2") {
      value = result.pop2Total;
    } else {
      return false;
    }
    text = cad::Value(value).ToTextVB();
    return true;
  });
}

}  // namespace

Outcome SetDataToPlan(acad::AcadContext& context) { return SetDataCommand(context).Run(); }

void DefineInOutBlock(cad::Document& document) {
  if (document.Blocks().Contains(acad::names::kInOutBlock)) return;
  cad::Block& block = document.Blocks().Add({0.0, 0.0, 0.0}, acad::names::kInOutBlock);
  block.AddCircle({0.0, 0.0, 0.0}, 0.5);
  struct Definition {
    std::string_view tag, prompt;
    double y;
  };
  constexpr Definition kAttributes[] = {{"DIA", "Diameter", 2.0}, {"Slope", "Slope", 1.0},
                                        {"INV", "INV.EL", -1.0},  {"Area1", "AREA1", -2.0},
                                        {"Area2", "AREA2", -3.0}, {"P1", "Pop1", -4.0},
                                        {"P2", "Pop2", -5.0}};
  for (const Definition& a : kAttributes) {
    block.AddAttribute(1.0, 0, a.prompt, {0.0, a.y, 0.0}, a.tag, "");
  }
  block.AddLine({0.0, 1.0, 0.0}, {1.0, 0.0, 0.0});
}

}  // namespace duvra::annotate
