// Reads ASCII DXF (R12 to AC1032) into a new drawing. The file is checked pair by pair as it is
// read; the first fault stops the read with an error naming its line, and the half-built document
// is thrown away, so a bad file never replaces the caller's drawing.

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "cad/dxf/angles.h"
#include "cad/dxf/disk_file.h"
#include "cad/dxf/dxf_file.h"
#include "cad/dxf/entity_layouts.h"
#include "cad/dxf/file_format.h"
#include "cad/dxf/group_codes.h"
#include "cad/dxf/text_codec.h"
#include "cad/dxf/tokenizer.h"
#include "cad/error.h"
#include "cad/input_checks.h"
#include "cad/names.h"
#include "support/disk_file.h"
#include "support/numbers.h"

namespace duvra::dxf {

namespace {

using cad::HandleId;
using cad::Point3;

constexpr std::size_t kMaxDictionaryDepth = 100;

// One record: the "0 TYPE" pair and the pairs up to the next code 0.
struct Record {
  std::string_view type;
  std::size_t line = 0;
  std::vector<GroupPair> pairs;
  bool beyondRange = false;  // a real above the database's range is among the pairs
};

std::string Quoted(std::string_view text) { return QuoteForMessage(text); }

// `name` is a plain upper-case word; `type` is mostly read trimmed, so that a length that differs
// settles most tests at once.
bool TypeIs(std::string_view type, std::string_view name) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (type.size() != name.size() && !type.empty() && !blank(type.front()) && !blank(type.back()))
    return false;
  return type == name || cad::NamesEqual(type, name);
}

// The record a layout's rows read.
template <class Rows>
struct RecordOfRows;
template <class Data, std::size_t kCount>
struct RecordOfRows<std::array<Field<Data>, kCount>> {
  using Type = Data;
};

// Everything an entity record holds besides its own geometry.
struct Common {
  HandleId handle = 0;
  HandleId owner = 0;
  bool ownerSeen = false;
  bool paper = false;
  std::string layer = "0";
  int color = cad::kColorByLayer;
  cad::EntityFileProps props;
  cad::GroupCodes leading;   // 102 groups
  cad::GroupCodes trailing;  // entity-level groups no member models
  std::vector<cad::XData> xdata;
  std::size_t xdataLine = 0;
  unsigned mended = 0;  // the properties read as their defaults (kLineweightMended...)
};

// Properties of an entity outside the values the format defines, read as their defaults.
enum : unsigned {
  kLineweightMended = 1,
  kExtrusionMended = 2,
  kLinetypeMended = 4,
  kTransparencyMended = 8,
};

// Handles claimed by the file's records: one bit per handle up to a bound that grows with the
// handles met, a set for those far beyond (a stray large handle never costs a long list).
class ClaimedHandles {
 public:
  void Reserve(HandleId highest) {
    if (highest < kReserveLimit) Grow(highest);
  }
  // False when `handle` was claimed before.
  bool Insert(HandleId handle) {
    highest_ = std::max(highest_, handle);
    const HandleId covered = bits_.size() * 64;
    if (handle >= covered && handle < 2 * covered + 65536) Grow(handle);
    if (handle < bits_.size() * 64) {
      std::uint64_t& word = bits_[handle / 64];
      const std::uint64_t bit = std::uint64_t{1} << (handle % 64);
      if ((word & bit) != 0) return false;
      word |= bit;
      return true;
    }
    return far_.insert(handle).second;
  }
  // The highest handle claimed; 0 when none was.
  HandleId Highest() const { return highest_; }
  bool Contains(HandleId handle) const {
    if (handle < bits_.size() * 64) return (bits_[handle / 64] >> (handle % 64) & 1) != 0;
    return far_.contains(handle);
  }

 private:
  static constexpr HandleId kReserveLimit = HandleId{1} << 26;

  void Grow(HandleId handle) {
    bits_.resize(std::max<std::size_t>(2 * bits_.size(), handle / 64 + 1), 0);
    const HandleId covered = bits_.size() * 64;
    for (auto it = far_.begin(); it != far_.end();) {
      if (*it < covered) {
        bits_[*it / 64] |= std::uint64_t{1} << (*it % 64);
        it = far_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::vector<std::uint64_t> bits_;
  std::unordered_set<HandleId> far_;
  HandleId highest_ = 0;
};

// Tells a read's progress, the share of the file's bytes read, never less than told before (a file
// read a second time keeps the share reached), and stops the read when the callback says so.
class ProgressTeller {
 public:
  explicit ProgressTeller(ReadProgress progress) : progress_(std::move(progress)) {}

  bool Active() const { return static_cast<bool>(progress_); }
  void Tell(std::size_t bytesRead, std::size_t size) {
    Tell(size == 0 ? 1.0 : static_cast<double>(bytesRead) / static_cast<double>(size));
  }
  void Tell(double share) {
    if (!progress_) return;
    told_ = std::max(told_, std::min(share, 1.0));
    if (!progress_(told_)) throw ReadStopped("the read was stopped");
  }

 private:
  ReadProgress progress_;
  double told_ = 0;
};

class Reader {
 public:
  // New handles made while loading (for records the file leaves without one) start above the
  // highest handle of the file (code 5 or 105, up to the first "EOF"), so that they never meet a
  // handle a later record claims. With kGuessSeed that highest handle is taken to be the highest
  // met before the first record that may make a new handle, which the header's handle seed makes
  // true of a sound file; a later handle above it ends the read with SeedGuessMissed, after which
  // the file must be read again with kScanFirst. kScanFirst finds it in a first pass over the file.
  enum class Seed { kGuessSeed, kScanFirst };
  struct SeedGuessMissed {};

  Reader(std::string_view text, const std::string& name, ProgressTeller& progress, Seed seed)
      : text_(text), name_(name), tokens_(text), progress_(progress),
        document_(std::make_unique<cad::Document>(name)), guessing_(seed == Seed::kGuessSeed) {
    if (progress_.Active())
      tokens_.OnProgress([this](const char*) { progress_.Tell(tokens_.Offset(), text_.size()); });
    if (text_.size() >= kSplitAheadFrom) tokens_.ReadAhead();
  }

  // True once the read may have made a handle: a failure before that would be the same whatever
  // the seed.
  bool SeedCommitted() const { return seedCommitted_; }

  ReadResult Read() {
    PrepareDocument();
    cad::Layer* const activeLayerBefore = &document_->ActiveLayer();
    seedBefore_ = document_->HandleSeed();
    if (!guessing_) {
      std::size_t handleCount = 0;
      highestHandle_ = HighestHandleIn(text_, progress_, handleCount);
      CommitSeed();
    }
    document_->BeginBulkLoad();
    Record record;
    try {
      while (true) {
        ReadRecord(record, "\"SECTION\" or \"EOF\"");
        if (TypeIs(record.type, "EOF")) break;
        if (!TypeIs(record.type, "SECTION"))
          throw Error(record.line, "\"SECTION\" or \"EOF\"", Quoted(record.type));
        ReadSection(record);
      }
    } catch (const cad::Error& e) {
      // A database check not tied to one record: name the line reached.
      throw Error(tokens_.EndLine() - 1, "valid drawing data", e.Description());
    }
    CommitSeed();
    document_->SetActiveLayer(*activeLayerBefore);  // see ApplyCommon
    BreakBlockCycles();
    document_->EndBulkLoad();
    try {
      Finish();
    } catch (const cad::Error& e) {
      throw Error(tokens_.EndLine() - 1, "a header naming a valid layer and text style",
                  e.Description());
    }
    ReadResult result;
    result.document = std::move(document_);
    for (const auto& [text, count] : warnings_)
      result.warnings.push_back(count > 1 ? text + " (" + std::to_string(count) + " times)" : text);
    result.repairs = RepairSummary();
    return result;
  }

 private:
  std::string RepairSummary() const {
    if (repairs_.empty()) return {};
    std::string summary = name_ + " was read with repairs:";
    const char* separator = " ";
    for (const auto& [text, count] : repairs_) {
      summary += separator + text + (count > 1 ? " (" + std::to_string(count) + ")" : "");
      separator = "; ";
    }
    return summary;
  }

  // Blocks that insert each other (A in B, B in A) would be drawn, measured and exploded without
  // end: each insertion that closes such a cycle is dropped, and the log says which. A walk of
  // the definitions on a stack of our own, as nesting may be tens of thousands deep.
  void BreakBlockCycles() {
    const std::vector<cad::Block*> blocks = document_->Blocks().All();
    std::unordered_map<const cad::Block*, std::size_t> indexOf;
    std::vector<std::vector<cad::Insert*>> inserts(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      indexOf.emplace(blocks[i], i);
      if (blocks[i]->IsLayout()) continue;
      blocks[i]->ForEach([&](cad::Entity& e) {
        if (e.Type() == cad::EntityType::Insert)
          inserts[i].push_back(&static_cast<cad::Insert&>(e));
      });
    }
    enum class Visit : unsigned char { NotYet, OnPath, Done };
    std::vector<Visit> visit(blocks.size(), Visit::NotYet);
    struct Frame {
      std::size_t block;
      std::size_t next;  // the next of its inserts to follow
    };
    std::vector<Frame> path;
    for (std::size_t root = 0; root < blocks.size(); ++root) {
      if (visit[root] != Visit::NotYet || inserts[root].empty()) continue;
      visit[root] = Visit::OnPath;
      path.push_back({root, 0});
      while (!path.empty()) {
        Frame& top = path.back();
        if (top.next == inserts[top.block].size()) {
          visit[top.block] = Visit::Done;
          path.pop_back();
          continue;
        }
        cad::Insert& insert = *inserts[top.block][top.next++];
        const auto found = indexOf.find(&insert.BlockDefinition());
        if (found == indexOf.end()) continue;
        const std::size_t target = found->second;
        if (visit[target] == Visit::OnPath) {
          Repaired("the insertion of block \"" + insert.BlockDefinition().Name() +
                   "\" into block \"" + blocks[top.block]->Name() +
                   "\", which made the blocks insert each other, dropped");
          insert.Erase();
        } else if (visit[target] == Visit::NotYet) {
          visit[target] = Visit::OnPath;
          path.push_back({target, 0});
        }
      }
    }
  }

  // Sets the seed of new handles above the highest handle of the file (or, when guessing, the
  // highest met so far); before this no handle is made.
  void CommitSeed() {
    if (seedCommitted_) return;
    seedCommitted_ = true;
    if (document_->HandleSeed() != seedBefore_) throw SeedGuessMissed{};
    document_->SetHandleSeed(highestHandle_ + 1);
    claimed_.Reserve(highestHandle_);
  }

  // A handle (code 5 or 105) of the file: when guessing, one above the seed committed means the
  // guess was wrong.
  void NoteHandle(const GroupPair& pair) {
    HandleId handle = 0;
    if (eofSeen_ || !ReadHandleValue(pair, handle) || handle <= highestHandle_) return;
    if (seedCommitted_) {
      if (guessing_) throw SeedGuessMissed{};
      return;
    }
    highestHandle_ = handle;
  }

  // A quick pass over the whole file; faults are left to the real read to report.
  // `count` receives the number of handles seen.
  static HandleId HighestHandleIn(std::string_view text, ProgressTeller& progress,
                                  std::size_t& count) {
    Tokenizer tokens(text);
    if (progress.Active())
      tokens.OnProgress([&progress, &tokens, size = text.size()](const char*) {
        progress.Tell(tokens.Offset(), size);
      });
    HandleId highest = 0;
    try {
      while (const GroupPair* pair = tokens.Peek()) {
        if (pair->code == 0 && TypeIs(TrimBlanks(pair->value), "EOF")) break;
        HandleId handle = 0;
        if ((pair->code == 5 || pair->code == 105) && ParseHandle(pair->value, handle)) {
          highest = std::max(highest, handle);
          ++count;
        }
        tokens.Drop();
      }
    } catch (const ReadStopped&) {
      throw;
    } catch (const Error&) {
    }
    return highest;
  }

  // ---- Records --------------------------------------------------------------------------------

  void ReadRecord(Record& record, std::string_view expected) {
    const GroupPair head = tokens_.Take(expected);
    if (head.code != 0)
      throw Error(head.line, "group code 0 starting " + std::string(expected),
                  "group code " + std::to_string(head.code));
    record.type = TrimBlanks(head.value);
    record.line = head.line;
    record.pairs.clear();
    record.beyondRange = false;
    // Whatever follows the end of the file (a DOS end-of-file mark, padding) is not read.
    if (TypeIs(record.type, "EOF")) {
      eofSeen_ = true;
      if (!tokens_.OnlyBlankLinesLeft()) Repaired("text after EOF ignored");
      return;
    }
    while (true) {
      const std::size_t from = record.pairs.size();
      const bool more = tokens_.TakePairsUnlessCode0(record.pairs);
      CheckPairs(record, from);
      if (!more) break;
    }
  }

  // Checks the pairs of `record` from `from` on, in the order read; pointers holding no handle
  // are dropped.
  void CheckPairs(Record& record, std::size_t from) {
    std::size_t kept = from;
    for (std::size_t i = from; i < record.pairs.size(); ++i) {
      GroupPair& pair = record.pairs[i];
      if (!CheckPair(record, pair)) continue;
      if (kept != i) record.pairs[kept] = pair;
      ++kept;
    }
    record.pairs.resize(kept);
  }

  // False when the pair is to be dropped.
  bool CheckPair(Record& record, GroupPair& pair) {
    const int code = pair.code;
    if (pair.plain) {
      if (code == 5 || code == 105) NoteHandle(pair);
      return true;
    }
    const ValueKind kind = KindOfCode(code);
    if (kind == ValueKind::Real) {
      const double value = KeepRealValue(pair);
      if (!std::isfinite(value))
        throw Error(pair.ValueLine(),
                    "a finite real number for group code " + std::to_string(pair.code),
                    Quoted(pair.value));
      if (std::fabs(value) > cad::kMaxMagnitude) record.beyondRange = true;
      return true;
    }
    if ((kind == ValueKind::Handle && code != 5 && code != 105) ||
        (code == 5 && TrimBlanks(pair.value).empty())) {
      // Some writers put a name, or nothing, where a handle belongs: the record points nowhere.
      HandleId handle = 0;
      if (!ReadHandleValue(pair, handle)) {
        Repaired("pointers holding no handle dropped");
        return false;
      }
    }
    if (code == 5 || code == 105) NoteHandle(pair);
    if (kind != ValueKind::Text) CheckValueForm(pair);
    return true;
  }

  // Records that open or close sections, tables and blocks never stand for entities or table
  // records: finding one there means an end marker is missing.
  void RefuseStructure(std::string_view type, std::string_view expected) {
    for (std::string_view marker :
         {"SECTION", "ENDSEC", "TABLE", "ENDTAB", "BLOCK", "ENDBLK", "EOF"}) {
      if (TypeIs(type, marker)) {
        const GroupPair* next = tokens_.Peek();
        throw Error(next ? next->line : tokens_.EndLine(), std::string(expected), Quoted(type));
      }
    }
  }

  void RefuseStructure(const Record& record, const std::string& expected) {
    for (std::string_view marker : {"SECTION", "ENDSEC", "TABLE", "BLOCK", "ENDBLK", "EOF"})
      if (TypeIs(record.type, marker)) throw Error(record.line, expected, Quoted(record.type));
  }

  std::string_view PeekType() {
    const GroupPair* next = tokens_.Peek();
    return next ? TrimBlanks(next->value) : std::string_view();
  }

  std::string TextOf(const GroupPair& pair) const { return decoder_.Decode(pair.value); }

  // The value as kept in raw groups: text decoded, numbers trimmed.
  cad::GroupCode Kept(const GroupPair& pair) const {
    if (KindOfCode(pair.code) == ValueKind::Text) return {pair.code, TextOf(pair)};
    return {pair.code, std::string(TrimBlanks(pair.value))};
  }

  void Warn(const std::string& text) { ++warnings_[text]; }
  // A fault whose meaning is clear, mended as the file is read; reported in one summary line.
  void Repaired(const std::string& what) { ++repairs_[what]; }

  // Runs a step that uses the database; its errors become errors naming the record's line.
  template <class F>
  void AtRecord(const Record& record, F&& step) {
    try {
      step();
    } catch (const Error&) {
      throw;
    } catch (const cad::Error& e) {
      throw Error(record.line, "a valid " + std::string(record.type) + " record", e.Description());
    }
  }

  // ---- Handles --------------------------------------------------------------------------------

  // Gives `object` (or, when null, a record that is not an object here) the file's handle. An
  // object of the new document that happens to hold that number moves to a new one.
  void Claim(HandleId handle, cad::DbObject* object, std::size_t line) {
    if (handle == 0) return;
    if (!claimed_.Insert(handle))
      throw Error(line, "a handle not used before in the file", FormatHandle(handle));
    cad::DbObject* holder = document_->ObjectFromHandle(handle);
    if (holder && holder != object) document_->AssignHandle(*holder, document_->NewHandle());
    if (object)
      document_->AssignHandle(*object, handle);
    else
      document_->ReserveHandle(handle);
  }

  // Claim for a table record. A record with the name of an earlier one of its table takes the
  // object the earlier one made, with its own handle: pointers to the earlier record's handle
  // follow to it (FollowDroppedRecords).
  void ClaimRecord(HandleId handle, cad::DbObject& object, std::size_t line) {
    const HandleId before = object.Handle();
    Claim(handle, &object, line);
    if (handle == 0 || before == 0 || before == handle || !claimed_.Contains(before)) return;
    for (auto& [dropped, kept] : droppedRecords_)
      if (kept == before) kept = handle;
    droppedRecords_[before] = handle;
  }

  // Points the pointers to a record dropped for a repeated name at the record that kept the name,
  // in the groups kept as read: of objects (extension records' data aside), of records of other
  // tables, of unknown entities, and those the drawing's objects keep besides their own.
  void FollowDroppedRecords() {
    if (droppedRecords_.empty()) return;
    auto& doc = *document_;
    const auto follow = [&](cad::GroupCodes& codes) {
      bool followed = false;
      for (cad::GroupCode& group : codes) {
        HandleId handle = 0;
        if (KindOfCode(group.code) != ValueKind::Handle || group.code == 5 || group.code == 105 ||
            !ParseHandle(group.value, handle))
          continue;
        if (const auto kept = droppedRecords_.find(handle); kept != droppedRecords_.end()) {
          group.value = FormatHandle(kept->second);
          followed = true;
        }
      }
      if (followed)
        Repaired(
            "pointers to a table record dropped for a repeated name followed to "
            "the record that kept the name");
      return followed;
    };
    const auto followExtras = [&](cad::DbObject& object) {
      if (std::as_const(object).ExtraCodes().empty()) return;
      cad::GroupCodes codes = std::as_const(object).ExtraCodes();
      if (follow(codes)) object.SetExtraCodes(std::move(codes));
    };
    const auto followTable = [&](auto& table) {
      for (auto& record : table) followExtras(record);
    };
    followTable(doc.Layers());
    followTable(doc.TextStyles());
    followTable(doc.Linetypes());
    followTable(doc.RegisteredApplications());
    for (cad::Document::FileTableRecord& record : doc.FileTableRecords()) follow(record.codes);
    const auto followObject = [&](cad::DbObject& object) {
      followExtras(object);
      if (object.Kind() != cad::ObjectKind::OpaqueObject) return;
      auto& opaque = static_cast<cad::OpaqueObject&>(object);
      cad::GroupCodes codes = opaque.Codes();
      if (follow(codes)) opaque.SetCodes(std::move(codes));
    };
    for (const auto& object : doc.LooseObjects()) followObject(*object);
    // The dictionaries are nested no deeper than the reader allows.
    const auto followDictionary = [&](const cad::Dictionary& dictionary, const auto& self) -> void {
      for (std::size_t i = 0; i < dictionary.Count(); ++i) {
        cad::DbObject& object = dictionary.ObjectAt(i);
        followObject(object);
        if (object.Kind() == cad::ObjectKind::Dictionary)
          self(static_cast<const cad::Dictionary&>(object), self);
      }
    };
    followExtras(doc.Dictionaries());
    followDictionary(doc.Dictionaries(), followDictionary);
    for (cad::Block* block : doc.Blocks().All()) {
      followExtras(*block);
      block->ForEach([&](cad::Entity& entity) {
        followExtras(entity);
        if (entity.Type() != cad::EntityType::Opaque) return;
        auto& opaque = static_cast<cad::OpaqueEntity&>(entity);
        cad::GroupCodes codes = opaque.Codes();
        if (follow(codes)) opaque.SetCodes(std::move(codes));
      });
    }
  }

  // ---- Sections -------------------------------------------------------------------------------

  void PrepareDocument() {
    // Records that the file itself will name get their handles from it; those it does not name
    // get new ones when written.
    for (cad::Block* block : {&document_->ModelSpace(), &document_->PaperSpace()}) {
      block->SetBeginHandle(0);
      block->SetEndHandle(0);
      block->SetLayoutHandle(0);
    }
    document_->Layers().SetTableHandle(0);
    document_->TextStyles().SetTableHandle(0);
    document_->Linetypes().SetTableHandle(0);
    document_->RegisteredApplications().SetTableHandle(0);
    document_->Blocks().SetTableHandle(0);
  }

  void ReadSection(const Record& section) {
    if (section.pairs.empty() || section.pairs.front().code != 2)
      throw Error(section.line + 2, "group code 2 with the section name",
                  section.pairs.empty()
                      ? "the next record"
                      : "group code " + std::to_string(section.pairs.front().code));
    const std::string_view name = TrimBlanks(section.pairs.front().value);
    if (TypeIs(name, "HEADER")) {
      ReadHeader(section.pairs, 1);
      Record end;
      ReadRecord(end, "\"ENDSEC\"");
      if (!TypeIs(end.type, "ENDSEC"))
        throw Error(end.line, "\"ENDSEC\" after the header", Quoted(end.type));
      if (!end.pairs.empty() && end.pairs.front().code == 9) {
        // Some writers end the header early and go on with more variables, then end it again.
        Repaired("header variables after the end of the header read");
        ReadHeader(end.pairs, 0);
        ReadRecord(end, "\"ENDSEC\"");
        if (!TypeIs(end.type, "ENDSEC"))
          throw Error(end.line, "\"ENDSEC\" after the header", Quoted(end.type));
      }
    } else if (TypeIs(name, "TABLES")) {
      CommitSeed();
      ReadTables();
    } else if (TypeIs(name, "BLOCKS")) {
      CommitSeed();
      ReadBlocks();
    } else if (TypeIs(name, "ENTITIES")) {
      CommitSeed();
      ReadEntities();
    } else if (TypeIs(name, "OBJECTS")) {
      CommitSeed();
      ReadObjects();
    } else {
      SkipSection();  // CLASSES, THUMBNAILIMAGE, ACDSDATA...
    }
  }

  void SkipSection() {
    Record record;
    do ReadRecord(record, "\"ENDSEC\"");
    while (!TypeIs(record.type, "ENDSEC"));
  }

  // ---- Header ---------------------------------------------------------------------------------

  // Header variables from pairs[from] on.
  void ReadHeader(const std::vector<GroupPair>& pairs, std::size_t from) {
    struct Variable {
      std::string_view name;
      std::vector<GroupPair> pairs;
    };
    std::vector<Variable> variables;
    for (std::size_t i = from; i < pairs.size(); ++i) {
      const GroupPair& pair = pairs[i];
      if (pair.code == 9)
        variables.push_back({TrimBlanks(pair.value), {}});
      else if (variables.empty())
        throw Error(pair.line, "group code 9 with a header variable name",
                    "group code " + std::to_string(pair.code));
      else
        variables.back().pairs.push_back(pair);
    }
    for (const Variable& variable : variables) {
      if (variable.pairs.empty()) continue;
      if (variable.name == "$ACADVER") version_ = std::string(TrimBlanks(variable.pairs[0].value));
      if (variable.name == "$DWGCODEPAGE")
        codePage_ = std::string(TrimBlanks(variable.pairs[0].value));
    }
    decoder_ = TextDecoder(version_, codePage_);
    for (const Variable& variable : variables) HeaderVariable(variable.name, variable.pairs);
  }

  Point3 PointFrom(const std::vector<GroupPair>& pairs, int xCode) {
    Point3 p;
    for (const GroupPair& pair : pairs) {
      if (pair.code == xCode)
        p.x = RealValue(pair);
      else if (pair.code == xCode + 10)
        p.y = RealValue(pair);
      else if (pair.code == xCode + 20)
        p.z = RealValue(pair);
    }
    return p;
  }

  void HeaderVariable(std::string_view name, const std::vector<GroupPair>& pairs) {
    if (name == "$ACADVER" || name == "$DWGCODEPAGE" || name == "$EXTMIN" || name == "$EXTMAX")
      return;
    const GroupPair* first = pairs.empty() ? nullptr : &pairs.front();
    if (name == "$HANDSEED") {
      if (first) handSeed_ = HandleValue(*first);
    } else if (name == "$CLAYER") {
      if (first) activeLayer_ = TextOf(*first);
    } else if (name == "$TEXTSTYLE") {
      if (first) activeStyle_ = TextOf(*first);
    } else if (name == "$TILEMODE") {
      if (first) tileMode_ = IntegerValue(*first);
    } else if (name == "$LIMMIN") {
      limitsMin_ = PointFrom(pairs, 10);
    } else if (name == "$LIMMAX") {
      limitsMax_ = PointFrom(pairs, 10);
    } else {
      cad::HeaderVariable variable{std::string(name), {}};
      for (const GroupPair& pair : pairs) variable.codes.push_back(Kept(pair));
      document_->ExtraHeader().push_back(std::move(variable));
    }
  }

  bool IsModernSource() const { return version_.size() == 6 && version_ >= "AC1012"; }

  // ---- Tables ---------------------------------------------------------------------------------

  void ReadTables() {
    Record record;
    while (true) {
      ReadRecord(record, "\"TABLE\" or \"ENDSEC\"");
      if (TypeIs(record.type, "ENDSEC")) return;
      if (!TypeIs(record.type, "TABLE"))
        throw Error(record.line, "\"TABLE\" or \"ENDSEC\"", Quoted(record.type));
      ReadTable(record);
    }
  }

  static HandleId HandleIn(const Record& record, int code = 5) {
    for (const GroupPair& pair : record.pairs)
      if (pair.code == code) return HandleValue(pair);
    return 0;
  }

  // A group code repeated in a record gives the value of its last group, as in the layouts' reads
  // (ReadFields): one rule for every record. The exceptions are the record's own handle and owner,
  // the first groups 5 and 330 where the format puts them: later groups 330 point at other
  // records (a layout's block record).
  static const GroupPair* Find(const Record& record, int code) {
    for (auto pair = record.pairs.rbegin(); pair != record.pairs.rend(); ++pair)
      if (pair->code == code) return &*pair;
    return nullptr;
  }

  void ReadTable(const Record& head) {
    const GroupPair* namePair = Find(head, 2);
    const std::string name = namePair ? cad::NameKey(TrimBlanks(namePair->value)) : std::string();
    const HandleId handle = HandleIn(head);
    AtRecord(head, [&] { TableHandle(name, handle, head.line); });
    Record record;
    while (true) {
      ReadRecord(record, "a table record or \"ENDTAB\"");
      if (TypeIs(record.type, "ENDTAB")) return;
      RefuseStructure(record, "a table record or \"ENDTAB\"");
      AtRecord(record, [&] { TableRecord(record); });
    }
  }

  void TableHandle(const std::string& table, HandleId handle, std::size_t line) {
    Claim(handle, nullptr, line);
    auto& doc = *document_;
    if (table == cad::NameKey("LAYER"))
      doc.Layers().SetTableHandle(handle);
    else if (table == cad::NameKey("STYLE"))
      doc.TextStyles().SetTableHandle(handle);
    else if (table == cad::NameKey("LTYPE"))
      doc.Linetypes().SetTableHandle(handle);
    else if (table == cad::NameKey("APPID"))
      doc.RegisteredApplications().SetTableHandle(handle);
    else if (table == cad::NameKey("BLOCK_RECORD"))
      doc.Blocks().SetTableHandle(handle);
    else if (table == cad::NameKey("VPORT"))
      doc.FileHandle(file_handle::kVportTable) = handle;
    else if (table == cad::NameKey("VIEW"))
      doc.FileHandle(file_handle::kViewTable) = handle;
    else if (table == cad::NameKey("UCS"))
      doc.FileHandle(file_handle::kUcsTable) = handle;
    else if (table == cad::NameKey("DIMSTYLE"))
      doc.FileHandle(file_handle::kDimStyleTable) = handle;
  }

  // Leading 102 groups of a table record or object, and the position after them.
  cad::GroupCodes LeadingGroups(const Record& record, std::size_t& i) {
    cad::GroupCodes groups;
    while (i < record.pairs.size() && (record.pairs[i].code == 5 || record.pairs[i].code == 105))
      ++i;
    while (i < record.pairs.size() && record.pairs[i].code == 102) {
      groups.push_back(Kept(record.pairs[i++]));
      while (i < record.pairs.size()) {
        groups.push_back(Kept(record.pairs[i]));
        if (record.pairs[i++].code == 102) break;
      }
    }
    return groups;
  }

  std::string NameIn(const Record& record) {
    const GroupPair* pair = Find(record, 2);
    if (!pair)
      throw Error(record.line,
                  "group code 2 with the name of the " + std::string(record.type) + " record",
                  "none");
    return TextOf(*pair);
  }

  void TableRecord(const Record& record) {
    const std::string type = cad::NameKey(record.type);
    if (type == cad::NameKey("LAYER"))
      LayerRecord(record);
    else if (type == cad::NameKey("LTYPE"))
      LinetypeRecord(record);
    else if (type == cad::NameKey("STYLE"))
      StyleRecord(record);
    else if (type == cad::NameKey("APPID"))
      AppIdRecord(record);
    else if (type == cad::NameKey("BLOCK_RECORD"))
      BlockRecord(record);
    else if (type == cad::NameKey("VPORT"))
      VportRecord(record);
    else if (type == cad::NameKey("DIMSTYLE"))
      DimStyleRecord(record);
    else if (type == cad::NameKey("VIEW") || type == cad::NameKey("UCS"))
      KeepTableRecord(std::string(record.type), record, 5);
    else {
      Claim(HandleIn(record), nullptr, record.line);
      Warn(std::string(record.type) + " table records are not kept");
    }
  }

  // The groups of a table record from `i` on, read by `kLayout` into `read`; those no row takes
  // go to `others` (when given), the record's handle, owner and subclasses aside. Gives whether a
  // group code was read.
  template <const auto& kLayout, class Data>
  auto TableFields(const Record& record, std::size_t i, Data& read, cad::GroupCodes* others) {
    static constexpr RowsByCode kRows = RowsByCodeOf<Data>(kLayout);
    std::uint64_t seen = 0;
    for (; i < record.pairs.size(); ++i) {
      const GroupPair& pair = record.pairs[i];
      const std::uint64_t row = ReadFields<Data>(kLayout, kRows, &pair, &pair + 1, read, decoder_);
      seen |= row;
      if (row == 0 && others != nullptr && pair.code != 5 && pair.code != 100 && pair.code != 330)
        others->push_back(Kept(pair));
    }
    return [seen](int code) { return (seen & RowBit<Data>(kLayout, code)) != 0; };
  }

  void LayerRecord(const Record& record) {
    std::size_t i = 0;
    cad::GroupCodes leading = LeadingGroups(record, i);
    cad::Layer& layer = document_->Layers().AddAsRead(NameIn(record));
    ClaimRecord(HandleIn(record), layer, record.line);
    layer.ExtraCodes() = std::move(leading);
    dxf::LayerRecord read;
    const auto has = TableFields<kLayerLayout>(record, i, read, &layer.ExtraCodes());
    if (has(70)) {
      const auto flags = static_cast<int>(read.flags);
      layer.SetFreeze((flags & 1) != 0);
      layer.SetLock((flags & 4) != 0);
      layer.SetFlags(flags & ~5);
    }
    if (has(62)) {
      layer.SetLayerOn(read.color >= 0);
      const auto aci = static_cast<int>(std::abs(read.color));
      if (aci >= 1 && aci <= 255)
        layer.SetColor(aci);
      else
        Repaired("layer colours outside 1 to 255 read as 7");
    }
    if (has(6)) layer.SetLinetype(std::move(read.linetype));
    if (has(290)) layer.SetPlottable(read.plottable != 0);
    if (has(370)) {
      if (IsSoundLineweight(read.lineweight, kLayerLineweight))
        layer.SetLineweight(static_cast<int>(read.lineweight));
      else
        Repaired("layer lineweights outside the standard widths read as the default");
    }
  }

  void LinetypeRecord(const Record& record) {
    std::size_t i = 0;
    cad::GroupCodes leading = LeadingGroups(record, i);
    cad::Linetype& linetype = document_->Linetypes().Add(NameIn(record));
    ClaimRecord(HandleIn(record), linetype, record.line);
    linetype.ExtraCodes() = std::move(leading);
    cad::GroupCodes pattern;
    dxf::LinetypeRecord read;
    const auto has = TableFields<kLinetypeLayout>(record, i, read, &pattern);
    if (has(70)) linetype.SetFlags(static_cast<int>(read.flags));
    if (has(3)) linetype.SetDescription(std::move(read.description));
    // A continuous line's "72 65, 73 0, 40 0" is what the writer puts for an empty pattern.
    const bool continuous = pattern.size() == 3 && pattern[0].code == 72 && pattern[1].code == 73 &&
                            pattern[1].value == "0" && pattern[2].code == 40 &&
                            pattern[2].value == "0.0";
    if (!continuous) linetype.SetPattern(std::move(pattern));
  }

  void StyleRecord(const Record& record) {
    std::size_t i = 0;
    cad::GroupCodes leading = LeadingGroups(record, i);
    const std::string name = NameIn(record);
    if (cad::TrimName(name).empty()) {
      // Shape files are styles without a name; the drawing has no use for them.
      Claim(HandleIn(record), nullptr, record.line);
      Warn("unnamed text styles (shape files) are not kept");
      return;
    }
    cad::TextStyle& style = document_->TextStyles().Add(name);
    ClaimRecord(HandleIn(record), style, record.line);
    style.ExtraCodes() = std::move(leading);
    dxf::StyleRecord read;
    const auto has = TableFields<kStyleLayout>(record, i, read, nullptr);
    if (has(70)) style.SetFlags(static_cast<int>(read.flags));
    if (has(40)) style.SetHeight(read.height);
    if (has(41)) style.SetWidth(read.width);
    if (has(50)) style.SetObliqueAngle(read.oblique);
    if (has(71)) style.SetTextGenerationFlag(static_cast<int>(read.generation));
    if (has(42)) style.SetLastHeight(read.lastHeight);
    if (has(3)) style.SetFontFile(read.fontFile);
    if (has(4)) style.SetBigFontFile(std::move(read.bigFontFile));
  }

  void AppIdRecord(const Record& record) {
    std::size_t i = 0;
    cad::GroupCodes leading = LeadingGroups(record, i);
    cad::RegisteredApplication& application =
        document_->RegisteredApplications().Add(NameIn(record));
    ClaimRecord(HandleIn(record), application, record.line);
    application.ExtraCodes() = std::move(leading);
    if (const GroupPair* flags = Find(record, 70))
      application.SetFlags(static_cast<int>(IntegerValue(*flags, -32768, 65535)));
  }

  cad::Block& BlockNamed(const std::string& name) {
    if (cad::NamesEqual(name, "*Model_Space") || cad::NamesEqual(name, "$MODEL_SPACE"))
      return document_->ModelSpace();
    if (cad::NamesEqual(name, "*Paper_Space") || cad::NamesEqual(name, "$PAPER_SPACE"))
      return document_->PaperSpace();
    if (cad::Block* found = document_->Blocks().Find(name)) return *found;
    return document_->Blocks().Add(Point3{}, name);
  }

  void BlockRecord(const Record& record) {
    std::size_t i = 0;
    cad::GroupCodes leading = LeadingGroups(record, i);
    cad::Block& block = BlockNamed(NameIn(record));
    ClaimRecord(HandleIn(record), block, record.line);
    block.ExtraCodes() = std::move(leading);
    if (const GroupPair* layout = Find(record, 340)) {
      const HandleId handle = HandleValue(*layout);
      if (block.IsLayout() && handle != 0 && block.LayoutHandle() == 0) {
        Claim(handle, nullptr, layout->line);
        block.SetLayoutHandle(handle);
      } else if (!block.IsLayout()) {
        block.ExtraCodes().push_back(Kept(*layout));  // the block of another paper layout
      }
    }
  }

  void VportRecord(const Record& record) {
    if (!cad::NamesEqual(NameIn(record), "*Active") || activeVportSeen_) {
      KeepTableRecord("VPORT", record, 5);  // other viewport configurations of the window
      return;
    }
    activeVportSeen_ = true;
    const HandleId handle = HandleIn(record);
    Claim(handle, nullptr, record.line);
    document_->FileHandle(file_handle::kActiveVport) = handle;
    cad::ViewState view = document_->ModelView();
    double aspect = 0;
    for (const GroupPair& pair : record.pairs) {
      if (pair.code == 12)
        view.center.x = RealValue(pair);
      else if (pair.code == 22)
        view.center.y = RealValue(pair);
      else if (pair.code == 40)
        view.height = RealValue(pair);
      else if (pair.code == 41)
        aspect = RealValue(pair);
    }
    if (view.height > 0 && aspect > 0) {
      view.width = view.height * aspect;
      // A view beyond the database's range (one whose width overflows could never be written
      // back nor zoomed): the drawing opens at its default view instead.
      if (!(view.width <= cad::kMaxMagnitude && view.height <= cad::kMaxMagnitude &&
            std::fabs(view.center.x) <= cad::kMaxMagnitude &&
            std::fabs(view.center.y) <= cad::kMaxMagnitude)) {
        Repaired("a view (VPORT) too large to show replaced by the default view");
        return;
      }
      document_->SetModelView(view);
    }
  }

  void DimStyleRecord(const Record& record) {
    const HandleId handle = HandleIn(record, 105) != 0 ? HandleIn(record, 105) : HandleIn(record);
    if (cad::NamesEqual(NameIn(record), "Standard") &&
        document_->FileHandle(file_handle::kStandardDimStyle) == 0) {
      Claim(handle, nullptr, record.line);
      document_->FileHandle(file_handle::kStandardDimStyle) = handle;
    } else {
      KeepTableRecord("DIMSTYLE", record, HandleIn(record, 105) != 0 ? 105 : 5);
    }
  }

  // A record of a table the drawing does not model, kept as read for the writer.
  void KeepTableRecord(std::string table, const Record& record, int handleCode) {
    if (!IsModernSource()) {  // R12 records lack the structure an R2000 file needs
      Claim(HandleIn(record, handleCode), nullptr, record.line);
      Warn(table + " table records of R12 files are not kept");
      return;
    }
    cad::Document::FileTableRecord kept{std::move(table), 0, {}};
    bool handleSeen = false;
    for (const GroupPair& pair : record.pairs) {
      if (pair.code == handleCode && !handleSeen) {
        handleSeen = true;
        kept.handle = HandleValue(pair);
        continue;
      }
      kept.codes.push_back(Kept(pair));
    }
    Claim(kept.handle, nullptr, record.line);
    document_->FileTableRecords().push_back(std::move(kept));
  }

  // ---- Blocks ---------------------------------------------------------------------------------

  void ReadBlocks() {
    Record record;
    while (true) {
      ReadRecord(record, "\"BLOCK\" or \"ENDSEC\"");
      if (TypeIs(record.type, "ENDSEC")) return;
      if (!TypeIs(record.type, "BLOCK"))
        throw Error(record.line, "\"BLOCK\" or \"ENDSEC\"", Quoted(record.type));
      cad::Block* block = nullptr;
      AtRecord(record, [&] { block = &BlockBegin(record); });
      while (true) {
        if (tokens_.AtEnd())
          throw Error(tokens_.EndLine(), "an entity or \"ENDBLK\"", "the end of the file");
        if (TypeIs(PeekType(), "ENDBLK")) {
          ReadRecord(record, "\"ENDBLK\"");
          const HandleId end = HandleIn(record);
          AtRecord(record, [&] {
            Claim(end, nullptr, record.line);
            block->SetEndHandle(end);
          });
          break;
        }
        RefuseStructure(PeekType(), "an entity or \"ENDBLK\"");
        ReadEntity(*block);
      }
    }
  }

  cad::Block& BlockBegin(const Record& record) {
    const GroupPair* namePair = Find(record, 2);
    if (!namePair) namePair = Find(record, 3);
    if (!namePair) throw Error(record.line, "group code 2 with the block name", "none");
    cad::Block& block = BlockNamed(TextOf(*namePair));
    const HandleId begin = HandleIn(record);
    Claim(begin, nullptr, record.line);
    block.SetBeginHandle(begin);
    // The base point is subtracted from every point of every insert: within range, as they are.
    std::size_t ownGroups = 0;
    while (ownGroups < record.pairs.size() && record.pairs[ownGroups].code < 1000) ++ownGroups;
    CheckMagnitudes(record, ownGroups);
    block.SetOrigin(PointFrom(record.pairs, 10));
    if (const GroupPair* flags = Find(record, 70))
      block.SetFlags(static_cast<int>(IntegerValue(*flags, -32768, 65535)));
    if (const GroupPair* description = Find(record, 4)) block.SetDescription(TextOf(*description));
    return block;
  }

  // ---- Entities -------------------------------------------------------------------------------

  void ReadEntities() {
    while (true) {
      if (tokens_.AtEnd())
        throw Error(tokens_.EndLine(), "an entity or \"ENDSEC\"", "the end of the file");
      // Most records are of the type of the one before, which passed these checks.
      const std::string_view type = PeekType();
      if (type != lastEntityRecordType_) {
        if (TypeIs(type, "ENDSEC")) {
          Record end;
          ReadRecord(end, "\"ENDSEC\"");
          return;
        }
        RefuseStructure(type, "an entity or \"ENDSEC\"");
        lastEntityRecordType_ = type;
      }
      ReadEntity(document_->ModelSpace(), /*entitiesSection=*/true);
    }
  }

  // Reads one entity record (with its following VERTEX/ATTRIB/SEQEND records) into `block`; in
  // the ENTITIES section the owner or the paper-space flag may send it to paper space.
  void ReadEntity(cad::Block& block, bool entitiesSection = false) {
    const SpareRecord spare(*this);  // its pair list is used again by the next entity
    Record& record = spare.record;
    ReadRecord(record, "an entity");
    Common common;
    common.xdata = std::move(spareXDataList_);
    common.xdata.clear();
    const std::size_t xdataStart = CommonGroups(record, common);
    cad::Block* target = &block;
    if (entitiesSection &&
        (common.paper || (common.owner != 0 && common.owner == document_->PaperSpace().Handle())))
      target = &document_->PaperSpace();
    CheckMagnitudes(record, xdataStart);
    AtRecord(record, [&] { BuildEntity(*target, record, common, xdataStart); });
    // The entity keeps its records packed: the lists they were read into serve the next one.
    for (cad::XData& data : common.xdata) spareXData_.push_back(std::move(data));
    common.xdata.clear();
    if (common.xdata.capacity() > spareXDataList_.capacity())
      spareXDataList_ = std::move(common.xdata);
  }

  // An empty record for extended data, with the room of one read before where there is one.
  cad::XData& NewXData(std::vector<cad::XData>& records) {
    if (spareXData_.empty()) return records.emplace_back();
    cad::XData& data = records.emplace_back(std::move(spareXData_.back()));
    spareXData_.pop_back();
    data.codes.clear();
    data.values.clear();
    return data;
  }

  // A record taken from those kept for reuse, handed back when done with (entities read while
  // another is being built, such as the vertices of a polyline, get records of their own).
  struct SpareRecord {
    explicit SpareRecord(Reader& reader)
        : reader(reader),
          held(reader.spareRecords_.empty() ? std::make_unique<Record>()
                                            : std::move(reader.spareRecords_.back())),
          record(*held) {
      if (!reader.spareRecords_.empty()) reader.spareRecords_.pop_back();
    }
    ~SpareRecord() { reader.spareRecords_.push_back(std::move(held)); }
    SpareRecord(const SpareRecord&) = delete;
    SpareRecord& operator=(const SpareRecord&) = delete;

    Reader& reader;
    std::unique_ptr<Record> held;
    Record& record;
  };

  // Coordinates and sizes beyond the database's range would overflow whatever is computed from
  // them (extents, text boxes), so a file holding one is refused.
  static void CheckMagnitudes(const Record& record, std::size_t end) {
    if (!record.beyondRange) return;
    for (std::size_t i = 0; i < end; ++i) {
      const GroupPair& pair = record.pairs[i];
      if (KindOfCode(pair.code) != ValueKind::Real) continue;
      if (std::fabs(RealValue(pair)) > cad::kMaxMagnitude)
        throw Error(pair.ValueLine(),
                    "a number from -1e20 to 1e20 for group code " + std::to_string(pair.code),
                    Quoted(pair.value));
    }
  }

  // Reads the groups every entity may have; returns the index where extended data starts.
  std::size_t CommonGroups(const Record& record, Common& common) {
    static constexpr RowsByCode kRows = RowsByCodeOf<CommonRecord>(kCommonLayout);
    CommonRecord groups;
    std::size_t xdataStart = record.pairs.size();
    for (std::size_t i = 0; i < record.pairs.size(); ++i) {
      const GroupPair& pair = record.pairs[i];
      if (pair.code >= 1000) {
        xdataStart = i;
        break;
      }
      switch (pair.code) {
        case 5:
          if (common.handle == 0) common.handle = HandleValue(pair);
          break;
        case 102:
          common.leading.push_back(Kept(pair));
          while (++i < record.pairs.size()) {
            common.leading.push_back(Kept(record.pairs[i]));
            if (record.pairs[i].code == 102) break;
          }
          break;
        case 330:
          if (!common.ownerSeen) common.owner = HandleValue(pair);
          common.ownerSeen = true;
          break;
        case 440:
          if (!SoundGroup(pair, common.mended)) break;
          [[fallthrough]];
        case 347:
        case 390:
        case 284:
        case 430:
        case 380: common.trailing.push_back(Kept(pair)); break;
        default: ReadFields<CommonRecord>(kCommonLayout, kRows, &pair, &pair + 1, groups, decoder_);
      }
    }
    common.paper = groups.paper != 0;
    common.layer = std::move(groups.layer);
    common.color = static_cast<int>(groups.color);
    common.props = FilePropsOf(groups);
    MendFileProps(common);
    ReadXData(record, xdataStart, common);
    return xdataStart;
  }

  // An entity's properties outside the values the format defines (file_format.h) read as their
  // defaults, so that a save writes them sound; ApplyCommon names each kind once in the repairs.
  void MendFileProps(Common& common) {
    cad::EntityFileProps& props = common.props;
    if (!IsSoundLineweight(props.lineweight, kEntityLineweight)) {
      props.lineweight = kEntityLineweight.fallback;
      common.mended |= kLineweightMended;
    }
    if (!IsDirection(props.extrusion)) {
      props.extrusion = {0, 0, 1};
      common.mended |= kExtrusionMended;
    }
    if (!props.linetype.empty() && !document_->Linetypes().Contains(props.linetype)) {
      props.linetype.clear();
      common.mended |= kLinetypeMended;
    }
  }

  // The same for a group of an entity kept as read (and for its transparency): false when the
  // group is to be left out, which reads as the property's default, and `mended` says so.
  bool SoundGroup(const GroupPair& pair, unsigned& mended) const {
    const auto sound = [&](bool isSound, unsigned kind) {
      if (!isSound) mended |= kind;
      return isSound;
    };
    switch (pair.code) {
      case 370:
        return sound(IsSoundLineweight(IntegerValue(pair), kEntityLineweight), kLineweightMended);
      case 6: return sound(document_->Linetypes().Contains(TextOf(pair)), kLinetypeMended);
      case 440: return sound(IsTransparency(IntegerValue(pair)), kTransparencyMended);
      default: return true;
    }
  }

  void TellMended(unsigned mended) {
    if (mended == 0) return;
    if ((mended & kLineweightMended) != 0)
      Repaired("entity lineweights outside the standard widths read as by layer");
    if ((mended & kExtrusionMended) != 0)
      Repaired("entity extrusions of no direction read as (0, 0, 1)");
    if ((mended & kLinetypeMended) != 0)
      Repaired("entity linetypes that no table defines read as by layer");
    if ((mended & kTransparencyMended) != 0)
      Repaired("entity transparencies outside the format's values read as by layer");
  }

  void ReadXData(const Record& record, std::size_t from, Common& common) {
    for (std::size_t i = from; i < record.pairs.size(); ++i) {
      const GroupPair& pair = record.pairs[i];
      if (pair.code == 1001) {
        NewXData(common.xdata);
        std::size_t items = 1;
        while (i + items < record.pairs.size() && record.pairs[i + items].code != 1001) ++items;
        common.xdata.back().codes.reserve(items);
        common.xdata.back().values.reserve(items);
        common.xdata.back().Append(1001, TextOf(pair));
        if (common.xdataLine == 0) common.xdataLine = pair.line;
        continue;
      }
      if (common.xdata.empty())
        throw Error(pair.line, "group code 1001 starting extended data",
                    "group code " + std::to_string(pair.code));
      if (pair.code < 1000)
        throw Error(pair.line, "an extended-data group code (1000 to 1071)",
                    "group code " + std::to_string(pair.code));
      cad::XData& data = common.xdata.back();
      const auto code = static_cast<std::int16_t>(pair.code);
      if (pair.code >= 1010 && pair.code <= 1013) {
        Point3 p{RealValue(pair), 0, 0};
        if (i + 1 < record.pairs.size() && record.pairs[i + 1].code == pair.code + 10)
          p.y = RealValue(record.pairs[++i]);
        if (i + 1 < record.pairs.size() && record.pairs[i + 1].code == pair.code + 20)
          p.z = RealValue(record.pairs[++i]);
        data.Append(code, p);
        continue;
      }
      switch (KindOfCode(pair.code)) {
        case ValueKind::Real: data.Append(code, RealValue(pair)); break;
        case ValueKind::Integer:
          if (pair.code == 1071)
            data.Append(code,
                        static_cast<std::int32_t>(IntegerValue(pair, -2147483648LL, 2147483647LL)));
          else
            data.Append(code, static_cast<std::int16_t>(IntegerValue(pair, -32768, 32767)));
          break;
        case ValueKind::Text: data.Append(code, TextOf(pair)); break;
        default: data.Append(code, std::string(TrimBlanks(pair.value))); break;
      }
    }
  }

  // Makes the layer of `common` the active one before an entity is made, so that the entity
  // is made on it, when the table holds it already (a layer made as named is made after the
  // entity, by ApplyCommon, as its handle follows the entity's).
  void UseKnownLayer(const Common& common) {
    if (common.layer == lastLayer_) return;
    std::string name = cad::TrimName(common.layer).empty() ? "0" : common.layer;
    if (cad::Layer* layer = document_->Layers().Find(name)) {
      lastLayer_ = common.layer;
      lastLayerName_ = std::move(name);
      document_->SetActiveLayer(*layer);
    }
  }

  void ApplyCommon(cad::Entity& entity, Common& common, const Record& record) {
    Claim(common.handle, &entity, record.line);
    if (common.layer != lastLayer_) {  // most entities are on the layer of the one before
      lastLayer_ = common.layer;
      lastLayerName_ = cad::TrimName(common.layer).empty() ? "0" : common.layer;
      // A layer the table lacks is made as named. While the file is read the active layer is
      // that of the last entity, which new entities take when made.
      document_->SetActiveLayer(document_->Layers().AddAsRead(lastLayerName_));
    }
    if (entity.Layer() != lastLayerName_) entity.SetLayer(lastLayerName_);
    if (common.color < 0 || common.color > 256)
      Repaired("entity colours outside 0 to 256 read as by layer");
    else if (common.color != entity.Color())
      entity.SetColor(common.color);
    entity.SetFileProps(common.props);
    TellMended(common.mended);
    cad::GroupCodes extra = std::move(common.leading);
    for (auto& group : common.trailing) extra.push_back(std::move(group));
    entity.SetExtraCodes(std::move(extra));
    for (cad::XData& data : common.xdata) {
      if (data.Size() < 2) {
        Warn("extended-data records without items are not kept");
        continue;
      }
      entity.SetXData(std::move(data));
    }
  }

  // Converts points and angles of entities in a tilted plane to world coordinates.
  struct Plane {
    bool tilted = false;
    OcsAxes axes;
    Point3 Map(const Point3& p) const { return tilted ? OcsToWcs(axes, p) : p; }
    double MapAngle(double radians) const {
      if (!tilted) return radians;
      const Point3 d = OcsToWcs(axes, {std::cos(radians), std::sin(radians), 0});
      return std::atan2(d.y, d.x);
    }
  };

  static Plane PlaneOf(Common& common) {
    Plane plane;
    if (!IsDefaultExtrusion(common.props.extrusion)) {
      plane.tilted = true;
      plane.axes = ArbitraryAxes(common.props.extrusion);
      common.props.extrusion = {0, 0, 1};
    }
    return plane;
  }

  using Build = void (Reader::*)(cad::Block&, const Record&, Common&, std::size_t);

  void BuildEntity(cad::Block& block, const Record& record, Common& common,
                   std::size_t xdataStart) {
    // By the type's value. Regions of other programs are kept as read.
    struct TypeBuild {
      cad::EntityType type;
      Build build;
    };
    using cad::EntityType;
    static constexpr TypeBuild kBuilds[] = {
        {EntityType::Line, &Reader::BuildLine},
        {EntityType::Circle, &Reader::BuildCircle},
        {EntityType::Text, &Reader::BuildText},
        {EntityType::Point, &Reader::BuildPoint},
        {EntityType::LwPolyline, &Reader::BuildLwPolyline},
        {EntityType::Polyline, &Reader::BuildPolyline},
        {EntityType::Region, &Reader::BuildOpaque},
        {EntityType::Solid, &Reader::BuildSolid},
        {EntityType::Insert, &Reader::BuildInsert},
        {EntityType::Attribute, &Reader::RefuseFollower},
        {EntityType::AttributeDefinition, &Reader::BuildAttributeDefinition},
        {EntityType::Viewport, &Reader::BuildViewport},
        {EntityType::Opaque, &Reader::BuildOpaque},
        {EntityType::Arc, &Reader::BuildArc},
    };
    static_assert(ByTypeInOrder(kBuilds), "one builder per entity type, in the types' order");
    const std::string_view type = record.type;
    if (type != builtType_.text || builtType_.build == nullptr) {  // as a rule the type before
      builtType_.text = type;
      builtType_.follower = TypeIs(type, "VERTEX") || TypeIs(type, "SEQEND");
      builtType_.build = kBuilds[static_cast<std::size_t>(TypeNamed(type))].build;
    }
    if (builtType_.follower) RefuseFollower(block, record, common, 0);
    (this->*builtType_.build)(block, record, common, xdataStart);
  }

  static cad::EntityType TypeNamed(std::string_view type) {
    for (const cad::EntityTypeInfo& info : cad::kEntityTypes)
      if (!info.dxfName.empty() && TypeIs(type, info.dxfName)) return info.type;
    return cad::EntityType::Opaque;
  }

  // Records that belong to a POLYLINE or INSERT, met where an entity starts.
  void RefuseFollower(cad::Block&, const Record& record, Common&, std::size_t) {
    throw Error(
        record.line,
        "an entity (a " + std::string(record.type) + " record must follow its POLYLINE or INSERT)",
        Quoted(record.type));
  }

  // The groups of `record` before `end` read by `layout`; `seen` gets the bits of the rows read.
  template <const auto& kLayout>
  auto FieldsOf(const Record& record, std::size_t end, std::uint64_t* seen = nullptr) {
    using Data = typename RecordOfRows<std::remove_cvref_t<decltype(kLayout)>>::Type;
    static_assert(kLayout.size() < RowsByCode::kNone);
    static constexpr RowsByCode kRows = RowsByCodeOf<Data>(kLayout);
    Data data;
    const std::uint64_t rows = ReadFields<Data>(kLayout, kRows, record.pairs.data(),
                                                record.pairs.data() + end, data, decoder_);
    if (seen != nullptr) *seen = rows;
    return data;
  }

  void BuildLine(cad::Block& block, const Record& record, Common& common, std::size_t xdataStart) {
    const auto read = FieldsOf<kLineLayout>(record, xdataStart);
    UseKnownLayer(common);
    ApplyCommon(block.AddLine(read.start, read.end), common, record);
  }

  void BuildCircle(cad::Block& block, const Record& record, Common& common,
                   std::size_t xdataStart) {
    const auto read = FieldsOf<kCircleLayout>(record, xdataStart);
    const double radius = read.radius;
    if (!(radius > 0))
      throw Error(record.line, "a CIRCLE with a radius above 0 (group code 40)",
                  FormatReal(radius));
    const Plane plane = PlaneOf(common);
    auto& circle = static_cast<cad::Circle&>(block.AddEmpty(cad::EntityType::Circle));
    circle.SetCenter(plane.Map(read.center));
    circle.SetRadius(radius);
    ApplyCommon(circle, common, record);
  }

  void BuildArc(cad::Block& block, const Record& record, Common& common, std::size_t xdataStart) {
    const auto read = FieldsOf<kArcLayout>(record, xdataStart);
    Point3 center = read.center;
    const double radius = read.radius;
    double start = read.start, end = read.end;
    if (!(radius > 0)) {
      Warn("arcs with a radius of 0 are not kept");
      Claim(common.handle, nullptr, record.line);
      return;
    }
    const Point3& extrusion = common.props.extrusion;
    const bool mirrored = extrusion.x == 0.0 && extrusion.y == 0.0 && extrusion.z < 0.0;
    if (!IsDefaultExtrusion(extrusion) && !mirrored) {
      // An arc in a tilted plane is an ellipse in plan: kept as it is.
      BuildOpaque(block, record, common, xdataStart);
      return;
    }
    if (mirrored) {
      // Seen from below, the plane's x axis points west: the arc runs the other way round.
      center.x = -center.x;
      center.z = -center.z;
      const double mirroredStart = std::numbers::pi - end;
      end = std::numbers::pi - start;
      start = mirroredStart;
      common.props.extrusion = {0, 0, 1};
    }
    auto& arc = static_cast<cad::Arc&>(block.AddEmpty(cad::EntityType::Arc));
    arc.SetCenter(center);
    arc.SetRadius(radius);
    arc.SetAngles(start, end);
    ApplyCommon(arc, common, record);
  }

  // The groups of a TEXT, ATTDEF or ATTRIB record by its layout.
  template <const auto& kLayout>
  TextRecord TextFields(const Record& record, std::size_t xdataStart) {
    std::uint64_t seen = 0;
    TextRecord t = FieldsOf<kLayout>(record, xdataStart, &seen);
    if ((seen & kAlignmentPointRow) == 0) t.alignmentPoint = t.insertion;
    return t;
  }

  // Values are set only where they differ from what the new entity holds: a text takes a dozen
  // setters, each noting a change, and most of its values are the defaults.
  void ApplyText(cad::TextEntity& entity, const TextRecord& t, const Plane& plane) {
    if (entity.TextString() != t.text) entity.SetTextString(t.text);
    const Point3 insertion = plane.Map(t.insertion);
    if (!support::SameBits(insertion, entity.InsertionPoint())) entity.SetInsertionPoint(insertion);
    const Point3 alignmentPoint = plane.Map(t.alignmentPoint);
    if (!support::SameBits(alignmentPoint, entity.TextAlignmentPoint()))
      entity.SetTextAlignmentPoint(alignmentPoint);
    const int alignment =
        AlignmentFromCodes(static_cast<int>(t.horizontal), static_cast<int>(t.vertical));
    if (alignment != entity.Alignment()) entity.SetAlignment(alignment);
    if (!(t.height > 0))
      Warn("texts without a height read with height 1");
    else if (!support::SameBits(t.height, entity.Height()))
      entity.SetHeight(t.height);
    const double rotation = plane.MapAngle(t.rotation);
    if (!support::SameBits(rotation, entity.Rotation())) entity.SetRotation(rotation);
    if (!t.style.empty() && t.style != entity.StyleName()) entity.SetStyleName(t.style);
    if (t.widthFactor > 0 && !support::SameBits(t.widthFactor, entity.ScaleFactor()))
      entity.SetScaleFactor(t.widthFactor);
    if (!support::SameBits(t.oblique, entity.ObliqueAngle())) entity.SetObliqueAngle(t.oblique);
    const auto generation = static_cast<int>(t.generation);
    if (generation != entity.TextGenerationFlag()) entity.SetTextGenerationFlag(generation);
  }

  void BuildText(cad::Block& block, const Record& record, Common& common, std::size_t xdataStart) {
    const TextRecord t = TextFields<kTextLayout>(record, xdataStart);
    const Plane plane = PlaneOf(common);
    UseKnownLayer(common);
    // Made with its string, point and height, which ApplyText then finds set.
    auto& text = block.AddText(t.text, plane.Map(t.insertion), t.height > 0 ? t.height : 1.0);
    ApplyText(text, t, plane);
    ApplyCommon(text, common, record);
  }

  void BuildAttributeDefinition(cad::Block& block, const Record& record, Common& common,
                                std::size_t xdataStart) {
    const TextRecord t = TextFields<kAttributeDefinitionLayout>(record, xdataStart);
    const Plane plane = PlaneOf(common);
    auto& definition = static_cast<cad::AttributeDefinition&>(
        block.AddEmpty(cad::EntityType::AttributeDefinition));
    ApplyText(definition, t, plane);
    definition.SetTagString(t.tag);
    definition.SetPromptString(t.prompt);
    definition.SetMode(static_cast<int>(t.flags));
    definition.SetFieldLength(static_cast<int>(t.fieldLength));
    ApplyCommon(definition, common, record);
  }

  void BuildPoint(cad::Block& block, const Record& record, Common& common, std::size_t xdataStart) {
    const auto read = FieldsOf<kPointLayout>(record, xdataStart);
    auto& point = static_cast<cad::PointEntity&>(block.AddEmpty(cad::EntityType::Point));
    point.SetCoordinates(read.point);
    ApplyCommon(point, common, record);
  }

  // Lightweight and heavy polylines lie in a plane; mirrored ones (extrusion 0,0,-1) are turned
  // into world coordinates, other tilted ones keep their extrusion.
  static bool FlatMirror(const Common& common) {
    const Point3& e = common.props.extrusion;
    return e.x == 0.0 && e.y == 0.0 && e.z < 0.0;
  }

  void BuildLwPolyline(cad::Block& block, const Record& record, Common& common,
                       std::size_t xdataStart) {
    auto read = FieldsOf<kLwPolylineLayout>(record, xdataStart);
    std::vector<cad::LwVertex>& vertices = read.vertices;
    const auto flags = static_cast<int>(read.flags);
    double elevation = read.elevation;
    if (vertices.empty())
      throw Error(record.line, "an LWPOLYLINE with at least one vertex (group code 10)", "none");
    if (FlatMirror(common)) {
      for (auto& v : vertices) {
        v.x = -v.x;
        v.bulge = -v.bulge;
      }
      elevation = -elevation;
      common.props.extrusion = {0, 0, 1};
    }
    if (LooksLikeSavedRegion(common)) {
      AddRegionLoop(block, record, common, vertices, elevation);
      return;
    }
    FinishRegion();
    auto& polyline = static_cast<cad::LwPolyline&>(block.AddEmpty(cad::EntityType::LwPolyline));
    polyline.SetVertices(std::move(vertices));
    polyline.SetClosed((flags & 1) != 0);
    polyline.SetFlags(flags & ~1);
    polyline.SetElevation(elevation);
    polyline.SetConstantWidth(read.constantWidth);
    ApplyCommon(polyline, common, record);
  }

  // ---- Saved regions: closed polylines marked with the region application ----------------

  struct RegionMarker {
    int index = 0, count = 0, outer = 0;
  };

  static bool MarkerOf(const cad::XData& data, RegionMarker& marker) {
    if (data.Size() != 4 || !cad::NamesEqual(data.values[0].Text(), kRegionApplication))
      return false;
    for (std::size_t k = 1; k < 4; ++k)
      if (data.codes[k] != 1070) return false;
    marker = {static_cast<int>(data.values[1].ToNumberVB()),
              static_cast<int>(data.values[2].ToNumberVB()),
              static_cast<int>(data.values[3].ToNumberVB())};
    return marker.index >= 0 && marker.index < marker.count;
  }

  bool LooksLikeSavedRegion(const Common& common) const {
    RegionMarker marker;
    return !common.xdata.empty() && MarkerOf(common.xdata.back(), marker);
  }

  void AddRegionLoop(cad::Block& block, const Record& record, Common& common,
                     const std::vector<cad::LwVertex>& vertices, double elevation) {
    RegionMarker marker;
    MarkerOf(common.xdata.back(), marker);
    common.xdata.pop_back();
    std::vector<Point3> loop;
    for (const auto& v : vertices) loop.push_back({v.x, v.y, elevation});
    const bool continues =
        pendingRegion_.active && marker.index == static_cast<int>(pendingRegion_.loops.size()) &&
        marker.count == pendingRegion_.marker.count && &block == pendingRegion_.block;
    if (!continues) {
      FinishRegion();
      if (marker.index != 0) {
        Warn("loops of saved regions without their first loop are not kept");
        Claim(common.handle, nullptr, record.line);
        return;
      }
      pendingRegion_ = PendingRegion{};
      pendingRegion_.active = true;
      pendingRegion_.block = &block;
      pendingRegion_.marker = marker;
      pendingRegion_.common = std::move(common);
      pendingRegion_.line = record.line;
    } else {
      Claim(common.handle, nullptr, record.line);
      pendingRegion_.loopHandles.push_back(common.handle);
    }
    pendingRegion_.loops.push_back(std::move(loop));
    if (static_cast<int>(pendingRegion_.loops.size()) == marker.count) FinishRegion();
  }

  void FinishRegion() {
    if (!pendingRegion_.active) return;
    PendingRegion pending = std::move(pendingRegion_);
    pendingRegion_ = PendingRegion{};
    Record record;
    record.type = "LWPOLYLINE";
    record.line = pending.line;
    AtRecord(record, [&] {
      cad::Region& region = pending.block->AddRegionFromLoops(std::move(pending.loops));
      region.SetOuter(pending.marker.outer != 0);
      ApplyCommon(region, pending.common, record);
      for (std::size_t k = 0; k < pending.loopHandles.size(); ++k)
        if (pending.loopHandles[k] != 0)
          document_->FileHandle(file_handle::RegionLoop(region.Handle(), k + 1)) =
              pending.loopHandles[k];
    });
  }

  struct PendingRegion {
    bool active = false;
    cad::Block* block = nullptr;
    RegionMarker marker;
    Common common;
    std::size_t line = 0;
    std::vector<std::vector<Point3>> loops;
    std::vector<HandleId> loopHandles;  // of the loops after the first
  };

  // ---- Heavy polylines and inserts: records that own following records -----------------------

  // Reads the records that follow a POLYLINE or INSERT up to and with SEQEND.
  template <class F>
  HandleId ReadSequence(std::string_view childType, F&& child) {
    const SpareRecord spare(*this);  // its pair list is used again by the next sequence
    Record& record = spare.record;
    while (true) {
      if (tokens_.AtEnd())
        throw Error(tokens_.EndLine(), "a " + std::string(childType) + " or \"SEQEND\" record",
                    "the end of the file");
      const std::string_view next = PeekType();
      if (TypeIs(next, "SEQEND")) {
        ReadRecord(record, "\"SEQEND\"");
        return HandleIn(record);
      }
      if (!TypeIs(next, childType)) return 0;  // a missing SEQEND: the sequence simply ends
      ReadRecord(record, childType);
      child(record);
    }
  }

  void BuildPolyline(cad::Block& block, const Record& record, Common& common,
                     std::size_t xdataStart) {
    const auto read = FieldsOf<kPolylineLayout>(record, xdataStart);
    const auto flags = static_cast<int>(read.flags);
    double elevation = read.origin.z;
    if ((flags & (16 | 64)) != 0) {  // meshes and polyface meshes stay as they are
      BuildOpaque(block, record, common, xdataStart);
      return;
    }
    std::vector<cad::PolylineVertex> vertices;
    std::vector<std::size_t> vertexLines;
    const HandleId seqEnd = ReadSequence("VERTEX", [&](const Record& vertexRecord) {
      CheckMagnitudes(vertexRecord, vertexRecord.pairs.size());
      const auto vertex = FieldsOf<kVertexLayout>(vertexRecord, vertexRecord.pairs.size());
      cad::PolylineVertex& v = vertices.emplace_back();
      v.point = vertex.point;
      v.startWidth = vertex.startWidth;
      v.endWidth = vertex.endWidth;
      v.bulge = vertex.bulge;
      v.flags = static_cast<int>(vertex.flags);
      for (const GroupPair& pair : vertexRecord.pairs)
        if (pair.code == 5) v.handle = HandleValue(pair);
      vertexLines.push_back(vertexRecord.line);
    });
    if (vertices.empty())
      throw Error(record.line, "a POLYLINE followed by at least one VERTEX", "none");
    const bool is3d = (flags & 8) != 0;
    if (!is3d && !IsDefaultExtrusion(common.props.extrusion)) {
      // The vertices of a 2-D polyline lie in its plane at its elevation; each gets its place in
      // the world. Seen from below, arcs turn the other way.
      const OcsAxes axes = ArbitraryAxes(common.props.extrusion);
      for (auto& v : vertices) {
        v.point = OcsToWcs(axes, {v.point.x, v.point.y, elevation});
        if (axes.z.z < 0) v.bulge = -v.bulge;
      }
      elevation = vertices.front().point.z;
      common.props.extrusion = {0, 0, 1};
    }
    AtRecord(record, [&] {
      for (std::size_t k = 0; k < vertices.size(); ++k) {
        Claim(vertices[k].handle, nullptr, vertexLines[k]);
      }
      Claim(seqEnd, nullptr, record.line);
      auto& polyline = static_cast<cad::Polyline&>(block.AddEmpty(cad::EntityType::Polyline));
      polyline.SetVertices(std::move(vertices));
      polyline.SetClosed((flags & 1) != 0);
      polyline.SetFlags(flags & ~1);
      polyline.SetElevation(elevation);
      polyline.SetDefaultWidths(read.startWidth, read.endWidth);
      if (seqEnd != 0) polyline.SetSeqEndHandle(seqEnd);
      ApplyCommon(polyline, common, record);
    });
  }

  void BuildSolid(cad::Block& block, const Record& record, Common& common, std::size_t xdataStart) {
    const auto read = FieldsOf<kSolidLayout>(record, xdataStart);
    const Point3 corners[4] = {read.first, read.second, read.third, read.fourth};
    const Plane plane = PlaneOf(common);
    auto& solid = static_cast<cad::Solid&>(block.AddEmpty(cad::EntityType::Solid));
    for (std::size_t k = 0; k < 4; ++k) solid.SetCoordinate(k, plane.Map(corners[k]));
    ApplyCommon(solid, common, record);
  }

  void BuildInsert(cad::Block& block, const Record& record, Common& common,
                   std::size_t xdataStart) {
    auto read = FieldsOf<kInsertLayout>(record, xdataStart);
    const std::string& name = read.name;
    double &sx = read.sx, &sy = read.sy, &sz = read.sz;
    for (double* scale : {&sx, &sy, &sz}) {
      if (*scale == 0.0) {
        *scale = 1.0;
        Repaired("scales of 0 read as 1");
      }
    }
    if (read.columns > 1 || read.rows > 1) {  // arrays of inserts are kept as they are
      BuildOpaque(block, record, common, xdataStart);
      return;
    }
    if (cad::TrimName(name).empty())
      throw Error(record.line, "an INSERT with a block name (group code 2)", "none");
    const Plane plane = PlaneOf(common);
    BlockNamed(name);  // defined later in the file, or never: an empty definition
    UseKnownLayer(common);
    cad::Insert& insert = block.InsertBlockWithoutAttributes(plane.Map(read.insertion), name, sx,
                                                             sy, sz, plane.MapAngle(read.rotation));
    ApplyCommon(insert, common, record);
    const HandleId seqEnd = ReadSequence("ATTRIB", [&](const Record& attributeRecord) {
      AtRecord(attributeRecord, [&] { BuildAttribute(insert, attributeRecord); });
    });
    if (insert.HasAttributes()) {
      Claim(seqEnd, nullptr, record.line);
      if (seqEnd != 0) insert.SetSeqEndHandle(seqEnd);
    } else if (seqEnd != 0) {
      Claim(seqEnd, nullptr, record.line);
    }
  }

  void BuildAttribute(cad::Insert& insert, const Record& record) {
    Common common;
    const std::size_t xdataStart = CommonGroups(record, common);
    CheckMagnitudes(record, xdataStart);
    const TextRecord t = TextFields<kAttributeLayout>(record, xdataStart);
    const Plane plane = PlaneOf(common);
    cad::Attribute& attribute = insert.AppendAttribute();
    ApplyText(attribute, t, plane);
    attribute.SetTagString(t.tag);
    attribute.SetMode(static_cast<int>(t.flags));
    attribute.SetFieldLength(static_cast<int>(t.fieldLength));
    ApplyCommon(attribute, common, record);
  }

  void BuildViewport(cad::Block& block, const Record& record, Common& common,
                     std::size_t xdataStart) {
    const auto read = FieldsOf<kViewportLayout>(record, xdataStart);
    const auto status = static_cast<int>(read.status);
    auto& viewport = static_cast<cad::Viewport&>(block.AddEmpty(cad::EntityType::Viewport));
    viewport.SetCenter(read.center);
    viewport.SetWidth(read.width);
    viewport.SetHeight(read.height);
    viewport.SetStatus(status);
    viewport.SetId(static_cast<int>(read.id));
    viewport.SetDisplay(read.flags >= 0 ? (read.flags & 0x20000) == 0 : status != 0);
    if (read.viewHeight > 0) viewport.SetViewHeight(read.viewHeight);
    viewport.SetTwistAngle(read.twist);
    viewport.SetViewCenter(
        ModelCenterFromDisplay({read.displayCenter.x, read.displayCenter.y, 0}, read.twist));
    ApplyCommon(viewport, common, record);
  }

  // The writer turns the model centre by the twist; pick the model point (within a few units in
  // the last place) that turns back into exactly the display point read.
  static Point3 ModelCenterFromDisplay(const Point3& display, double twist) {
    if (twist == 0) return {display.x, display.y, 0};
    const double c = std::cos(twist), s = std::sin(twist);
    auto turn = [&](double x, double y) { return Point3{c * x - s * y, s * x + c * y, 0}; };
    Point3 model{c * display.x + s * display.y, -s * display.x + c * display.y, 0};
    // Correct by the turned-back error a few times, then look at the neighbouring doubles.
    for (int step = 0; step < 4; ++step) {
      const Point3 back = turn(model.x, model.y);
      const double ex = display.x - back.x, ey = display.y - back.y;
      if (ex == 0 && ey == 0) return model;
      model.x += c * ex + s * ey;
      model.y += -s * ex + c * ey;
    }
    constexpr int kReach = 3;
    double x = model.x;
    for (int i = 0; i < kReach; ++i) x = std::nextafter(x, -INFINITY);
    for (int i = 0; i <= 2 * kReach; ++i, x = std::nextafter(x, INFINITY)) {
      double y = model.y;
      for (int j = 0; j < kReach; ++j) y = std::nextafter(y, -INFINITY);
      for (int j = 0; j <= 2 * kReach; ++j, y = std::nextafter(y, INFINITY)) {
        const Point3 back = turn(x, y);
        if (back.x == display.x && back.y == display.y) return {x, y, 0};
      }
    }
    return model;
  }

  void BuildOpaque(cad::Block& block, const Record& record, Common& common,
                   std::size_t xdataStart) {
    FinishRegion();
    if (!IsModernSource()) {
      Warn(std::string(record.type) + " entities of R12 files are not kept");
      SkipFollowers(record);
      return;
    }
    cad::GroupCodes codes;
    bool ownerSkipped = false, handleSkipped = false;
    // The extrusion read was of no direction: its groups say (0, 0, 1).
    const bool extrusionMended = (common.mended & kExtrusionMended) != 0;
    for (std::size_t i = 0; i < xdataStart; ++i) {
      const GroupPair& pair = record.pairs[i];
      if (pair.code == 5 && !handleSkipped) {
        handleSkipped = true;
        continue;
      }
      if (pair.code == 102) {  // kept with the entity's leading groups
        while (++i < xdataStart && record.pairs[i].code != 102) {
        }
        continue;
      }
      if (pair.code == 330 && !ownerSkipped) {
        ownerSkipped = true;
        continue;
      }
      if (!SoundGroup(pair, common.mended)) continue;
      codes.push_back(Kept(pair));
      if (pair.code >= 210 && pair.code <= 230 && pair.code % 10 == 0 && extrusionMended)
        codes.back().value = pair.code == 230 ? "1.0" : "0.0";
    }
    if (!HasCode(codes, 100)) {
      // Written back as read, an entity without subclass markers is refused by other readers
      // of an R2000 file: the markers are added where the kind is known, else it is dropped.
      const std::string_view subclass = SingleSubclassOf(record.type);
      if (subclass.empty() || HasFollowers(record)) {
        Warn(std::string(record.type) + " entities without subclass markers are not kept");
        Claim(common.handle, nullptr, record.line);
        SkipFollowers(record);
        return;
      }
      codes = WithSubclassMarkers(std::move(codes), subclass);
    }
    AbsorbFollowers(record, codes);
    common.trailing.clear();
    auto& entity = block.AddOpaque(std::string(record.type), std::move(codes));
    ApplyCommon(entity, common, record);
  }

  static bool HasCode(const cad::GroupCodes& codes, int code) {
    return std::any_of(codes.begin(), codes.end(),
                       [code](const cad::GroupCode& group) { return group.code == code; });
  }

  // The subclass of the kinds of entity whose own groups all belong to one subclass.
  static std::string_view SingleSubclassOf(std::string_view type) {
    static constexpr std::pair<std::string_view, std::string_view> kSubclasses[] = {
        {"MTEXT", "AcDbMText"},   {"ELLIPSE", "AcDbEllipse"}, {"SPLINE", "AcDbSpline"},
        {"HATCH", "AcDbHatch"},   {"3DFACE", "AcDbFace"},     {"TRACE", "AcDbTrace"},
        {"RAY", "AcDbRay"},       {"XLINE", "AcDbXline"},     {"LEADER", "AcDbLeader"},
        {"TOLERANCE", "AcDbFcf"}, {"SHAPE", "AcDbShape"}};
    for (const auto& [name, subclass] : kSubclasses)
      if (TypeIs(type, name)) return subclass;
    return {};
  }

  // "100 AcDbEntity" first, the groups every entity has, then the subclass and the rest.
  static cad::GroupCodes WithSubclassMarkers(cad::GroupCodes codes, std::string_view subclass) {
    static constexpr int kEntityCodes[] = {6,   8,   48,  60,  62,  67,  92,  160, 284,
                                           310, 347, 370, 380, 390, 410, 420, 430, 440};
    auto isEntityCode = [](int code) {
      return std::find(std::begin(kEntityCodes), std::end(kEntityCodes), code) !=
             std::end(kEntityCodes);
    };
    cad::GroupCodes marked{{100, "AcDbEntity"}};
    std::size_t i = 0;
    while (i < codes.size() && isEntityCode(codes[i].code)) marked.push_back(std::move(codes[i++]));
    marked.push_back({100, std::string(subclass)});
    for (; i < codes.size(); ++i) marked.push_back(std::move(codes[i]));
    return marked;
  }

  static bool HasFollowers(const Record& record) {
    for (const GroupPair& pair : record.pairs)
      if (pair.code == 66) return IntegerValue(pair) != 0;
    return TypeIs(record.type, "POLYLINE");
  }

  // Sub-records of a kept entity (vertices of a mesh, attributes of an array) are kept with it.
  void AbsorbFollowers(const Record& record, cad::GroupCodes& codes) {
    if (!HasFollowers(record)) return;
    Record follower;
    while (!tokens_.AtEnd()) {
      const std::string_view next = PeekType();
      const bool end = TypeIs(next, "SEQEND");
      if (!end && !TypeIs(next, "VERTEX") && !TypeIs(next, "ATTRIB")) return;
      ReadRecord(follower, "a VERTEX, ATTRIB or SEQEND record");
      codes.push_back({0, std::string(follower.type)});
      bool handleSeen = false;
      for (const GroupPair& pair : follower.pairs) {
        if (pair.code == 5 && !handleSeen) {
          handleSeen = true;
          Claim(HandleValue(pair), nullptr, pair.line);
        }
        codes.push_back(Kept(pair));
      }
      if (end) return;
    }
  }

  void SkipFollowers(const Record& record) {
    cad::GroupCodes ignored;
    AbsorbFollowers(record, ignored);
  }

  // ---- Objects --------------------------------------------------------------------------------

  struct ObjectRecord {
    Record record;
    HandleId handle = 0;
    bool used = false;
  };

  void ReadObjects() {
    std::vector<ObjectRecord> objects;
    std::unordered_map<HandleId, std::size_t> byHandle;
    while (true) {
      if (tokens_.AtEnd())
        throw Error(tokens_.EndLine(), "an object or \"ENDSEC\"", "the end of the file");
      ObjectRecord object;
      ReadRecord(object.record, "an object or \"ENDSEC\"");
      if (TypeIs(object.record.type, "ENDSEC")) break;
      object.handle = HandleIn(object.record);
      if (object.handle != 0) byHandle.emplace(object.handle, objects.size());
      objects.push_back(std::move(object));
    }
    if (objects.empty()) return;
    objects_ = &objects;
    byHandle_ = &byHandle;
    ObjectRecord& root = objects.front();
    root.used = true;
    AtRecord(root.record, [&] { BuildRootDictionary(root); });
    for (ObjectRecord& object : objects) {
      if (object.used) continue;
      object.used = true;
      AtRecord(object.record, [&] {
        auto opaque = std::make_unique<cad::OpaqueObject>(
            *document_, std::string(object.record.type), OpaqueCodes(object.record));
        Claim(object.handle, opaque.get(), object.record.line);
        document_->LooseObjects().push_back(std::move(opaque));
      });
    }
    objects_ = nullptr;
    byHandle_ = nullptr;
  }

  cad::GroupCodes OpaqueCodes(const Record& record) {
    cad::GroupCodes codes;
    bool handleSkipped = false;
    for (const GroupPair& pair : record.pairs) {
      if (pair.code == 5 && !handleSkipped) {
        handleSkipped = true;
        continue;
      }
      codes.push_back(Kept(pair));
    }
    return codes;
  }

  struct Entry {
    std::string key;
    HandleId handle;
  };

  std::vector<Entry> EntriesOf(const Record& record) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i + 1 < record.pairs.size(); ++i) {
      if (record.pairs[i].code != 3) continue;
      const GroupPair& pointer = record.pairs[i + 1];
      if (pointer.code == 350 || pointer.code == 360)
        entries.push_back({TextOf(record.pairs[i]), HandleValue(pointer)});
    }
    return entries;
  }

  ObjectRecord* ObjectOf(HandleId handle) {
    auto it = byHandle_->find(handle);
    if (it == byHandle_->end()) return nullptr;
    ObjectRecord& object = (*objects_)[it->second];
    return object.used ? nullptr : &object;
  }

  void DictionaryFlags(cad::Dictionary& dictionary, const Record& record) {
    std::size_t i = 0;
    dictionary.SetExtraCodes(LeadingGroups(record, i));
    if (const GroupPair* hard = Find(record, 280))
      dictionary.SetHardOwner(IntegerValue(*hard) != 0);
    if (const GroupPair* cloning = Find(record, 281))
      dictionary.SetDuplicateRecordCloning(static_cast<int>(IntegerValue(*cloning, -32768, 32767)));
  }

  void BuildRootDictionary(ObjectRecord& root) {
    if (!TypeIs(root.record.type, "DICTIONARY"))
      throw Error(root.record.line, "the root \"DICTIONARY\" as the first object",
                  Quoted(root.record.type));
    cad::Dictionary& dictionary = document_->Dictionaries();
    Claim(root.handle, &dictionary, root.record.line);
    DictionaryFlags(dictionary, root.record);
    for (const Entry& entry : EntriesOf(root.record)) {
      if (cad::NamesEqual(entry.key, file_handle::kGroupDictionary))
        StandardDictionary(entry, false);
      else if (cad::NamesEqual(entry.key, file_handle::kLayoutDictionary))
        StandardDictionary(entry, true);
      else
        BuildObject(dictionary, entry, 1);
    }
  }

  // ACAD_GROUP and ACAD_LAYOUT are written anew; only their handles (and the layouts' handles)
  // are kept.
  void StandardDictionary(const Entry& entry, bool layouts) {
    ObjectRecord* object = ObjectOf(entry.handle);
    if (!object) return;
    if (!layouts && !EntriesOf(object->record).empty()) {
      // Groups of another program: the dictionary is kept like a user dictionary, its groups as
      // they are; the writer then writes it in place of an empty one.
      document_->FileHandle(file_handle::kGroupDictionary) = entry.handle;
      BuildObject(document_->Dictionaries(), entry, 1);
      return;
    }
    object->used = true;
    Claim(entry.handle, nullptr, object->record.line);
    document_->FileHandle(layouts ? file_handle::kLayoutDictionary
                                  : file_handle::kGroupDictionary) = entry.handle;
    for (const Entry& child : EntriesOf(object->record)) {
      ObjectRecord* member = ObjectOf(child.handle);
      if (!member) continue;
      cad::Block* space = SpaceOfLayout(member->record);
      if (space && space->LayoutHandle() == 0) {
        member->used = true;
        Claim(child.handle, nullptr, member->record.line);
        space->SetLayoutHandle(child.handle);
      } else if (space && space->LayoutHandle() == child.handle) {
        member->used = true;
      }
      // Other layouts stay as they are read (loose objects); the writer lists them again.
    }
  }

  cad::Block* SpaceOfLayout(const Record& layout) {
    HandleId block = 0;
    for (const GroupPair& pair : layout.pairs)
      if (pair.code == 330) block = HandleValue(pair);  // the last one: the layout's block record
    if (block == 0) return nullptr;
    if (block == document_->ModelSpace().Handle()) return &document_->ModelSpace();
    if (block == document_->PaperSpace().Handle()) return &document_->PaperSpace();
    return nullptr;
  }

  void BuildObject(cad::Dictionary& parent, const Entry& entry, std::size_t depth) {
    ObjectRecord* object = ObjectOf(entry.handle);
    if (!object) {
      Warn("dictionary entries without their object are not kept");
      return;
    }
    object->used = true;
    const Record& record = object->record;
    if (depth > kMaxDictionaryDepth)
      throw Error(record.line,
                  "dictionaries nested at most " + std::to_string(kMaxDictionaryDepth) + " deep",
                  "deeper");
    AtRecord(record, [&] {
      if (TypeIs(record.type, "DICTIONARY")) {
        cad::Dictionary& dictionary = parent.Add(entry.key);
        Claim(object->handle, &dictionary, record.line);
        DictionaryFlags(dictionary, record);
        for (const Entry& child : EntriesOf(record)) BuildObject(dictionary, child, depth + 1);
      } else if (TypeIs(record.type, "XRECORD")) {
        cad::XRecord& xrecord = parent.AddXRecord(entry.key);
        Claim(object->handle, &xrecord, record.line);
        ReadXRecord(xrecord, record);
      } else {
        auto opaque = std::make_unique<cad::OpaqueObject>(*document_, std::string(record.type),
                                                          OpaqueCodes(record));
        cad::DbObject& added = parent.AddObject(entry.key, std::move(opaque));
        Claim(object->handle, &added, record.line);
      }
    });
  }

  void ReadXRecord(cad::XRecord& xrecord, const Record& record) {
    std::size_t i = 0;
    xrecord.SetExtraCodes(LeadingGroups(record, i));
    while (i < record.pairs.size() && !(record.pairs[i].code == 100)) ++i;  // 5, 330...
    if (i < record.pairs.size()) ++i;
    if (i < record.pairs.size() && record.pairs[i].code == 280)
      xrecord.SetDuplicateRecordCloning(
          static_cast<int>(IntegerValue(record.pairs[i++], -32768, 32767)));
    std::vector<std::int16_t> codes;
    std::vector<cad::Value> values;
    for (; i < record.pairs.size(); ++i) {
      const GroupPair& pair = record.pairs[i];
      codes.push_back(static_cast<std::int16_t>(pair.code));
      switch (KindOfCode(pair.code)) {
        case ValueKind::Real: values.emplace_back(RealValue(pair)); break;
        case ValueKind::Integer:
          values.emplace_back(
              static_cast<std::int32_t>(IntegerValue(pair, -2147483648LL, 2147483647LL)));
          break;
        case ValueKind::Text: values.emplace_back(TextOf(pair)); break;
        default: values.emplace_back(std::string(TrimBlanks(pair.value))); break;
      }
    }
    if (!codes.empty()) xrecord.SetXRecordData(codes, values);
  }

  // ---- End ------------------------------------------------------------------------------------

  HandleId HighestHandleInUse() {
    auto& doc = *document_;
    HandleId highest = claimed_.Highest();
    auto note = [&](HandleId handle) { highest = std::max(highest, handle); };
    auto noteTable = [&](auto& table) {
      note(table.TableHandle());
      for (const auto& record : table) note(record.Handle());
    };
    noteTable(doc.Layers());
    noteTable(doc.TextStyles());
    noteTable(doc.Linetypes());
    noteTable(doc.RegisteredApplications());
    note(doc.Blocks().TableHandle());
    for (std::string_view key :
         {file_handle::kVportTable, file_handle::kViewTable, file_handle::kUcsTable,
          file_handle::kDimStyleTable, file_handle::kActiveVport, file_handle::kStandardDimStyle,
          file_handle::kGroupDictionary, file_handle::kLayoutDictionary,
          file_handle::kPaperViewport})
      note(doc.FileHandle(key));
    for (const cad::Block* block : doc.Blocks().All()) {
      note(block->Handle());
      note(block->BeginHandle());
      note(block->EndHandle());
      note(block->LayoutHandle());
      block->ForEach([&](const cad::Entity& entity) {
        note(entity.Handle());
        if (entity.Type() == cad::EntityType::Polyline) {
          const auto& polyline = static_cast<const cad::Polyline&>(entity);
          note(polyline.SeqEndHandle());
          for (const auto& vertex : polyline.Vertices()) note(vertex.handle);
        } else if (entity.Type() == cad::EntityType::Insert) {
          const auto& insert = static_cast<const cad::Insert&>(entity);
          note(insert.SeqEndHandle());
          for (const cad::Attribute* attribute : insert.GetAttributes()) note(attribute->Handle());
        }
      });
    }
    NoteDictionary(doc.Dictionaries(), note);
    for (const auto& object : doc.LooseObjects()) note(object->Handle());
    return highest;
  }

  template <class Note>
  static void NoteDictionary(const cad::Dictionary& dictionary, Note& note) {
    note(dictionary.Handle());
    for (std::size_t i = 0; i < dictionary.Count(); ++i) {
      const cad::DbObject& object = dictionary.ObjectAt(i);
      if (object.Kind() == cad::ObjectKind::Dictionary)
        NoteDictionary(static_cast<const cad::Dictionary&>(object), note);
      else
        note(object.Handle());
    }
  }

  void Finish() {
    FinishRegion();
    FollowDroppedRecords();
    auto& doc = *document_;
    if (!activeLayer_.empty() && !cad::TrimName(activeLayer_).empty())
      doc.SetActiveLayer(doc.Layers().AddAsRead(activeLayer_));
    if (!activeStyle_.empty() && !cad::TrimName(activeStyle_).empty())
      doc.SetActiveTextStyle(doc.TextStyles().Add(activeStyle_));
    if (tileMode_) doc.SetActiveSpace(*tileMode_ != 0 ? 1 : 0);
    if (limitsMin_ && limitsMax_) {
      // Limits beyond the database's range would make zooming to an empty drawing overflow.
      const auto inRange = [](const Point3& p) {
        return std::fabs(p.x) <= cad::kMaxMagnitude && std::fabs(p.y) <= cad::kMaxMagnitude;
      };
      if (inRange(*limitsMin_) && inRange(*limitsMax_))
        doc.SetLimits(cad::Box2::Of(*limitsMin_, *limitsMax_));
      else
        Repaired("drawing limits ($LIMMIN, $LIMMAX) too large to show replaced by the default");
    }
    // Loading made and dropped handles above those of the file; the seed goes back to the file's
    // own (so that a save gives the same $HANDSEED), but never to a handle in use.
    doc.ResetHandleSeed(std::max(handSeed_, HighestHandleInUse() + 1));
    doc.MarkSaved();
  }

  // A text this large is split into pairs, and their numbers read, on a background task while
  // the entities are made.
  static constexpr std::size_t kSplitAheadFrom = std::size_t{1} << 20;
  std::string_view text_;
  std::string name_;
  Tokenizer tokens_;
  ProgressTeller& progress_;
  std::unique_ptr<cad::Document> document_;
  TextDecoder decoder_;
  std::string version_, codePage_;
  std::map<std::string, int> warnings_;
  std::map<std::string, int> repairs_;
  bool guessing_;
  bool seedCommitted_ = false;
  bool eofSeen_ = false;
  HandleId seedBefore_ = 0;
  HandleId highestHandle_ = 0;  // of the file, or of what was read before the seed was committed
  ClaimedHandles claimed_;
  // The handles of table records dropped for a repeated name, and those of the records that kept
  // the name.
  std::unordered_map<HandleId, HandleId> droppedRecords_;
  std::vector<std::unique_ptr<Record>> spareRecords_;
  std::vector<cad::XData> spareXData_;  // see ReadEntity
  std::vector<cad::XData> spareXDataList_;
  // The type of the last entity record of the ENTITIES section, which is no section's or block's
  // marker; and the last type text built, with the step that builds it.
  std::string_view lastEntityRecordType_;
  struct BuiltType {
    std::string_view text;
    bool follower = false;
    Build build = nullptr;
  } builtType_;
  // The layer text of the last entity, and the layer it named (made when new).
  std::optional<std::string> lastLayer_;
  std::string lastLayerName_;
  HandleId handSeed_ = 0;
  std::string activeLayer_, activeStyle_;
  std::optional<std::int64_t> tileMode_;
  std::optional<Point3> limitsMin_, limitsMax_;
  bool activeVportSeen_ = false;
  PendingRegion pendingRegion_;
  std::vector<ObjectRecord>* objects_ = nullptr;
  std::unordered_map<HandleId, std::size_t>* byHandle_ = nullptr;
};

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

namespace {

// The name of a 16- or 32-bit Unicode encoding the text is in (by its byte order mark, or by the
// zero bytes that ASCII characters bring in it), or nullptr for a text of 8-bit characters.
const char* WideEncodingOf(std::string_view text) {
  const auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\x01'; };
  if (text.starts_with(std::string_view("\xFF\xFE\0\0", 4)) ||
      (at(0) != '\0' && at(1) == '\0' && at(2) == '\0' && at(3) == '\0'))
    return "UTF-32 (little-endian)";
  if (text.starts_with(std::string_view("\0\0\xFE\xFF", 4)) ||
      (at(0) == '\0' && at(1) == '\0' && at(2) == '\0' && at(3) != '\0'))
    return "UTF-32 (big-endian)";
  if (text.starts_with("\xFF\xFE") || (at(0) != '\0' && at(1) == '\0' && at(3) == '\0'))
    return "UTF-16 (little-endian)";
  if (text.starts_with("\xFE\xFF") || (at(0) == '\0' && at(1) != '\0' && at(2) == '\0'))
    return "UTF-16 (big-endian)";
  return nullptr;
}

// Refuses a text whose start shows it to be a binary DXF file or a text in a wide encoding.
void RefuseOtherFormats(std::string_view text) {
  if (text.starts_with("AutoCAD Binary DXF\r\n\x1a"))
    throw Error(1, "an ASCII DXF file", "a binary DXF file (not supported)");
  if (const char* encoding = WideEncodingOf(text))
    throw Error(1, "an ASCII DXF file (8-bit text)",
                std::string("a text file in ") + encoding + "; save it as ASCII DXF");
}

ReadResult ReadText(std::string_view text, const std::string& documentName,
                    ProgressTeller& progress) {
  RefuseOtherFormats(text);
  {
    // Read once on the header's seed; again after a first pass when that seed proved wrong, or
    // when the read failed after it could have made a handle (the failure would be the same, but
    // a message naming a handle might not).
    Reader guessing(text, documentName, progress, Reader::Seed::kGuessSeed);
    try {
      return guessing.Read();
    } catch (const Reader::SeedGuessMissed&) {
    } catch (const ReadStopped&) {
      throw;
    } catch (...) {
      if (!guessing.SeedCommitted()) throw;
    }
  }
  return Reader(text, documentName, progress, Reader::Seed::kScanFirst).Read();
}

}  // namespace

ReadResult ReadDxf(std::string_view text, const std::string& documentName) {
  ProgressTeller untold({});
  return ReadText(text, documentName, untold);
}

namespace {

// Reads the file's text. Errors name the file.
ReadResult ReadFile(const std::string& path, const FileText& file, ProgressTeller& teller) {
  try {
    teller.Tell(0.0);
    ReadResult result = ReadText(file.Text(), BaseName(path), teller);
    result.document->SetFullName(std::filesystem::absolute(path).lexically_normal().string());
    // Everything is read; a stop asked for now still hands no drawing over.
    teller.Tell(1.0);
    return result;
  } catch (const ReadStopped&) {
    throw ReadStopped(path + ": the read was stopped");
  } catch (const Error& e) {
    throw e.InFile(path);
  }
}

}  // namespace

ReadResult LoadDxf(const std::string& path, const ReadProgress& progress,
                   const ReadProgress& fileProgress) {
  ProgressTeller teller(progress);
  // A file whose start is no ASCII DXF text is refused as the read would refuse it, before the
  // rest comes in: a large file of anything else would otherwise be read whole first.
  const FileText::FirstLook refuseBadStart = [&path](std::string_view head, bool whole) {
    try {
      RefuseOtherFormats(head);
      Tokenizer::CheckFirstCode(head, whole);
    } catch (const Error& e) {
      throw e.InFile(path);
    }
  };
  try {
    const FileText file = [&] {
      try {
        return FileText(path, fileProgress, refuseBadStart);
      } catch (const FileText::Stopped&) {
        throw ReadStopped(path + ": the read was stopped");
      }
    }();
    return ReadFile(path, file, teller);
  } catch (const std::bad_alloc&) {
    // The computer's memory, or what the program may take of it, is short of the file's text
    // and the drawing made from it.
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(path, error);
    throw Error(path + ": cannot be read: there is not enough memory to hold the drawing" +
                (error ? std::string() : " (the file has " + support::SizeText(bytes) + ")"));
  }
}

}  // namespace duvra::dxf
