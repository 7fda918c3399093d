/*
 * Reads the active drawing into working copies held by a Loader and hands them to the shared
 * context in one step at the end. The order of the run matters: the criteria decide how IN-OUT
 * block values are converted, and the blocks write into the SEWER records that the lines are
 * loaded from afterwards. A cancel, a numbering mismatch or an exception ends the run before
 * Commit, and the working copies are dropped with the Loader. After a package load the line links
 * and the branch table are built from the committed network.
 */
#include "acad/get_data.h"

#include "acad/check_messages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "acad/block_attributes.h"
#include "acad/criteria_record.h"
#include "acad/diameter_table.h"
#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/error.h"
#include "cad/packed_xdata.h"
#include "command/guard.h"
#include "engine/branch_table.h"
#include "engine/engine_context.h"
#include "engine/line_links.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::acad {

namespace {

// Room kept beyond the loaded lines, both in the line table and in the count given to
// ResetLineTables: 200 loaded lines give 210, and the line table has one more for entry 0, which
// the numbering from 1 leaves unused.
constexpr std::int32_t kSpareRecords = 10;
constexpr double kInOutTolerance = 0.1;
// Kept as a float: 0.6 stored in a float is about 0.60000002, so against a double 0.6 a slope of
// exactly 0.6 would count as too steep.
constexpr float kSteepestSlope = 0.6f;

using layouts::SewerItem;
using model::SewerLine;

// A diameter option outside 1..10 becomes 3.
std::int16_t DiameterOption(std::int16_t option) {
  return option >= 1 && option <= 10 ? option : std::int16_t{3};
}

// The SEWER-derived fields, ground levels, length and downstream invert of a line record.
void FillFromSewerRecord(SewerLine& line, const cad::XData& record, const cad::Point3& start,
                         const cad::Point3& end, bool withDiameterOption) {
  if (withDiameterOption) {
    layout::ReadRecord(layouts::kSewer, record, line);
    line.diaOption = DiameterOption(line.diaOption);
  } else {
    layout::ReadRecord(layouts::kSewer, record, line, {&SewerLine::diaOption});
  }
  line.groundUp = static_cast<float>(start.z);
  line.groundDown = static_cast<float>(end.z);
  // Set after the record has been read, so the length measured between the end points wins over
  // any stored one.
  line.length = static_cast<float>(support::RoundToHundredths(cad::PlanDistance(start, end)));
  // Needs invertUp and slope from the record and the length just measured, so it comes last. An
  // upstream invert of 100, a length of 50 and a slope of 0.01 give 99.5.
  line.invertDown = static_cast<float>(static_cast<double>(line.invertUp) -
                                       static_cast<double>(line.length) * line.slope);
}

void FillFromAsbuiltRecord(SewerLine& line, const cad::XData& record) {
  layout::ReadRecord(layouts::kAsbuilt, record, line);
  // Unlike the design invert, this one is rounded to hundredths: 100 - 33.3 * 0.015 = 99.5005
  // becomes 99.50.
  line.asbuiltInvert2 = static_cast<float>(
      support::RoundToHundredths(static_cast<double>(line.asbuiltInvert1) -
                                 static_cast<double>(line.asbuiltLength) * line.asbuiltSlope));
}

// Upper-case flags; a slope above 0.6 or below 0 is dropped unless the line is existing ("E").
void ApplyStatusAndSlopeRules(model::SewerLine& line, const cad::Point3& start,
                              const cad::Point3& end) {
  // Upper-casing comes first so that a lower-case "e" also marks the line as existing. With status
  // "SD" a slope of 0.7 or -0.01 becomes 0 and one of exactly 0.6 stays; with an "E" among the
  // flags all three are kept.
  line.status = line.status.Upper();
  if (!line.status.HasFlag(U'E') && (line.slope > kSteepestSlope || line.slope < 0.0f)) {
    line.slope = 0.0f;
  }
  line.x1 = static_cast<float>(start.x);
  line.y1 = static_cast<float>(start.y);
  line.x2 = static_cast<float>(end.x);
  line.y2 = static_cast<float>(end.y);
}

// The records a load reads of a line, copied into lists that serve from one line to the next
// instead of four new records per line.
struct LineRecords {
  // The packed records are fetched once for all four copies. The next call overwrites the lists,
  // so whatever a line needs from them must be taken before the following line is read.
  void Read(const cad::Line& line) {
    const cad::PackedXData* records = line.PackedXDataRecords();
    cad::PackedXData::CopyRecord(records, names::kMaa, maa);
    cad::PackedXData::CopyRecord(records, names::kPackage, package);
    cad::PackedXData::CopyRecord(records, names::kAsbuiltRead, asbuilt);
    cad::PackedXData::CopyRecord(records, names::kSewer, sewer);
  }

  cad::XData maa;
  cad::XData package;
  cad::XData asbuilt;
  cad::XData sewer;
};

// Serves a single load: Run first, then Commit, and that only if Run answered Done. It keeps
// references to the context and the request, so both must outlive it. The line pointers it gathers
// belong to the drawing.
class Loader {
 public:
  Loader(AcadContext& context, const GetDataRequest& request)
      : ctx_(context), request_(request), feedback_(context.feedback), criteria_(context.criteria) {
    // The run starts from the current diameter table, so entries that the scan does not replace
    // are still there when Commit copies the table back.
    work_.diameterTable = context.network.diameterTable;
    work_.diameterAuxTable = context.network.diameterAuxTable;
    work_.diameterCount = context.network.diameterCount;
    projectPoint_ = context.session.projectPoint;
  }

  command::Outcome Run(GetDataResult& result) {
    OpenDocument();
    if (ReadDiameterTable() == command::Outcome::Cancelled) return command::Outcome::Cancelled;
    if (ReadCriteria() == command::Outcome::Cancelled) return command::Outcome::Cancelled;
    ApplyInOutBlocks();
    const command::Outcome stop = LoadLines(result);
    // Filled for a finished load only, so a cancelled or stopped one cannot move the panel's
    // selection.
    if (stop == command::Outcome::Done) result.diaSelect = diaSelect_;
    return stop;
  }

  // Must run only after a complete Run, since it replaces the shared state without checking it.
  // The swaps hand over the long lists without copying; the previous lists end up in the Loader
  // and are released with it.
  void Commit() {
    model::NetworkTables& network = ctx_.network;
    network.sewerLines.swap(work_.sewerLines);
    network.otherSewerLines.swap(work_.otherSewerLines);
    network.lineCount = work_.lineCount;
    network.otherLineCount = work_.otherLineCount;
    network.diameterTable = work_.diameterTable;
    network.diameterCount = work_.diameterCount;
    ctx_.criteria = criteria_;
    // When the marker text gave no value, the panel keeps the selection it has.
    if (diaSelect_) ctx_.panel.diaSelect = *diaSelect_;
    // The network now comes from the drawing: links follow end points again.
    ctx_.panel.excelMode = 0;
    ctx_.session.projectPoint.x = projectPoint_.x;
    ctx_.session.projectPoint.y = projectPoint_.y;
    ctx_.session.lineObjects.swap(lineObjects_);
    ctx_.engine.ResetLineTables(loadedCount_ + kSpareRecords);
  }

 private:
  bool Poll() { return feedback_.CancelKeyPressed(); }

  void OpenDocument() {
    // The exception leaves Run and reaches ReportGetDataFailure, which shows its text and answers
    // Stopped.
    if (ctx_.session.acadApp == nullptr) {
      cad::Raise(cad::ErrorKind::ObjectNotSet, "Object variable or With block variable not set");
    }
    document_ = &ctx_.session.acadApp->ActiveDocument();
    document_->Activate();
    feedback_.LogText("Active Document =" + document_->Name());
    ctx_.session.acadApp->ZoomExtents();
  }

  command::Outcome ReadDiameterTable() {
    feedback_.LogText("Get diameter data");
    const DiameterScan scan = ScanDiameterCircles(*document_, [this] { return Poll(); });
    // A cancelled scan is dropped before it touches the working table.
    if (scan.cancelled) return command::Outcome::Cancelled;
    ApplyDiameterScan(scan, work_);
    return command::Outcome::Done;
  }

  // Takes the criteria and the project point from the first project marker among the texts of the
  // project layer and ignores later ones. A drawing without a marker is no failure: both then keep
  // the values they had before the load.
  command::Outcome ReadCriteria() {
    feedback_.SetStatusText("Get Criteria ");
    feedback_.LogText("Get Criteria ");
    cad::SelectionSet& set = AddSelectionSet(*document_, "temp");
    set.SelectAll(TypeOnLayer("TEXT", names::kProjectLayer));
    for (cad::Entity* entity : set) {
      if (Poll()) return command::Outcome::Cancelled;
      if (!IsProjectMarker(*entity)) continue;
      auto* text = static_cast<cad::Text*>(entity);
      projectPoint_.x = text->InsertionPoint().x;
      projectPoint_.y = text->InsertionPoint().y;
      const CriteriaReadResult read = ReadCriteriaRecords(*text, criteria_);
      if (read.diaSelect) {
        // Item 10 selects entry diaSelect - 1 of the five-entry "Dia Select :" list (-1: none).
        if (*read.diaSelect < 0 || *read.diaSelect > 5) {
          cad::Raise(cad::ErrorKind::InvalidInput, "Invalid property value");
        }
        diaSelect_ = *read.diaSelect;
      }
      break;
    }
    return command::Outcome::Done;
  }

  // The first sewer line that starts at the block's insertion point.
  cad::Line* LineStartingAt(const cad::Point3& point) {
    // The set has a name of its own because ApplyInOutBlocks is still walking "temp" while this
    // search runs.
    cad::SelectionSet& lines = AddSelectionSet(*document_, "TEST_SS1");
    lines.Select(cad::SelectMode::kCrossing, point, point,
                 TypeOnLayer("LINE", request_.sewerLayer));
    for (cad::Entity* entity : lines) {
      auto* line = static_cast<cad::Line*>(entity);
      const cad::Point3 start = line->StartPoint();
      // The crossing selection also finds lines that merely pass through or end at the point, so
      // the start point is compared as well. A start 0.05 off in x and 0.08 off in y matches; one
      // 0.1 off in either does not. Height plays no part.
      if (std::abs(start.x - point.x) < kInOutTolerance &&
          std::abs(start.y - point.y) < kInOutTolerance) {
        return line;
      }
    }
    return nullptr;
  }

  // Copies the block's attribute values into the SEWER record of the line that starts at it. All
  // changes are made on a copy of the record and written back once at the end; a block with no
  // such line changes no record.
  void ApplyInOutBlock(cad::Insert& block) {
    constexpr std::size_t kDiameter = SewerItem(&SewerLine::diameter);
    constexpr std::size_t kArea1 = SewerItem(&SewerLine::area1);
    constexpr std::size_t kArea2 = SewerItem(&SewerLine::area2);
    constexpr std::size_t kPop1 = SewerItem(&SewerLine::pop1);
    constexpr std::size_t kPop2 = SewerItem(&SewerLine::pop2);
    constexpr std::size_t kSlope = SewerItem(&SewerLine::slope);
    constexpr std::size_t kMinCover = SewerItem(&SewerLine::minCover);
    constexpr std::size_t kStatus = SewerItem(&SewerLine::status);
    block.SetLayer(request_.sewerLayer);
    cad::Line* line = LineStartingAt(block.InsertionPoint());
    if (line == nullptr) return;
    cad::XData record = line->GetXData(names::kSewer);
    // The set helper below writes by index without a bounds check, so the record must already
    // reach the highest SEWER item.
    RequireItems(record, layout::HighestItem(layouts::kSewer), names::kSewer);
    auto set = [&record](std::size_t k, cad::Value value) { record.values[k] = std::move(value); };
    // Tags not listed here are ignored. DIA also replaces the status with "SD". INV is turned into
    // a cover depth: a ground level of 105, an invert of 102 and a diameter of 300 give 105 - 102
    // - 0.3 = 2.7.
    for (const cad::Attribute* attribute : block.GetAttributes()) {
      const std::string tag = TagKey(attribute->TagString());
      const double value = support::Val(attribute->TextString());
      if (tag == "DIA") {
        set(kDiameter, value);
        set(kStatus, "SD");
      } else if (tag == "SLOPE") {
        set(kSlope, value);
      } else if (tag == "AREA1") {
        set(kArea1, value);
      } else if (tag == "AREA2") {
        set(kArea2, value);
      } else if (tag == "P1") {
        set(kPop1, value);
      } else if (tag == "P2") {
        set(kPop2, value);
      } else if (tag == "INV") {
        set(kMinCover, line->StartPoint().z - value - record.Number(kDiameter) / 1000.0);
      }
    }
    // Density input: the block gives a population, the record keeps persons per hectare.
    if (criteria_.population1Type == 1 && record.Number(kArea1) > 0.0) {
      set(kPop1, record.Number(kPop1) / record.Number(kArea1));
    }
    // With 500 persons on 2.5 hectares the record gets 200. An area of zero is left out, as it
    // cannot be divided by.
    if (criteria_.population2Type == 1 && record.Number(kArea2) > 0.0) {
      set(kPop2, record.Number(kPop2) / record.Number(kArea2));
    }
    // This changes the drawing itself at once, so the values stay there even if the load is
    // cancelled later.
    line->SetXData(record);
  }

  // Every IN-OUT block, a single one included, pushes its values into the line starting at it.
  void ApplyInOutBlocks() {
    cad::SelectionSet& set = AddSelectionSet(*document_, "temp");
    set.SelectAll(cad::Filter{{0, "INSERT"}, {2, std::string(names::kInOutBlock)}});
    for (cad::Entity* entity : set) {
      auto* block = static_cast<cad::Insert*>(entity);
      // The name is compared once more, so a block that the filter lets through under a different
      // spelling is skipped.
      if (block->Name() != names::kInOutBlock) continue;
      ApplyInOutBlock(*block);
    }
    set.Clear();
  }

  // Counts ahead of the load because the table sizes and the place of the outside lines in
  // lineObjects_ depend on the number. The comparison must stay the same as the one in LoadLines,
  // or the tables would no longer fit the lines put into them.
  std::int32_t CountPackageLines(const cad::SelectionSet& set) {
    std::int32_t count = 0;
    const std::size_t total = set.Count();
    std::size_t visited = 0;
    feedback_.BeginProgress({command::ProgressPanel::Hidden});
    for (cad::Entity* entity : set) {
      ++visited;
      const cad::XData package = entity->GetXData(names::kPackage);
      RequireItems(package, 1, "PACKAGE");
      if (package.Text(1) == request_.packageEntry) ++count;
      feedback_.ReportProgress(static_cast<std::int64_t>(visited),
                               static_cast<std::int64_t>(total));
    }
    return count;
  }

  command::Outcome LoadLines(GetDataResult& result) {
    cad::SelectionSet& set = AddSelectionSet(*document_, "temp");
    set.SelectAll(TypeOnLayer("LINE", request_.sewerLayer));
    const std::size_t total = set.Count();
    const bool allLines = support::UpperText(request_.packageEntry) == "ALL";
    const std::int32_t loadCount =
        allLines ? static_cast<std::int32_t>(total) : CountPackageLines(set);
    result.packageMode = !allLines;
    result.lineCountOnLayer = static_cast<std::int32_t>(total);

    feedback_.SetStatusText("Get Sewer data");
    feedback_.LogText("Get sewer data " + std::to_string(total) + " Line");
    // One entry for each line of the layer plus the empty entry 0. With 50 lines, 20 of them in
    // the package, entries 1 to 20 hold the package lines and 21 to 50 the outside ones.
    lineObjects_.assign(total + 1, nullptr);
    feedback_.SetProgressVisible(true);
    feedback_.SetProgress(0);
    // In the same example this table gets 31 records, and the outside table 50 - 20 + 1 = 31.
    work_.ResizeSewerLines(loadCount + kSpareRecords + 1);
    work_.ResizeOtherSewerLines(static_cast<std::int32_t>(total) - loadCount + 1);
    loadedCount_ = loadCount;

    std::int64_t position = 0;
    feedback_.BeginProgress();
    for (cad::Entity* entity : set.Items()) {
      auto* line = static_cast<cad::Line*>(entity);
      if (Poll()) return command::Outcome::Cancelled;
      ++position;
      feedback_.ReportProgress(position, total);
      records_.Read(*line);
      // One wrong number stops the whole load, since the records would no longer agree with the
      // numbering stored in the drawing.
      if (!NumberedAt(static_cast<std::size_t>(position))) {
        feedback_.ShowMessage(kMatchErrorMessage);
        return command::Outcome::Stopped;
      }
      if (Poll()) return command::Outcome::Cancelled;
      feedback_.ReportProgress(position, total);
      const cad::XData& package = records_.package;
      // When all lines are loaded, a line without a PACKAGE record is accepted too; in a package
      // load it goes to the outside table.
      if (allLines || (package.Present() && package.Text(1) == request_.packageEntry)) {
        LoadLine(*line, package);
      } else {
        LoadOutsideLine(*line, loadCount);
      }
    }
    return command::Outcome::Done;
  }

  // MAA item 1 must be the line's position in the layer's selection order.
  bool NumberedAt(std::size_t position) {
    const cad::XData& maa = records_.maa;
    sheetText_.clear();
    if (!maa.Present()) return false;
    constexpr std::size_t kSheet = layouts::MaaItem(&layouts::MaaFields::sheet);
    RequireItems(maa, kSheet, names::kMaa);
    sheetText_ = maa.Text(kSheet);
    const auto number =
        support::RoundToInt32(maa.Number(layouts::MaaItem(&layouts::MaaFields::own)));
    return number && static_cast<std::size_t>(*number) == position && *number > 0;
  }

  // Records are numbered from 1 in selection order, so in a package load the number differs from
  // the line's position on the layer.
  void LoadLine(cad::Line& line, const cad::XData& package) {
    const std::int32_t k = ++work_.lineCount;
    model::SewerLine& record = work_.sewerLines[static_cast<std::size_t>(k)];
    if (package.Present()) {
      record.packageNumber = support::ClampToInt16(
          support::RoundHalfEven(support::Val(support::TrimText(package.Text(1)))));
    }
    lineObjects_[static_cast<std::size_t>(k)] = &line;
    record.sheetName = sheetText_;
    const cad::Point3 start = line.StartPoint();
    const cad::Point3 end = line.EndPoint();
    // The point only moves outwards from where the marker put it: a marker at (100, 50) and a line
    // from (80, 60) to (120, 40) give (120, 60).
    projectPoint_.x = std::max({projectPoint_.x, start.x, end.x});
    projectPoint_.y = std::max({projectPoint_.y, start.y, end.y});
    if (const cad::XData& asbuilt = records_.asbuilt; asbuilt.Present()) {
      FillFromAsbuiltRecord(record, asbuilt);
    }
    // A line without a SEWER record is still loaded: it keeps its number, gets its coordinates
    // below and is marked in the drawing as new. The project point is passed along because the
    // session holds the previous one until Commit.
    if (const cad::XData& sewer = records_.sewer; sewer.Present()) {
      FillFromSewerRecord(record, sewer, start, end, true);
    } else {
      MarkError(ctx_.session, feedback_, projectPoint_, start, command::marks::kNewSewerLine.number,
                command::marks::kNewSewerLine.text);
    }
    ApplyStatusAndSlopeRules(record, start, end);
  }

  void LoadOutsideLine(cad::Line& line, std::int32_t loadCount) {
    const std::int32_t k = ++work_.otherLineCount;
    model::SewerLine& record = work_.otherSewerLines[static_cast<std::size_t>(k)];
    // Outside lines follow the package lines, so the offset is the full package count, not the
    // number of package lines loaded so far.
    lineObjects_[static_cast<std::size_t>(loadCount + k)] = &line;
    const cad::Point3 start = line.StartPoint();
    const cad::Point3 end = line.EndPoint();
    // Only the SEWER record is used for outside lines; sheet name, package number, as-built values
    // and diameter option keep their initial values.
    FillFromSewerRecord(record, records_.sewer, start, end, false);
    ApplyStatusAndSlopeRules(record, start, end);
  }

  AcadContext& ctx_;
  const GetDataRequest& request_;
  command::Feedback& feedback_;
  cad::Document* document_ = nullptr;
  model::NetworkTables work_;
  model::ProjectCriteria criteria_;
  cad::Point3 projectPoint_;
  // Becomes the session's lineObjects on Commit and follows the same numbering.
  std::vector<cad::Line*> lineObjects_;
  std::optional<std::int32_t> diaSelect_;
  // Set by NumberedAt and read by LoadLine, so the number check must come before the load of the
  // same line.
  std::string sheetText_;
  LineRecords records_;  // of the line being loaded
  std::int32_t loadedCount_ = 0;
};

// The branch table is built from the links, so it is left alone unless these were completed.
// GetData reports Done either way, because the lines themselves are loaded.
void BuildPackageTopology(AcadContext& context) {
  engine::EngineContext engineContext = context.Engine();
  if (engine::BuildLineLinks(engineContext) == command::Outcome::Done) {
    engine::BuildBranchTable(engineContext);
  }
}

// A failure leaves the network loaded before (the caller says so in the log).
command::Outcome ReportGetDataFailure(command::Feedback& feedback, const std::exception& failure) {
  // Null for an exception of another type, which then gets the message box but not the extra log
  // entry.
  const auto* error = dynamic_cast<const cad::Error*>(&failure);
  if (error != nullptr && error->Kind() == cad::ErrorKind::NoDocument) {
    feedback.LogText("Activedocument not found");
  }
  feedback.ShowMessage(FailureText(failure));
  return command::Outcome::Stopped;
}

}  // namespace

GetDataResult GetData(AcadContext& context, const GetDataRequest& request) {
  command::Feedback& feedback = context.feedback;
  GetDataResult result;
  // Taken before the run starts, since the run polls for the Esc key from the diameter scan
  // onwards.
  context.ui.acquireKeyboard();
  Loader loader(context, request);
  // The second function turns an exception from the run into an outcome, so a failure follows the
  // same path below as a stop.
  const command::Outcome stop = command::Guard(
      feedback, [&] { return loader.Run(result); },
      [&](const std::exception& failure) { return ReportGetDataFailure(feedback, failure); });
  if (stop == command::Outcome::Cancelled) {
    command::LeaveReady(feedback);
    feedback.LogText("Cancel: the network loaded before is kept");
    result.outcome = command::Outcome::Cancelled;
    return result;
  }
  if (stop == command::Outcome::Stopped) {
    feedback.LogText("Get Data stopped: the network loaded before is kept");
    result.outcome = command::Outcome::Stopped;
    return result;
  }
  // Up to here the shared network is untouched; the topology below reads the context and so needs
  // the commit first.
  loader.Commit();
  feedback.SetProgress(0);
  if (result.packageMode) BuildPackageTopology(context);
  feedback.LogText("Get data...");
  result.outcome = command::Outcome::Done;
  return result;
}

}  // namespace duvra::acad
