// Writes a drawing as ASCII DXF R2000. Output depends only on the document (no clock, locale or
// hash order), so a save, a load and a save give the same bytes.

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cad/dxf/angles.h"
#include "cad/dxf/disk_file.h"
#include "support/disk_file.h"
#include "cad/dxf/dxf_file.h"
#include "cad/dxf/entity_layouts.h"
#include "cad/dxf/file_format.h"
#include "cad/dxf/group_codes.h"
#include "cad/dxf/group_writer.h"
#include "support/background_task.h"

namespace duvra::dxf {

namespace {

using cad::HandleId;
using cad::Point3;

// Header variables written at fixed places; a value kept from a read file wins over the default.
constexpr std::string_view kInsBase = "$INSBASE";
constexpr std::string_view kInsUnits = "$INSUNITS";
constexpr int kInsUnitsMetres = 6;

// The layer of the records that stand for a block's start and end and for the sheet itself.
const std::string kLayerZero = "0";

bool IsHandledHeaderVariable(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "$ACADVER", "$DWGCODEPAGE", "$INSBASE", "$EXTMIN",    "$EXTMAX",   "$LIMMIN",
      "$LIMMAX",  "$TILEMODE",    "$CLAYER",  "$TEXTSTYLE", "$INSUNITS", "$HANDSEED"};
  for (std::string_view known : kNames)
    if (known == name) return true;
  return false;
}

// Leading 102 groups ("{ACAD_REACTORS ... }", "{ACAD_XDICTIONARY ... }") belong right after the
// handle; anything else kept with the object goes after its common groups.
std::size_t LeadingGroupCount(const cad::GroupCodes& codes) {
  std::size_t i = 0;
  while (i < codes.size() && codes[i].code == 102) {
    ++i;
    while (i < codes.size() && !(codes[i].code == 102 && codes[i].value == "}")) ++i;
    if (i < codes.size()) ++i;
  }
  return i;
}

// The loops after the first of each region saved, with their handles.
using RegionLoopHandles = std::unordered_map<const cad::Region*, std::vector<HandleId>>;

// Writes entities, and the groups that other records share with them, into a GroupWriter of its
// own. It reads the drawing and changes nothing, so that several can write entities of one
// drawing at once.
class RecordWriter {
 public:
  explicit RecordWriter(const RegionLoopHandles& regionLoopHandles)
      : regionLoopHandles_(regionLoopHandles) {}

  GroupWriter& Out() { return out_; }

  void WriteEntity(const cad::Entity& entity, HandleId owner, bool paper) {
    using Write = void (RecordWriter::*)(const cad::Entity&, HandleId, bool);
    struct TypeWrite {
      cad::EntityType type;
      Write write;
    };
    using cad::EntityType;
    static constexpr TypeWrite kWrites[] = {
        {EntityType::Line, &RecordWriter::WriteDrawn<cad::Line, kLineLayout>},
        {EntityType::Circle, &RecordWriter::WriteDrawn<cad::Circle, kCircleLayout>},
        {EntityType::Text, &RecordWriter::WriteDrawn<cad::Text, kTextLayout>},
        {EntityType::Point, &RecordWriter::WriteDrawn<cad::PointEntity, kPointLayout>},
        {EntityType::LwPolyline, &RecordWriter::WriteDrawn<cad::LwPolyline, kLwPolylineLayout>},
        {EntityType::Polyline, &RecordWriter::WritePolyline},
        {EntityType::Region, &RecordWriter::WriteRegion},
        {EntityType::Solid, &RecordWriter::WriteDrawn<cad::Solid, kSolidLayout>},
        {EntityType::Insert, &RecordWriter::WriteInsert},
        {EntityType::Attribute, nullptr},  // an attribute is written with its insert
        {EntityType::AttributeDefinition,
         &RecordWriter::WriteDrawn<cad::AttributeDefinition, kAttributeDefinitionLayout>},
        {EntityType::Viewport, &RecordWriter::WriteDrawn<cad::Viewport, kViewportLayout>},
        {EntityType::Opaque, &RecordWriter::WriteOpaque},
        {EntityType::Arc, &RecordWriter::WriteDrawn<cad::Arc, kArcLayout>},
    };
    static_assert(ByTypeInOrder(kWrites), "one writer per entity type, in the types' order");
    if (const Write write = kWrites[static_cast<std::size_t>(entity.Type())].write)
      (this->*write)(entity, owner, paper);
  }

 protected:
  // ---- Generic groups ------------------------------------------------------------------------

  void Group(const cad::GroupCode& group) {
    if (KindOfCode(group.code) == ValueKind::Text)
      out_.Text(group.code, group.value);
    else
      out_.Verbatim(group.code, group.value);
  }

  void Groups(const cad::GroupCodes& codes, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) Group(codes[i]);
  }

  void Value(int code, const cad::Value& value) {
    if (value.IsPoint()) {
      const Point3 p = value.ToPoint();
      out_.Point(code, p.x, p.y, p.z);
      return;
    }
    switch (KindOfCode(code)) {
      case ValueKind::Real: out_.Real(code, value.ToNumberVB()); break;
      case ValueKind::Integer: {
        const double number = value.ToNumberVB();
        out_.Integer(code,
                     std::isfinite(number) ? static_cast<std::int64_t>(std::llround(number)) : 0);
        break;
      }
      default: out_.Text(code, value.IsText() ? value.Text() : value.ToTextVB()); break;
    }
  }

  void CodedValues(const cad::CodedValues& data) {
    for (std::size_t i = 0; i < data.codes.size(); ++i) Value(data.codes[i], data.values[i]);
  }

  void ObjectStart(std::string_view type, const cad::DbObject& object, HandleId owner) {
    out_.Verbatim(0, type);
    out_.Handle(5, object.Handle());
    Groups(object.ExtraCodes(), 0, LeadingGroupCount(object.ExtraCodes()));
    out_.Handle(330, owner);
  }

  void Point(int code, const Point3& p) { out_.Point(code, p.x, p.y, p.z); }

  void NonZeroReal(int code, double value) {
    if (value != 0.0) out_.Real(code, value);
  }

  void EntityStart(const cad::Entity& entity, HandleId owner, bool paper) {
    ObjectStart(cad::InfoOf(entity.Type()).dxfName, entity, owner);
    CommonGroups(entity, entity.Layer(), entity.Color(), paper);
  }

  void CommonGroups(const cad::Entity& entity, const std::string& layer, int color, bool paper) {
    WriteFields(out_, kCommonLayout, CommonRecordOf(entity.FileProps(), layer, color, paper));
    const auto& extra = entity.ExtraCodes();
    Groups(extra, LeadingGroupCount(extra), extra.size());
  }

  void XData(const cad::Entity& entity) {
    const cad::PackedXData* records = entity.PackedXDataRecords();
    if (records == nullptr) return;
    records->ForEachItem([&](std::int16_t code, const cad::Value* value, std::string_view text) {
      if (value != nullptr) {
        Value(code, *value);
      } else {
        const ValueKind kind = KindOfCode(code);
        if (kind == ValueKind::Real || kind == ValueKind::Integer)
          Value(code, cad::Value(std::string(text)));
        else
          out_.Text(code, text);  // as Value writes a text
      }
    });
  }

  // An entity whose record is its layout's groups and its extended data, nothing more.
  template <class EntityClass, const auto& layout>
  void WriteDrawn(const cad::Entity& entity, HandleId owner, bool paper) {
    const auto& drawn = static_cast<const EntityClass&>(entity);
    EntityStart(drawn, owner, paper);
    WriteFields(out_, layout, RecordOf(drawn));
    XData(drawn);
  }

  // The common groups of the records that follow an entity: its layer and space, nothing more.
  static CommonRecord FollowerGroups(const cad::Entity& parent, bool paper) {
    return CommonRecordOf({}, parent.Layer(), cad::kColorByLayer, paper);
  }

  void SequenceEnd(HandleId handle, HandleId owner, const CommonRecord& common) {
    out_.Verbatim(0, "SEQEND");
    out_.Handle(5, handle);
    out_.Handle(330, owner);
    WriteFields(out_, kCommonLayout, common);
  }

  void WritePolyline(const cad::Entity& entity, HandleId owner, bool paper) {
    const auto& polyline = static_cast<const cad::Polyline&>(entity);
    EntityStart(polyline, owner, paper);
    WriteFields(out_, kPolylineLayout, RecordOf(polyline));
    XData(polyline);
    const CommonRecord common = FollowerGroups(polyline, paper);
    for (const cad::PolylineVertex& vertex : polyline.Vertices()) {
      out_.Verbatim(0, "VERTEX");
      out_.Handle(5, vertex.handle);
      out_.Handle(330, polyline.Handle());
      WriteFields(out_, kCommonLayout, common);
      WriteFields(out_, kVertexLayout, RecordOf(polyline, vertex));
    }
    SequenceEnd(polyline.SeqEndHandle(), polyline.Handle(), common);
  }

  void WriteRegion(const cad::Entity& entity, HandleId owner, bool paper) {
    const auto& region = static_cast<const cad::Region&>(entity);
    const auto& loops = region.Loops();
    static const std::vector<HandleId> kNoHandles;
    const auto found = regionLoopHandles_.find(&region);
    const std::vector<HandleId>& extraHandles =
        found != regionLoopHandles_.end() ? found->second : kNoHandles;
    for (std::size_t i = 0; i < loops.size(); ++i) {
      const auto& loop = loops[i];
      out_.Verbatim(0, "LWPOLYLINE");
      out_.Handle(5, i == 0 ? region.Handle() : extraHandles.at(i - 1));
      if (i == 0) Groups(region.ExtraCodes(), 0, LeadingGroupCount(region.ExtraCodes()));
      out_.Handle(330, owner);
      CommonGroups(region, region.Layer(), region.Color(), paper);
      out_.Verbatim(100, "AcDbPolyline");
      out_.Integer(90, static_cast<std::int64_t>(loop.size()));
      out_.Integer(70, 1);
      NonZeroReal(38, loop.empty() ? 0.0 : loop.front().z);
      for (const Point3& p : loop) out_.Point2(10, p.x, p.y);
      if (i == 0) XData(region);
      out_.Verbatim(1001, kRegionApplication);
      out_.Integer(1070, static_cast<std::int64_t>(i));
      out_.Integer(1070, static_cast<std::int64_t>(loops.size()));
      out_.Integer(1070, region.IsOuter() ? 1 : 0);
    }
  }

  void WriteInsert(const cad::Entity& entity, HandleId owner, bool paper) {
    const auto& insert = static_cast<const cad::Insert&>(entity);
    EntityStart(insert, owner, paper);
    WriteFields(out_, kInsertLayout, RecordOf(insert));
    XData(insert);
    const std::vector<cad::Attribute*> attributes = insert.GetAttributes();
    if (attributes.empty()) return;
    for (const cad::Attribute* attribute : attributes)
      WriteDrawn<cad::Attribute, kAttributeLayout>(*attribute, insert.Handle(), paper);
    SequenceEnd(insert.SeqEndHandle(), insert.Handle(), FollowerGroups(insert, paper));
  }

  void WriteOpaque(const cad::Entity& drawn, HandleId owner, bool) {
    const auto& entity = static_cast<const cad::OpaqueEntity&>(drawn);
    out_.Verbatim(0, entity.DxfName());
    out_.Handle(5, entity.Handle());
    const auto& extra = entity.ExtraCodes();
    Groups(extra, 0, LeadingGroupCount(extra));
    out_.Handle(330, owner);
    // The kept groups hold a place for the layer and colour, which may have changed since.
    bool colorWritten = false;
    for (const cad::GroupCode& group : entity.Codes()) {
      if (group.code == 8) {
        out_.Text(8, entity.Layer());
        if (entity.Color() != cad::kColorByLayer && !HasCode(entity.Codes(), 62)) {
          out_.Integer(62, entity.Color());
          colorWritten = true;
        }
      } else if (group.code == 62) {
        if (entity.Color() != cad::kColorByLayer && !colorWritten) out_.Integer(62, entity.Color());
        colorWritten = true;
      } else {
        Group(group);
      }
    }
    XData(entity);
  }

  static bool HasCode(const cad::GroupCodes& codes, int code) {
    for (const auto& group : codes)
      if (group.code == code) return true;
    return false;
  }

  GroupWriter out_;

 private:
  const RegionLoopHandles& regionLoopHandles_;
};

// Writes runs of entities on background tasks (support/background_task.h): consecutive entities
// in chunks, each chunk's text made by one task into a writer of its own and handed to `deliver`
// in order, on the thread that adds the entities. An entity's text depends only on the entity,
// its owner and the handles of regions' loops, so the texts joined are what one writer would have
// written.
//
// What the tasks touch: they read the entities of the chunks handed to them and what those
// entities refer to (layers' names, attributes, vertices, extended data), which nothing changes
// while a drawing is saved, and the handles of regions' loops, settled before the tasks start;
// each writes only the text of the chunk it took. The entities keep no lazily filled cache; the
// blocks' lists of live entities (which are filled lazily) are walked on the adding thread alone.
// The counts of the ring, under mutex_, say whose each chunk is.
class ParallelEntities {
 public:
  using Deliver = std::function<void(std::string_view text, std::size_t entities)>;
  // Chunks large enough that hand-overs are few: a thread woken late on a busy machine stalls the
  // others less often.
  static constexpr std::size_t kChunkEntities = 1024;

  // Up to `tasks` tasks (fewer when the system gives fewer threads; see Tasks).
  ParallelEntities(const RegionLoopHandles& regionLoopHandles, unsigned tasks, Deliver deliver)
      : deliver_(std::move(deliver)) {
    const std::size_t count = std::size_t{4} * std::max(tasks, 1U);
    chunks_.reserve(count);
    while (chunks_.size() < count) chunks_.emplace_back(regionLoopHandles);
    tasks_.reserve(tasks);
    for (unsigned k = 0; k < tasks; ++k) {
      support::BackgroundTask task([this] { Work(); });
      if (!task.Started()) break;
      tasks_.push_back(std::move(task));
    }
  }
  ~ParallelEntities() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    queued_.notify_all();
    tasks_.clear();  // waits for each
  }
  ParallelEntities(const ParallelEntities&) = delete;
  ParallelEntities& operator=(const ParallelEntities&) = delete;

  std::size_t Tasks() const { return tasks_.size(); }

  void Add(const cad::Entity& entity, HandleId owner, bool paper) {
    if (filled_ - delivered_ == chunks_.size()) DeliverOldest();
    Chunk& chunk = chunks_[filled_ % chunks_.size()];
    chunk.items.push_back({&entity, owner, paper});
    if (chunk.items.size() == kChunkEntities) Queue();
  }

  // Delivers every entity added; a failure to write one is raised here, or by Add, in the order
  // of the entities.
  void Finish() {
    if (filled_ - delivered_ < chunks_.size() && !chunks_[filled_ % chunks_.size()].items.empty())
      Queue();
    while (delivered_ != filled_) DeliverOldest();
  }

 private:
  struct Item {
    const cad::Entity* entity;
    HandleId owner;
    bool paper;
  };
  struct Chunk {
    explicit Chunk(const RegionLoopHandles& regionLoopHandles) : writer(regionLoopHandles) {}
    std::vector<Item> items;
    RecordWriter writer;  // keeps its memory from one use of the chunk to the next
    std::exception_ptr failure;
    bool done = false;
  };

  void Queue() {
    {
      const std::lock_guard lock(mutex_);
      ++filled_;
    }
    queued_.notify_one();
  }

  void DeliverOldest() {
    Chunk& chunk = chunks_[delivered_ % chunks_.size()];
    {
      std::unique_lock lock(mutex_);
      if (!chunk.done) {
        awaited_ = &chunk;
        written_.wait(lock, [&] { return chunk.done; });
        awaited_ = nullptr;
      }
      chunk.done = false;
    }
    ++delivered_;
    const std::size_t entities = chunk.items.size();
    chunk.items.clear();
    if (chunk.failure) std::rethrow_exception(std::exchange(chunk.failure, nullptr));
    deliver_(chunk.writer.Out().Text(), entities);
    chunk.writer.Out().Clear();
  }

  void Work() {
    std::unique_lock lock(mutex_);
    while (true) {
      queued_.wait(lock, [&] { return stopping_ || taken_ != filled_; });
      if (stopping_) return;
      Chunk& chunk = chunks_[taken_++ % chunks_.size()];
      lock.unlock();
      try {
        for (const Item& item : chunk.items)
          chunk.writer.WriteEntity(*item.entity, item.owner, item.paper);
      } catch (...) {
        chunk.failure = std::current_exception();
      }
      lock.lock();
      chunk.done = true;
      // The adding thread waits for one chunk at a time: it is woken for that one only.
      if (awaited_ == &chunk) written_.notify_one();
    }
  }

  Deliver deliver_;
  // A ring of chunks: those from delivered_ to filled_ are queued, those to taken_ taken by a
  // task; the one at filled_ is being filled. Counts, not places in the ring.
  std::vector<Chunk> chunks_;
  std::size_t delivered_ = 0, taken_ = 0, filled_ = 0;
  std::mutex mutex_;
  std::condition_variable queued_, written_;
  const Chunk* awaited_ = nullptr;  // the chunk the adding thread waits for
  bool stopping_ = false;
  std::vector<support::BackgroundTask> tasks_;  // started once the rest is ready
};

// The pieces of a text written to a file on a background task, each while the next is made.
// Where no task can be started, each piece is written as it is put.
//
// What the task touches: the piece handed over, which the putting thread leaves alone until it
// gets it back by the next Put, and the file, which that thread leaves alone until Finish. The
// flag busy_, under mutex_, says whose the piece is. A failure to write is raised by the next Put
// or by Finish.
class PiecesToFile {
 public:
  explicit PiecesToFile(support::ReplacingFile& file) : file_(file) {
    task_ = support::BackgroundTask([this] { Run(); });
  }
  ~PiecesToFile() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    task_ = support::BackgroundTask();  // waits for it
  }
  PiecesToFile(const PiecesToFile&) = delete;
  PiecesToFile& operator=(const PiecesToFile&) = delete;

  // Takes the first `size` bytes of `piece` to write, leaving in `piece` the string of a piece
  // written before (of any contents).
  void Put(std::string& piece, std::size_t size) {
    if (!task_.Started()) {
      file_.Write(std::string_view(piece).substr(0, size));
      return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    if (failure_) std::rethrow_exception(failure_);
    std::swap(piece, piece_);
    pieceSize_ = size;
    busy_ = true;
    lock.unlock();
    changed_.notify_all();
  }

  // Waits until every piece put is written.
  void Finish() {
    if (!task_.Started()) return;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [&] { return busy_ || stopping_; });
      if (!busy_) return;
      lock.unlock();
      std::exception_ptr failure;
      try {
        file_.Write(std::string_view(piece_).substr(0, pieceSize_));
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure && !failure_) failure_ = failure;
      busy_ = false;
      changed_.notify_all();
      if (failure_) return;  // nothing more is written
    }
  }

  support::ReplacingFile& file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string piece_;  // its first pieceSize_ bytes being written while busy_
  std::size_t pieceSize_ = 0;
  bool busy_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  support::BackgroundTask task_;  // started once the rest is ready
};

class Writer : private RecordWriter {
 public:
  explicit Writer(cad::Document& document) : RecordWriter(regionLoops_), doc_(document) {}

  std::string Write() {
    WriteAll();
    return std::move(out_.Data());
  }

  // The same text handed to `sink` in pieces, with the share written told to `progress` (when
  // given) at the start, every few thousand entities and after each piece (however large the
  // entities); SaveStopped when it answers false. Long runs of entities are written on background
  // tasks (ParallelEntities); `progress` is called on this thread and must not change the drawing.
  void Write(GroupWriter::Sink sink, const SaveProgress& progress) {
    entitiesOnTasks_ = true;
    if (progress) {
      progress_ = &progress;
      entitiesToWrite_ = EntitiesToWrite();
      ReportProgress();
      sink = [this, put = std::move(sink)](std::string& piece, std::size_t size) {
        put(piece, size);
        ReportProgress();
      };
    }
    out_.SetSink(std::move(sink), kPieceBytes);
    WriteAll();
    out_.Flush();
  }

 private:
  // Entities between two reports: a few megabytes of text at most, so that a stop is answered
  // within a few hundredths of a second.
  static constexpr std::size_t kEntitiesPerReport = 4096;
  // The text goes to the file a megabyte at a time, so that the text held in memory stays small.
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  // A task a core but the adding thread's, up to six: three left the file waiting on the road's
  // drawing of 10,000 lines, and on eight cores six saved it fastest (bench/README.md). A machine
  // of two cores still gets one.
  static constexpr unsigned kMostTasks = 6;

  std::size_t EntitiesToWrite() {
    std::size_t count = 0;
    for (const cad::Block* block : doc_.Blocks().All())
      if (!block->IsLayout()) count += block->Count();
    return count + doc_.ModelSpace().Count() + doc_.PaperSpace().Count();
  }

  void ReportProgress() {
    const double share = entitiesToWrite_ == 0 ? 0.0
                                               : static_cast<double>(entitiesWritten_) /
                                                     static_cast<double>(entitiesToWrite_);
    if (!(*progress_)(std::min(share, 1.0))) throw SaveStopped("the save was stopped");
  }

  // Tells the progress at every kEntitiesPerReport entities written.
  void CountEntities(std::size_t count) {
    const std::size_t before = entitiesWritten_;
    entitiesWritten_ += count;
    if (progress_ != nullptr &&
        entitiesWritten_ / kEntitiesPerReport != before / kEntitiesPerReport)
      ReportProgress();
  }

  // The entities of `block` in order: a run of more than a chunk on background tasks when they
  // can be started, their texts joined here; else one by one.
  void WriteEntities(const cad::Block& block, HandleId owner, bool paper) {
    if (block.Count() > ParallelEntities::kChunkEntities && StartTasks()) {
      block.ForEach([&](const cad::Entity& entity) { parallel_->Add(entity, owner, paper); });
      parallel_->Finish();
      return;
    }
    block.ForEach([&](const cad::Entity& entity) {
      WriteEntity(entity, owner, paper);
      CountEntities(1);
    });
  }

  bool StartTasks() {
    if (!entitiesOnTasks_) return false;
    if (!parallel_) {
      const unsigned cores = std::max(std::thread::hardware_concurrency(), 2U);
      parallel_ =
          std::make_unique<ParallelEntities>(regionLoops_, std::min(cores - 1, kMostTasks),
                                             [this](std::string_view text, std::size_t entities) {
                                               out_.Append(text);
                                               CountEntities(entities);
                                             });
    }
    return parallel_->Tasks() > 0;
  }

  void WriteAll() {
    PrepareHandles();
    WriteHeader();
    WriteClasses();
    WriteTables();
    WriteBlocks();
    WriteEntitiesSection();
    WriteObjects();
    out_.Verbatim(0, "EOF");
  }

  // ---- Handles -------------------------------------------------------------------------------

  void EnsureHandle(HandleId& handle) {
    if (handle == 0) handle = doc_.NewHandle();
  }

  template <class Table>
  void EnsureTableHandle(Table& table) {
    if (table.TableHandle() == 0) table.SetTableHandle(doc_.NewHandle());
  }

  void PrepareHandles() {
    EnsureTableHandle(doc_.Linetypes());
    EnsureTableHandle(doc_.Layers());
    EnsureTableHandle(doc_.TextStyles());
    EnsureTableHandle(doc_.RegisteredApplications());
    EnsureTableHandle(doc_.Blocks());
    for (std::string_view key :
         {file_handle::kVportTable, file_handle::kViewTable, file_handle::kUcsTable,
          file_handle::kDimStyleTable, file_handle::kActiveVport, file_handle::kStandardDimStyle,
          file_handle::kGroupDictionary, file_handle::kLayoutDictionary})
      EnsureHandle(doc_.FileHandle(key));
    for (cad::Block* block : doc_.Blocks().All()) {
      if (block->BeginHandle() == 0) block->SetBeginHandle(doc_.NewHandle());
      if (block->EndHandle() == 0) block->SetEndHandle(doc_.NewHandle());
      if (block->IsLayout() && block->LayoutHandle() == 0) block->SetLayoutHandle(doc_.NewHandle());
    }
    if (NeedsPaperViewport()) EnsureHandle(doc_.FileHandle(file_handle::kPaperViewport));
    PrepareRegions(doc_.ModelSpace());
    PrepareRegions(doc_.PaperSpace());
  }

  // A region is saved as one closed polyline per loop; loops after the first need handles of
  // their own, and the marker application must be registered.
  void PrepareRegions(const cad::Block& space) {
    space.ForEach([&](cad::Entity& entity) {
      if (entity.Type() != cad::EntityType::Region) return;
      doc_.RegisteredApplications().Add(kRegionApplication);
      const auto& region = static_cast<const cad::Region&>(entity);
      std::vector<HandleId>& handles = regionLoops_[&region];
      // Kept in the document so that every save gives the loops the same handles.
      for (std::size_t i = 1; i < region.Loops().size(); ++i) {
        HandleId& handle = doc_.FileHandle(file_handle::RegionLoop(region.Handle(), i));
        EnsureHandle(handle);
        handles.push_back(handle);
      }
    });
  }

  // ---- Header, classes, tables ----------------------------------------------------------------

  const cad::HeaderVariable* KeptHeader(std::string_view name) {
    for (const auto& variable : doc_.ExtraHeader())
      if (variable.name == name) return &variable;
    return nullptr;
  }

  void HeaderName(std::string_view name) { out_.Verbatim(9, name); }

  void HeaderPoint(std::string_view name, double x, double y, double z) {
    HeaderName(name);
    out_.Point(10, x, y, z);
  }

  void WriteHeader() {
    out_.Verbatim(0, "SECTION");
    out_.Verbatim(2, "HEADER");
    HeaderName("$ACADVER");
    out_.Verbatim(1, kWrittenVersion);
    HeaderName("$DWGCODEPAGE");
    out_.Verbatim(3, kWrittenCodePage);
    if (const auto* kept = KeptHeader(kInsBase)) {
      HeaderName(kInsBase);
      Groups(kept->codes, 0, kept->codes.size());
    } else {
      HeaderPoint(kInsBase, 0, 0, 0);
    }
    const cad::Box2 extents = doc_.Extents(doc_.ModelSpace());
    HeaderPoint("$EXTMIN", extents.minX, extents.minY, 0);
    HeaderPoint("$EXTMAX", extents.maxX, extents.maxY, 0);
    cad::Box2 limits = doc_.Limits();
    if (limits.IsEmpty()) limits = cad::Box2::Of(cad::kDefaultLimitsMin, cad::kDefaultLimitsMax);
    HeaderName("$LIMMIN");
    out_.Point2(10, limits.minX, limits.minY);
    HeaderName("$LIMMAX");
    out_.Point2(10, limits.maxX, limits.maxY);
    HeaderName("$TILEMODE");
    out_.Integer(70, doc_.ActiveSpace() == 1 ? 1 : 0);
    HeaderName("$CLAYER");
    out_.Text(8, doc_.ActiveLayer().Name());
    HeaderName("$TEXTSTYLE");
    out_.Text(7, doc_.ActiveTextStyle().Name());
    if (const auto* kept = KeptHeader(kInsUnits)) {
      HeaderName(kInsUnits);
      Groups(kept->codes, 0, kept->codes.size());
    } else {
      HeaderName(kInsUnits);
      out_.Integer(70, kInsUnitsMetres);
    }
    HeaderName("$HANDSEED");
    out_.Handle(5, doc_.HandleSeed());
    for (const auto& variable : doc_.ExtraHeader()) {
      if (IsHandledHeaderVariable(variable.name)) continue;
      HeaderName(variable.name);
      Groups(variable.codes, 0, variable.codes.size());
    }
    out_.Verbatim(0, "ENDSEC");
  }

  void WriteClasses() {
    out_.Verbatim(0, "SECTION");
    out_.Verbatim(2, "CLASSES");
    out_.Verbatim(0, "CLASS");
    out_.Verbatim(1, "LAYOUT");
    out_.Verbatim(2, "AcDbLayout");
    out_.Verbatim(3, "ObjectDBX Classes");
    out_.Integer(90, 0);
    out_.Integer(280, 0);
    out_.Integer(281, 0);
    out_.Verbatim(0, "ENDSEC");
  }

  void TableStart(std::string_view name, HandleId handle, std::size_t count) {
    out_.Verbatim(0, "TABLE");
    out_.Verbatim(2, name);
    out_.Handle(5, handle);
    out_.Handle(330, 0);
    out_.Verbatim(100, "AcDbSymbolTable");
    out_.Integer(70, static_cast<std::int64_t>(count));
  }

  void TableEnd() { out_.Verbatim(0, "ENDTAB"); }

  void RecordStart(std::string_view type, const cad::DbObject& record, HandleId table,
                   std::string_view subclass) {
    ObjectStart(type, record, table);
    out_.Verbatim(100, "AcDbSymbolTableRecord");
    out_.Verbatim(100, subclass);
  }

  std::size_t KeptCount(std::string_view table) {
    std::size_t count = 0;
    for (const auto& record : doc_.FileTableRecords()) count += record.table == table ? 1 : 0;
    return count;
  }

  // Records of other programs in tables the drawing does not model, written back as read.
  void KeptRecords(std::string_view table) {
    for (const auto& record : doc_.FileTableRecords()) {
      if (record.table != table) continue;
      out_.Verbatim(0, record.table);
      out_.Handle(table == "DIMSTYLE" ? 105 : 5, record.handle);
      Groups(record.codes, 0, record.codes.size());
    }
  }

  void WriteTables() {
    out_.Verbatim(0, "SECTION");
    out_.Verbatim(2, "TABLES");
    WriteVportTable();
    WriteLinetypeTable();
    WriteLayerTable();
    WriteStyleTable();
    TableStart("VIEW", doc_.FileHandle(file_handle::kViewTable), KeptCount("VIEW"));
    KeptRecords("VIEW");
    TableEnd();
    TableStart("UCS", doc_.FileHandle(file_handle::kUcsTable), KeptCount("UCS"));
    KeptRecords("UCS");
    TableEnd();
    WriteAppIdTable();
    WriteDimStyleTable();
    WriteBlockRecordTable();
    out_.Verbatim(0, "ENDSEC");
  }

  void WriteVportTable() {
    const HandleId table = doc_.FileHandle(file_handle::kVportTable);
    TableStart("VPORT", table, 1 + KeptCount("VPORT"));
    const cad::ViewState view = doc_.ModelView();
    out_.Verbatim(0, "VPORT");
    out_.Handle(5, doc_.FileHandle(file_handle::kActiveVport));
    out_.Handle(330, table);
    out_.Verbatim(100, "AcDbSymbolTableRecord");
    out_.Verbatim(100, "AcDbViewportTableRecord");
    out_.Verbatim(2, "*Active");
    out_.Integer(70, 0);
    out_.Point2(10, 0, 0);
    out_.Point2(11, 1, 1);
    out_.Point2(12, view.center.x, view.center.y);
    out_.Point2(13, 0, 0);
    out_.Point2(14, 1, 1);
    out_.Point2(15, 1, 1);
    out_.Point(16, 0, 0, 1);
    out_.Point(17, 0, 0, 0);
    out_.Real(40, view.height);
    out_.Real(41, view.height > 0 ? view.width / view.height : 1.0);
    out_.Real(42, 50);
    out_.Real(43, 0);
    out_.Real(44, 0);
    out_.Real(50, 0);
    out_.Real(51, 0);
    out_.Integer(71, 0);
    out_.Integer(72, 1000);
    out_.Integer(73, 1);
    out_.Integer(74, 3);
    out_.Integer(75, 0);
    out_.Integer(76, 0);
    out_.Integer(77, 0);
    out_.Integer(78, 0);
    KeptRecords("VPORT");
    TableEnd();
  }

  void WriteLinetypeTable() {
    auto& table = doc_.Linetypes();
    TableStart("LTYPE", table.TableHandle(), table.Count());
    for (const cad::Linetype& linetype : table) {
      ObjectStart("LTYPE", linetype, table.TableHandle());
      WriteFields(out_, kLinetypeLayout, RecordOf(linetype));
      if (linetype.Pattern().empty()) {
        out_.Integer(72, 65);
        out_.Integer(73, 0);
        out_.Real(40, 0);
      } else {
        Groups(linetype.Pattern(), 0, linetype.Pattern().size());
      }
    }
    TableEnd();
  }

  void WriteLayerTable() {
    auto& table = doc_.Layers();
    TableStart("LAYER", table.TableHandle(), table.Count());
    for (const cad::Layer& layer : table) {
      ObjectStart("LAYER", layer, table.TableHandle());
      WriteFields(out_, kLayerLayout, RecordOf(layer));
      const auto& extra = layer.ExtraCodes();
      Groups(extra, LeadingGroupCount(extra), extra.size());
    }
    TableEnd();
  }

  void WriteStyleTable() {
    auto& table = doc_.TextStyles();
    TableStart("STYLE", table.TableHandle(), table.Count());
    for (const cad::TextStyle& style : table) {
      ObjectStart("STYLE", style, table.TableHandle());
      WriteFields(out_, kStyleLayout, RecordOf(style));
    }
    TableEnd();
  }

  void WriteAppIdTable() {
    auto& table = doc_.RegisteredApplications();
    TableStart("APPID", table.TableHandle(), table.Count());
    for (const cad::RegisteredApplication& application : table) {
      RecordStart("APPID", application, table.TableHandle(), "AcDbRegAppTableRecord");
      out_.Text(2, application.Name());
      out_.Integer(70, application.Flags());
    }
    TableEnd();
  }

  void WriteDimStyleTable() {
    const HandleId table = doc_.FileHandle(file_handle::kDimStyleTable);
    TableStart("DIMSTYLE", table, 1 + KeptCount("DIMSTYLE"));
    out_.Verbatim(100, "AcDbDimStyleTable");
    out_.Verbatim(0, "DIMSTYLE");
    out_.Handle(105, doc_.FileHandle(file_handle::kStandardDimStyle));
    out_.Handle(330, table);
    out_.Verbatim(100, "AcDbSymbolTableRecord");
    out_.Verbatim(100, "AcDbDimStyleTableRecord");
    out_.Verbatim(2, "Standard");
    out_.Integer(70, 0);
    KeptRecords("DIMSTYLE");
    TableEnd();
  }

  void WriteBlockRecordTable() {
    auto& blocks = doc_.Blocks();
    const std::vector<cad::Block*> all = blocks.All();
    TableStart("BLOCK_RECORD", blocks.TableHandle(), all.size());
    for (const cad::Block* block : all) {
      RecordStart("BLOCK_RECORD", *block, blocks.TableHandle(), "AcDbBlockTableRecord");
      out_.Text(2, block->Name());
      if (block->IsLayout()) out_.Handle(340, block->LayoutHandle());
      const auto& extra = block->ExtraCodes();
      Groups(extra, LeadingGroupCount(extra), extra.size());
    }
    TableEnd();
  }

  // ---- Blocks and entities -------------------------------------------------------------------

  // A block's BLOCK and ENDBLK records sit on layer "0", in paper space for the sheet's block.
  static CommonRecord BlockMarkerGroups(const cad::Block& block) {
    return CommonRecordOf({}, kLayerZero, cad::kColorByLayer, block.IsPaperSpace());
  }

  void WriteBlocks() {
    out_.Verbatim(0, "SECTION");
    out_.Verbatim(2, "BLOCKS");
    for (const cad::Block* block : doc_.Blocks().All()) {
      out_.Verbatim(0, "BLOCK");
      out_.Handle(5, block->BeginHandle());
      out_.Handle(330, block->Handle());
      WriteFields(out_, kCommonLayout, BlockMarkerGroups(*block));
      out_.Verbatim(100, "AcDbBlockBegin");
      out_.Text(2, block->Name());
      out_.Integer(70, block->Flags());
      Point(10, block->Origin());
      out_.Text(3, block->Name());
      out_.Verbatim(1, "");
      if (!block->Description().empty()) out_.Text(4, block->Description());
      if (!block->IsLayout()) WriteEntities(*block, block->Handle(), false);
      out_.Verbatim(0, "ENDBLK");
      out_.Handle(5, block->EndHandle());
      out_.Handle(330, block->Handle());
      WriteFields(out_, kCommonLayout, BlockMarkerGroups(*block));
      out_.Verbatim(100, "AcDbBlockEnd");
    }
    out_.Verbatim(0, "ENDSEC");
  }

  bool NeedsPaperViewport() {
    const cad::Block& paper = doc_.PaperSpace();
    if (paper.Count() == 0) return false;
    bool hasOverall = false;
    paper.ForEach([&](const cad::Entity& entity) {
      if (entity.Type() == cad::EntityType::Viewport &&
          static_cast<const cad::Viewport&>(entity).Id() == 1)
        hasOverall = true;
    });
    return !hasOverall;
  }

  void WriteEntitiesSection() {
    out_.Verbatim(0, "SECTION");
    out_.Verbatim(2, "ENTITIES");
    const cad::Block& model = doc_.ModelSpace();
    WriteEntities(model, model.Handle(), false);
    const cad::Block& paper = doc_.PaperSpace();
    if (NeedsPaperViewport()) WriteOverallPaperViewport(paper);
    WriteEntities(paper, paper.Handle(), true);
    out_.Verbatim(0, "ENDSEC");
  }

  // The viewport that stands for the sheet itself; the reader reads it back as an ordinary one.
  void WriteOverallPaperViewport(const cad::Block& paper) {
    const cad::ViewState view = doc_.PaperView();
    out_.Verbatim(0, "VIEWPORT");
    out_.Handle(5, doc_.FileHandle(file_handle::kPaperViewport));
    out_.Handle(330, paper.Handle());
    WriteFields(out_, kCommonLayout, CommonRecordOf({}, kLayerZero, cad::kColorByLayer, true));
    WriteFields(out_, kViewportLayout,
                ViewportRecordOf({view.center, view.width, view.height, 1, 1, true, view.center,
                                  view.height, 0}));
  }

  // ---- Objects --------------------------------------------------------------------------------

  void WriteObjects() {
    out_.Verbatim(0, "SECTION");
    out_.Verbatim(2, "OBJECTS");
    cad::Dictionary& root = doc_.Dictionaries();
    const HandleId groups = doc_.FileHandle(file_handle::kGroupDictionary);
    const HandleId layouts = doc_.FileHandle(file_handle::kLayoutDictionary);
    cad::Block& model = doc_.ModelSpace();
    cad::Block& paper = doc_.PaperSpace();

    // Groups read from another program's file sit in the root dictionary itself.
    const bool groupsKept = root.Find(file_handle::kGroupDictionary) != nullptr;
    DictionaryStart(root, 0);
    if (!groupsKept) {
      out_.Text(3, file_handle::kGroupDictionary);
      out_.Handle(350, groups);
    }
    out_.Text(3, file_handle::kLayoutDictionary);
    out_.Handle(350, layouts);
    DictionaryEntries(root);

    if (!groupsKept) PlainDictionary(groups, root.Handle(), {});
    std::vector<Entry> layoutEntries = {{"Model", model.LayoutHandle()},
                                        {"Layout1", paper.LayoutHandle()}};
    for (const auto& object : doc_.LooseObjects())  // other programs' further layouts
      if (object->DxfName() == "LAYOUT")
        layoutEntries.push_back({LayoutName(*object), object->Handle()});
    PlainDictionary(layouts, root.Handle(), layoutEntries);
    Layout(model.LayoutHandle(), layouts, "Model", 0, model.Handle());
    Layout(paper.LayoutHandle(), layouts, "Layout1", 1, paper.Handle());

    DictionaryChildren(root);
    for (const auto& object : doc_.LooseObjects()) OpaqueObject(*object);
    out_.Verbatim(0, "ENDSEC");
  }

  void DictionaryStart(const cad::Dictionary& dictionary, HandleId owner) {
    ObjectStart("DICTIONARY", dictionary, owner);
    out_.Verbatim(100, "AcDbDictionary");
    if (dictionary.HardOwner()) out_.Integer(280, 1);
    out_.Integer(281, dictionary.DuplicateRecordCloning());
  }

  void DictionaryEntries(const cad::Dictionary& dictionary) {
    const int pointerCode = dictionary.HardOwner() ? 360 : 350;
    for (std::size_t i = 0; i < dictionary.Count(); ++i) {
      out_.Text(3, dictionary.KeyAt(i));
      out_.Handle(pointerCode, dictionary.ObjectAt(i).Handle());
    }
  }

  void DictionaryChildren(const cad::Dictionary& dictionary) {
    for (std::size_t i = 0; i < dictionary.Count(); ++i)
      Object(dictionary.ObjectAt(i), dictionary.Handle());
  }

  void Object(const cad::DbObject& object, HandleId owner) {
    switch (object.Kind()) {
      case cad::ObjectKind::Dictionary: {
        const auto& dictionary = static_cast<const cad::Dictionary&>(object);
        DictionaryStart(dictionary, owner);
        DictionaryEntries(dictionary);
        DictionaryChildren(dictionary);
        break;
      }
      case cad::ObjectKind::XRecord: {
        const auto& record = static_cast<const cad::XRecord&>(object);
        ObjectStart("XRECORD", record, owner);
        out_.Verbatim(100, "AcDbXrecord");
        out_.Integer(280, record.DuplicateRecordCloning());
        CodedValues(record.GetXRecordData());
        break;
      }
      case cad::ObjectKind::OpaqueObject:
        OpaqueObject(static_cast<const cad::OpaqueObject&>(object));
        break;
      default: break;  // tables and entities never sit in dictionaries
    }
  }

  void OpaqueObject(const cad::OpaqueObject& object) {
    out_.Verbatim(0, object.DxfName());
    out_.Handle(5, object.Handle());
    Groups(object.Codes(), 0, object.Codes().size());
  }

  struct Entry {
    std::string_view key;
    HandleId handle;
  };

  static std::string_view LayoutName(const cad::OpaqueObject& layout) {
    bool inLayout = false;
    for (const auto& group : layout.Codes()) {
      if (group.code == 100)
        inLayout = group.value == "AcDbLayout";
      else if (inLayout && group.code == 1)
        return group.value;
    }
    return "Layout";
  }

  void PlainDictionary(HandleId handle, HandleId owner, const std::vector<Entry>& entries) {
    out_.Verbatim(0, "DICTIONARY");
    out_.Handle(5, handle);
    out_.Handle(330, owner);
    out_.Verbatim(100, "AcDbDictionary");
    out_.Integer(281, 1);
    for (const Entry& entry : entries) {
      out_.Text(3, entry.key);
      out_.Handle(350, entry.handle);
    }
  }

  void Layout(HandleId handle, HandleId owner, std::string_view name, int tabOrder,
              HandleId block) {
    out_.Verbatim(0, "LAYOUT");
    out_.Handle(5, handle);
    out_.Handle(330, owner);
    out_.Verbatim(100, "AcDbPlotSettings");
    out_.Verbatim(1, "");
    out_.Verbatim(2, "none_device");
    out_.Verbatim(4, "");
    out_.Verbatim(6, "");
    for (int code = 40; code <= 49; ++code) out_.Real(code, 0);
    out_.Real(140, 0);
    out_.Real(141, 0);
    out_.Real(142, 1);
    out_.Real(143, 1);
    out_.Integer(70, 688);
    out_.Integer(72, 1);
    out_.Integer(73, 0);
    out_.Integer(74, 5);
    out_.Verbatim(7, "");
    out_.Integer(75, 16);
    out_.Real(147, 1);
    out_.Real(148, 0);
    out_.Real(149, 0);
    out_.Verbatim(100, "AcDbLayout");
    out_.Text(1, name);
    out_.Integer(70, 1);
    out_.Integer(71, tabOrder);
    out_.Point2(10, 0, 0);
    out_.Point2(11, 420, 297);
    out_.Point(12, 0, 0, 0);
    out_.Point(14, 0, 0, 0);
    out_.Point(15, 0, 0, 0);
    out_.Real(146, 0);
    out_.Point(13, 0, 0, 0);
    out_.Point(16, 1, 0, 0);
    out_.Point(17, 0, 1, 0);
    out_.Integer(76, 0);
    out_.Handle(330, block);
  }

  cad::Document& doc_;
  RegionLoopHandles regionLoops_;  // settled before any entity is written
  bool entitiesOnTasks_ = false;
  std::unique_ptr<ParallelEntities> parallel_;  // once a run of entities is long enough
  const SaveProgress* progress_ = nullptr;
  std::size_t entitiesToWrite_ = 0;
  std::size_t entitiesWritten_ = 0;
};

}  // namespace

std::string WriteDxf(cad::Document& document) { return Writer(document).Write(); }

void SaveDxf(cad::Document& document, const std::string& path,
             const support::ReadOnlyQuestion& askReadOnly, const SaveProgress& progress) {
  // Written to the temporary file a megabyte at a time, not held whole in memory; a failure
  // of either the text or the file, or a stop, leaves the old file as it was.
  try {
    support::ReplacingFile file(path, askReadOnly);
    {
      // Each piece is written on a background task while the next is made.
      PiecesToFile pieces(file);
      try {
        Writer(document).Write(
            [&pieces](std::string& piece, std::size_t size) { pieces.Put(piece, size); }, progress);
      } catch (const SaveStopped& stopped) {
        throw SaveStopped(path + ": " + stopped.what());
      } catch (const Error& e) {
        throw Error(path + ": " + e.what());
      }
      pieces.Finish();
    }
    // Everything is written; a stop asked for now still keeps the old file.
    if (progress && !progress(1.0)) throw SaveStopped(path + ": the save was stopped");
    file.Commit();
  } catch (const support::ReplaceFileError& failure) {
    throw Error(failure.what());
  }
  // A relative path still gives the document a folder (reports are written beside it).
  document.SetFullName(std::filesystem::absolute(path).lexically_normal().string());
}

}  // namespace duvra::dxf
