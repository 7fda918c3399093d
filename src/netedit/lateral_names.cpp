// The lateral build's first half: names from the lateral blocks, new main laterals with their
// blocks, hierarchical names and levels by walking the laterals, and the records.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "acad/block_attributes.h"
#include "acad/drawing_helpers.h"
#include "acad/log_text.h"
#include "acad/records.h"
#include "cad/document.h"
#include "cad/packed_xdata.h"
#include "netedit/lateral_names.h"
#include "netedit/lateral_ranking.h"
#include "support/fixed_text.h"
#include "support/numbers.h"

namespace duvra::netedit {

namespace {

constexpr std::string_view kLateralTag = "LATRALNAME";
constexpr std::size_t kMaaNameItem = acad::layouts::MaaItem(&acad::layouts::MaaFields::sheet);
constexpr std::size_t kSewerNameItem = acad::layouts::SewerItem(&model::SewerLine::lateralName);
constexpr int kMinimumLevels = 6;

// Name origins.
constexpr std::int32_t kNamedByWalk = 1;
constexpr std::int32_t kNamedFromJoined = 2;
constexpr std::int32_t kNamedFromBlock = 3;

class LateralNaming {
 public:
  explicit LateralNaming(LateralRun& run)
      : run_(run), progress_(run.context.feedback), pads_(PadsForOption(run.option.latname)) {}

  void ReadLateralBlocks();
  void NameByLevels();
  void WriteRecords();

 private:
  void MarkRemadeLines();
  static bool HoldsNamedItems(const cad::Line& line);
  bool Recolouring() const {
    return run_.mode == NamingMode::RankByLength ||
           (run_.mode == NamingMode::RankByColour &&
            run_.option.latname != LatnameOption::KeepColour);
  }
  void NoteLastLines();
  int LastLevel(std::int32_t b);
  void SetLevel(std::int32_t line, int level);
  // Lateral b's last line now stands at `level`: it is due in that level's pass.
  void NoteDue(std::int32_t b, int level);
  // The pass at `level` of every lateral, each in number order: the first names the main
  // laterals; a lateral whose last line stands at the level is walked.
  void PassOverAll(int level);
  // A later pass over the laterals due at `level` only, in number order: the same walks and the
  // same progress as a pass over them all, without a step for each of the others.
  void PassOverDue(int level);
  // The lowest-numbered lateral from b on whose mark is set in due_, or 0.
  std::int32_t NextDue(std::int32_t b) const;
  void NameMainLateral(std::int32_t b);
  void WalkLateral(std::int32_t b, int level);
  void NameSideInlet(std::int32_t line, int level, int& tributaries, const std::string& parent);
  void InsertLateralBlock(const cad::Line& outfallLine, const std::string& name);

  LateralRun& run_;
  ProgressMeter progress_;
  LateralNamePads pads_;
  std::int32_t mainCounter_ = 0;
  std::set<std::string> blockNames_;  // names the lateral blocks of the drawing carry
  // The level of each lateral's last line, kept beside the lateral rows: the pass over the
  // levels reads it for every lateral at every level, and the line table is far larger.
  std::vector<std::int32_t> lastLevel_;      // per lateral
  std::vector<std::int32_t> lateralAsLast_;  // per line: the lateral it ends, 0 for none
  bool readLevelsFromTable_ = false;
  // The laterals that came to stand at each level of the passes to come (repeats allowed), and
  // those due in the pass at hand, a bit each: most levels hold few laterals, and a pass over
  // every lateral at each of up to 256 levels costs far more than the walks.
  std::vector<std::vector<std::int32_t>> dueAtLevel_;
  std::vector<std::uint64_t> due_;
  int passLevel_ = 0;
};

void LateralNaming::ReadLateralBlocks() {
  run_.context.feedback.SetStatusText("Set Lateral");
  cad::SelectionSet& blocks = acad::AddSelectionSet(run_.document, "TEST_SS1");
  blocks.SelectAll(cad::Filter{{0, "INSERT"}, {2, std::string(kLateralBlock)}});
  std::string text;
  for (cad::Entity* entity : blocks) {
    const auto& block = static_cast<const cad::Insert&>(*entity);
    text = acad::TaggedText(block, kLateralTag, text);
    const cad::Point3 p = block.InsertionPoint();
    cad::SelectionSet& found = acad::AddSelectionSet(run_.document, "TEST_SS2");
    found.Select(cad::SelectMode::kCrossing, p, p, acad::TypeOnLayer("Line", run_.sewerLayer));
    for (cad::Entity* hit : found) {
      const std::int32_t k = run_.NumberOfFound(*hit);
      // A line of another numbering, or one that no head reaches, has no lateral to name.
      if (k == 0 || run_.LateralOf(k) == 0) {
        run_.context.feedback.LogText("Lateral block " + text + ": line not in a lateral, skipped");
        continue;
      }
      const std::int32_t h = run_.LateralRow(run_.LateralOf(k)).head;
      run_.At(k, LateralRun::kOrigin) = kNamedFromBlock;
      run_.At(h, LateralRun::kOrigin) = kNamedFromBlock;
      run_.SetColour(k, 1);
      run_.At(k, LateralRun::kLevel) = 1;
      run_.SetColour(h, 1);
      run_.At(h, LateralRun::kLevel) = 1;
      run_.Name(k) = text;
      run_.LateralRow(run_.LateralOf(k)).flag = 1;
      blockNames_.insert(text);
    }
  }
}

void LateralNaming::NoteLastLines() {
  lastLevel_.assign(static_cast<std::size_t>(run_.branchCount) + 1, 0);
  lateralAsLast_.assign(static_cast<std::size_t>(run_.n) + 1, 0);
  for (std::int32_t b = 1; b <= run_.branchCount; ++b) {
    const std::int32_t last = run_.LateralRow(b).last;
    // Laterals end in lines of their own; should two share one, the table itself is read.
    if (last < 0 || last > run_.n || lateralAsLast_[static_cast<std::size_t>(last)] != 0) {
      readLevelsFromTable_ = true;
      return;
    }
    lateralAsLast_[static_cast<std::size_t>(last)] = b;
    lastLevel_[static_cast<std::size_t>(b)] = run_.At(last, LateralRun::kLevel);
  }
  for (std::int32_t b = 1; b <= run_.branchCount; ++b)
    NoteDue(b, lastLevel_[static_cast<std::size_t>(b)]);
}

void LateralNaming::NoteDue(std::int32_t b, int level) {
  if (level == passLevel_) {
    due_[static_cast<std::size_t>(b) / 64] |= std::uint64_t{1} << (b % 64);
  } else if (level > passLevel_ && static_cast<std::size_t>(level) < dueAtLevel_.size()) {
    dueAtLevel_[static_cast<std::size_t>(level)].push_back(b);
  }
}

int LateralNaming::LastLevel(std::int32_t b) {
  return readLevelsFromTable_ ? run_.At(run_.LateralRow(b).last, LateralRun::kLevel)
                              : lastLevel_[static_cast<std::size_t>(b)];
}

void LateralNaming::SetLevel(std::int32_t line, int level) {
  run_.At(line, LateralRun::kLevel) = level;
  if (readLevelsFromTable_ || line < 0 || line > run_.n) return;
  if (const std::int32_t b = lateralAsLast_[static_cast<std::size_t>(line)]; b != 0) {
    lastLevel_[static_cast<std::size_t>(b)] = level;
    NoteDue(b, level);
  }
}

void LateralNaming::NameByLevels() {
  const int levelCount = std::max(run_.maxColour, kMinimumLevels);
  dueAtLevel_.resize(static_cast<std::size_t>(levelCount) + 1);
  due_.assign(static_cast<std::size_t>(run_.branchCount) / 64 + 1, 0);
  NoteLastLines();
  for (int level = 1; level <= levelCount; ++level) {
    if (level == 1 || readLevelsFromTable_) {
      PassOverAll(level);
    } else {
      PassOverDue(level);
    }
  }
}

void LateralNaming::PassOverAll(int level) {
  passLevel_ = level;
  for (std::int32_t b = 1; b <= run_.branchCount; ++b) {
    progress_.Show(b, run_.branchCount);
    const std::int32_t last = run_.LateralRow(b).last;
    if (level == 1 && run_.Down(last) == 0) NameMainLateral(b);
    if (LastLevel(b) == level && run_.LateralRow(run_.LateralOf(last)).flag == 1) {
      WalkLateral(b, level);
    }
  }
}

// A lateral stands at the level when the pass reaches it if and only if its mark is set by then:
// it came to the level before the pass (noted for it) or during it (marked at once). The
// progress shows what a step for every lateral shows, as it moves only when the percentage does.
void LateralNaming::PassOverDue(int level) {
  passLevel_ = level;
  std::fill(due_.begin(), due_.end(), 0);
  for (const std::int32_t b : dueAtLevel_[static_cast<std::size_t>(level)]) NoteDue(b, level);
  std::vector<std::int32_t>().swap(dueAtLevel_[static_cast<std::size_t>(level)]);
  const std::int64_t count = run_.branchCount;
  std::int64_t report = 1;  // the next lateral at which the percentage moves
  const auto showUpTo = [&](std::int64_t b) {
    for (; report <= b; report = ((100 * report / count + 1) * count + 99) / 100)
      progress_.Show(report, count);
  };
  for (std::int32_t b = NextDue(1); b != 0; b = NextDue(b + 1)) {
    showUpTo(b);
    const std::int32_t last = run_.LateralRow(b).last;
    if (LastLevel(b) == level && run_.LateralRow(run_.LateralOf(last)).flag == 1) {
      WalkLateral(b, level);
    }
  }
  showUpTo(count);
}

std::int32_t LateralNaming::NextDue(std::int32_t b) const {
  if (b > run_.branchCount) return 0;
  std::size_t word = static_cast<std::size_t>(b) / 64;
  std::uint64_t bits = due_[word] & (~std::uint64_t{0} << (b % 64));
  while (bits == 0) {
    if (++word == due_.size()) return 0;
    bits = due_[word];
  }
  const auto found = static_cast<std::int32_t>(word * 64 + std::countr_zero(bits));
  return found <= run_.branchCount ? found : 0;
}

void LateralNaming::NameMainLateral(std::int32_t b) {
  const std::int32_t last = run_.LateralRow(b).last;
  const std::int32_t head = run_.LateralRow(b).head;
  if (run_.At(last, LateralRun::kOrigin) == 0) {
    ++mainCounter_;
    const std::string name = pads_.Numbered(mainCounter_);
    run_.Name(last) = name;
    run_.Name(head) = name;
    if (blockNames_.count(name) != 0) {
      run_.context.feedback.LogText("Lateral name " + name +
                                    " is used twice: edit a lateral block");
    }
    InsertLateralBlock(run_.LineAt(last), name);
  }
  run_.At(last, LateralRun::kOrigin) = kNamedFromBlock;
  SetLevel(last, 1);
  SetLevel(head, 1);
  run_.LateralRow(run_.LateralOf(last)).flag = 1;
}

void LateralNaming::InsertLateralBlock(const cad::Line& outfallLine, const std::string& name) {
  if (run_.document.Blocks().Find(kLateralBlock) == nullptr) DefineLateralBlock(run_.document);
  const cad::Point3 s = outfallLine.StartPoint();
  const cad::Point3 e = outfallLine.EndPoint();
  const cad::Point3 middle{(s.x + e.x) / 2, (s.y + e.y) / 2, 0.0};
  cad::Block& space = run_.document.ModelSpace();
  cad::Insert& block = space.InsertBlock(middle, kLateralBlock, 1, 1, 1, outfallLine.Angle());
  block.SetLayer(kLateralLayer);
  for (cad::Attribute* attribute : acad::AttributesTagged(block, kLateralTag))
    attribute->SetTextString(name);
}

void LateralNaming::WalkLateral(std::int32_t b, int level) {
  const std::int32_t last = run_.LateralRow(b).last;
  const bool upToDown = run_.context.panel.upToDown == -1;
  const std::string parent = run_.Name(last);
  int tributaries = 0;
  LateralRun::Walk walk(run_);
  for (std::int32_t m = upToDown ? run_.LateralRow(b).head : last; m != 0;) {
    walk.Step(m);
    run_.Name(m) = parent;
    if (Recolouring()) run_.SetColour(m, level);
    SetLevel(m, level);
    run_.At(m, LateralRun::kOrigin) = kNamedByWalk;
    NameSideInlet(run_.At(m, LateralRun::kUp1), level + 1, tributaries, parent);
    NameSideInlet(run_.At(m, LateralRun::kUp2), level + 2, tributaries, parent);
    if (upToDown) {
      const std::int32_t down = run_.Down(m);
      m = (down == 0 || run_.MainUp(down) != m) ? 0 : down;
    } else {
      m = run_.MainUp(m);
    }
  }
}

void LateralNaming::NameSideInlet(std::int32_t line, int level, int& tributaries,
                                  const std::string& parent) {
  if (line <= 0 || run_.At(line, LateralRun::kOrigin) != 0) return;
  SetLevel(line, level);
  if (Recolouring()) run_.SetColour(line, level);
  run_.At(line, LateralRun::kOrigin) = kNamedFromJoined;
  ++tributaries;
  run_.Name(line) = parent + pads_.Numbered(tributaries);
  run_.LateralRow(run_.LateralOf(line)).flag = 1;
}

// A line of a lateral is named on the line made in its place (see LateralOrder::Recreated); the
// others here. Whether a line's records hold the items that name it is checked at once, so that
// a line without them stops the command where it always did, with the lines before it named.
void LateralNaming::WriteRecords() {
  MarkRemadeLines();
  if (run_.option.latname == LatnameOption::ByOutfall || run_.option.latname == LatnameOption::Flat)
    run_.recordNames = run_.names;
  // The two lists keep their memory from line to line.
  cad::XData maa, sewer;
  for (std::int32_t k = 1; k <= run_.n; ++k) {
    cad::Line& line = run_.LineAt(k);
    if (run_.remade[static_cast<std::size_t>(k)] != 0 && HoldsNamedItems(line)) continue;
    try {
      run_.WriteNamedRecords(line, k, run_.Name(k), maa, sewer);
    } catch (...) {
      // The lines before this one are left named, as the command ends here.
      for (std::int32_t j = 1; j < k; ++j)
        if (run_.remade[static_cast<std::size_t>(j)] != 0)
          run_.WriteNamedRecords(run_.LineAt(j), j, run_.Name(j), maa, sewer);
      throw;
    }
  }
}

// The lines made again are those the walks of the laterals reach, down from a head or up from
// the last line along the main lines above it: the very lines the laterals were numbered along.
// Those lines carry their lateral's number; a pass over the table finds them, where the walks
// jump across it.
void LateralNaming::MarkRemadeLines() {
  run_.remade.assign(static_cast<std::size_t>(run_.n) + 1, 0);
  for (std::int32_t k = 1; k <= run_.n; ++k)
    run_.remade[static_cast<std::size_t>(k)] = run_.LateralOf(k) != 0 ? 1 : 0;
}

bool LateralNaming::HoldsNamedItems(const cad::Line& line) {
  const cad::PackedXData* records = line.PackedXDataRecords();
  return cad::PackedXData::ItemCount(records, acad::names::kMaa) > LateralRun::kOrigin &&
         cad::PackedXData::ItemCount(records, acad::names::kSewer) > kSewerNameItem;
}

}  // namespace

LateralNamePads PadsForOption(LatnameOption option) {
  if (option == LatnameOption::Separated) return {"-0", "-"};
  return {"0", ""};
}

std::string LateralNamePads::Numbered(std::int32_t number) const {
  return (number < 10 ? shortPad : longPad) + support::NumberText(number);
}

void LateralRun::WriteNamedRecords(cad::Line& line, std::int32_t k, const std::string& sewerName,
                                   cad::XData& maa, cad::XData& sewer) const {
  cad::PackedXData::CopyRecord(line.PackedXDataRecords(), acad::names::kMaa, maa);
  acad::RequireItems(maa, kOrigin, "MAA");
  for (std::size_t item = kOwn; item <= kLevel; ++item)
    maa.values[item] = cad::Value(static_cast<double>(Get(k, static_cast<Column>(item))));
  maa.values[kMaaNameItem] = cad::Value(RecordName(k));
  maa.values[kOrigin] = cad::Value(static_cast<double>(Get(k, kOrigin)));
  line.SetXData(std::move(maa));
  cad::PackedXData::CopyRecord(line.PackedXDataRecords(), acad::names::kSewer, sewer);
  acad::RequireItems(sewer, kSewerNameItem, "SEWER");
  sewer.values[kSewerNameItem] = cad::Value(sewerName);
  line.SetXData(std::move(sewer));
}

void DefineLateralBlock(cad::Document& document) {
  cad::Block& block = document.Blocks().Add({0, 0, 0}, kLateralBlock);
  block.AddAttribute(1, cad::AttributeMode::kNormal, "Latname", {0, 0, 0}, "LatralName", "0");
  block.AddCircle({0, 0, 0}, 2.5);
  block.AddCircle({0, 0, 0}, 2.25);
}

Outcome BuildLateralNames(LateralRun& run) {
  LateralNaming naming(run);
  naming.ReadLateralBlocks();
  naming.NameByLevels();
  naming.WriteRecords();
  return Outcome::Done;
}

}  // namespace duvra::netedit
