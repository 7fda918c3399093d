#include "cad/dxf/tokenizer.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cad/dxf/error.h"
#include "cad/dxf/group_codes.h"
#include "cad/input_checks.h"
#include "support/background_task.h"

namespace duvra::dxf {

namespace {

constexpr int kMaxGroupCode = 1071;

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

std::string CodeText(int code) { return "group code " + std::to_string(code); }

// A group code is a plain whole number: "+5", "1e3" or "5.0" are not codes, whatever a number
// parser would make of them.
bool ParseGroupCode(std::string_view line, int& code) {
  line = TrimBlanks(line);
  if (line.empty() || line.size() > 4) return false;
  code = 0;
  for (char c : line) {
    if (c < '0' || c > '9') return false;
    code = code * 10 + (c - '0');
  }
  return code <= kMaxGroupCode;
}

// The code line as writers put it, right-aligned in three columns or four digits ("  0", " 10",
// "100", "1040") and a line end: `at` moves to the line's LF. False for any other line, `at` and
// `code` then as they were.
inline bool ReadWrittenCode(const char*& at, const char* end, unsigned& code) {
  if (end - at < 6) return false;
  const auto digit = [&](int k) {
    return static_cast<unsigned>(static_cast<unsigned char>(at[k]) - '0');
  };
  const unsigned d0 = digit(0), d1 = digit(1), d2 = digit(2);
  if (d2 >= 10) return false;
  unsigned value = 0;
  int length = 3;
  if (at[0] == ' ' && at[1] == ' ') {
    value = d2;
  } else if (at[0] == ' ' && d1 < 10) {
    value = d1 * 10 + d2;
  } else if (d0 < 10 && d1 < 10) {
    value = d0 * 100 + d1 * 10 + d2;
    if (const unsigned d3 = digit(3); d3 < 10) {
      value = value * 10 + d3;
      length = 4;
    }
  } else {
    return false;
  }
  const char* next = at + length;
  if (*next == '\r') ++next;
  if (*next != '\n' || value > static_cast<unsigned>(kMaxGroupCode)) return false;
  code = value;
  at = next;
  return true;
}

// The first line end from `from` on, before `end`, or null. Most value lines are short: the first
// 32 bytes are looked at here, the rest by memchr.
inline const char* FindLineEnd(const char* from, const char* end) {
#if defined(__SSE2__)
  if (end - from >= 32) {
    const __m128i lineEnd = _mm_set1_epi8('\n');
    for (int half = 0; half < 32; half += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + half));
      if (const int found = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineEnd)); found != 0)
        return from + half + __builtin_ctz(static_cast<unsigned>(found));
    }
    from += 32;
  }
#endif
  return static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
}

}  // namespace

Tokenizer::Tokenizer(std::string_view text)
    : text_(WithoutByteOrderMark(text)), skipped_(text.size() - text_.size()) {}

namespace {

// Whether a code line's start, cut off before its line end, may still be a group code: blanks,
// at most four digits, blanks (the CR of its line end last).
bool MayStillBeGroupCode(std::string_view start) {
  if (start.ends_with('\r')) start.remove_suffix(1);
  start = TrimBlanks(start);
  return start.size() <= 4 &&
         std::all_of(start.begin(), start.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::string_view kGroupCodeExpected = "a group code (a whole number from 0 to 1071)";

}  // namespace

void Tokenizer::CheckFirstCode(std::string_view head, bool whole) {
  head = WithoutByteOrderMark(head);
  if (head.empty()) return;
  const std::size_t end = head.find('\n');
  std::string_view line = head.substr(0, end);
  int code = 0;
  if (end == std::string_view::npos && !whole) {
    // The line goes on past the head. Refused when it can no longer be a code and the head
    // holds more of it than a message shows (so that it is quoted as the whole line would be).
    if (MayStillBeGroupCode(line) || line.size() <= kMostQuotedCharacters) return;
    throw Error(1, std::string(kGroupCodeExpected), QuoteForMessage(line));
  }
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (!ParseGroupCode(line, code))
    throw Error(1, std::string(kGroupCodeExpected), QuoteForMessage(line));
}

bool Tokenizer::OnlyBlankLinesLeft() {
  for (std::size_t i = position_; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  }
  return !hasLookahead_;
}

void Tokenizer::TellProgress() {
  if (readUpTo_ && position_ > kProgressMargin)
    readUpTo_(text_.data() + (position_ - kProgressMargin));
}

bool Tokenizer::ReadLine(std::string_view& line) {
  if (position_ >= text_.size()) return false;
  if (position_ >= nextProgress_) {
    TellProgress();
    nextProgress_ = position_ + kProgressStep;
  }
  const std::size_t end = text_.find('\n', position_);
  const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
  line = text_.substr(position_, stop - position_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  position_ = end == std::string_view::npos ? text_.size() : end + 1;
  ++lineNumber_;
  return true;
}

bool Tokenizer::ReadPair(GroupPair& pair) {
  // The usual pair (a code of plain digits with blanks around it, then a value line) is read
  // here in one go; anything else, faults included, by ReadPairSlowly from the same place.
  const std::size_t size = text_.size();
  if (position_ >= size || position_ >= nextProgress_) return ReadPairSlowly(pair);
  const char* const text = text_.data();
  const char* const end = text + size;
  const char* at = text + position_;
  unsigned code = 0;
  if (!ReadWrittenCode(at, end, code)) {
    while (at != end && (*at == ' ' || *at == '\t')) ++at;
    const char* const digitsStart = at;
    for (unsigned digit; at != end && (digit = static_cast<unsigned char>(*at) - '0') < 10; ++at)
      code = code * 10 + digit;
    const auto digits = at - digitsStart;
    while (at != end && (*at == ' ' || *at == '\t')) ++at;
    if (at != end && *at == '\r') ++at;
    if (digits == 0 || digits > 4 || code > kMaxGroupCode || at == end || *at != '\n')
      return ReadPairSlowly(pair);
  }
  const std::size_t valueStart = static_cast<std::size_t>(at - text) + 1;
  const char* found = valueStart < size ? FindLineEnd(text + valueStart, end) : nullptr;
  if (found == nullptr) return ReadPairSlowly(pair);  // the last line, or none: rare
  const std::size_t valueEnd = static_cast<std::size_t>(found - text);
  std::size_t valueStop = valueEnd;
  if (valueStop > valueStart && text[valueStop - 1] == '\r') --valueStop;
  pair.code = static_cast<int>(code);
  pair.hasReal = false;
  pair.line = lineNumber_ + 1;
  pair.value = std::string_view(text + valueStart, valueStop - valueStart);
  lineNumber_ += 2;
  position_ = valueEnd + 1;
  return true;
}

bool Tokenizer::ReadPairSlowly(GroupPair& pair) {
  pair.hasReal = false;
  std::string_view codeLine;
  if (!ReadLine(codeLine)) return false;
  pair.line = lineNumber_;
  int code = 0;
  if (!ParseGroupCode(codeLine, code))
    throw Error(lineNumber_, std::string(kGroupCodeExpected), QuoteForMessage(codeLine));
  pair.code = code;
  if (!ReadLine(pair.value))
    throw Error(lineNumber_ + 1, "the value of " + CodeText(pair.code), "the end of the file");
  return true;
}

const GroupPair* Tokenizer::Peek() {
  if (ahead_) return PeekAhead();
  constexpr int kComment = 999;
  while (!hasLookahead_ && ReadPair(lookahead_)) hasLookahead_ = lookahead_.code != kComment;
  return hasLookahead_ ? &lookahead_ : nullptr;
}

bool Tokenizer::TakeUnlessCode0(GroupPair& pair) {
  constexpr int kComment = 999;
  if (ahead_) {
    const GroupPair* next = PeekAhead();
    if (next == nullptr || next->code == 0) return false;
    pair = *next;
    Drop();
    return true;
  }
  if (hasLookahead_) {
    if (lookahead_.code == 0) return false;
    pair = lookahead_;
    hasLookahead_ = false;
    return true;
  }
  while (ReadPair(pair)) {
    if (pair.code == kComment) continue;
    if (pair.code != 0) return true;
    lookahead_ = pair;
    hasLookahead_ = true;
    return false;
  }
  return false;
}

GroupPair Tokenizer::Take(std::string_view expected) {
  const GroupPair* next = Peek();
  if (!next) throw Error(EndLine(), std::string(expected), "the end of the file");
  GroupPair pair = *next;
  Drop();
  return pair;
}

// ---- Reading ahead on a thread ------------------------------------------------------------------

struct Tokenizer::Batch {
  static constexpr std::size_t kNoReport = static_cast<std::size_t>(-1);

  std::vector<GroupPair> pairs;
  // Where a progress call falls that the reading of these pairs made: told as the batch is
  // begun (a batch holds one at most).
  std::size_t reportAt = kNoReport;
  // The last batch: the input ends after it, or `failure` was thrown there.
  bool last = false;
  std::exception_ptr failure;
  std::size_t endLine = 0;  // the line number and offset reached then
  std::size_t endOffset = 0;
};

// Splits the text into batches of pairs, and reads their numbers, on a background task
// (support/background_task.h), a few batches ahead of the taker. The batches go round a ring: the
// task fills the next free one and hands it over to the taker; the taker hands each back as it
// moves on to the next.
//
// The task reads the text (which nothing changes while it is read) and writes only the batches
// it fills; the taker reads only those handed over. The counts in the ring, under mutex_, say
// whose each batch is.
class Tokenizer::Ahead {
 public:
  Ahead(std::string_view text, std::size_t pairsPerBatch)
      : source_(text), pairsPerBatch_(std::max<std::size_t>(pairsPerBatch, 1)) {
    for (Batch& batch : batches_) batch.pairs.reserve(pairsPerBatch_);
    splitter_ = support::BackgroundTask([this] { Split(); });
    if (!splitter_.Started())
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  ~Ahead() { Stop(); }
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;

  // Hands back the batch taken before, if any, and waits for the next one.
  const Batch& Take() {
    std::unique_lock lock(mutex_);
    if (taken_ > 0) {
      ++handedBack_;
      if (splitterWaits_ && filled_ - handedBack_ <= kBatches / 2) freed_.notify_one();
    }
    if (filled_ == taken_) {
      readerWaits_ = true;
      filledOne_.wait(lock, [&] { return filled_ > taken_; });
      readerWaits_ = false;
    }
    return batches_[taken_++ % kBatches];
  }

 private:
  // The ring is deep, and the thread that finds it full waits until half of it is free: on a
  // busy machine a thread woken takes a while to run, which the batches ahead cover.
  static constexpr std::size_t kBatches = 16;
  static constexpr int kComment = 999;

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    freed_.notify_one();
    splitter_.Wait();
  }

  void Split() {
    std::size_t pendingReport = Batch::kNoReport;
    for (std::size_t filled = 0;; ++filled) {
      {
        std::unique_lock lock(mutex_);
        if (filled - handedBack_ == kBatches) {
          splitterWaits_ = true;
          freed_.wait(lock, [&] { return stopping_ || filled - handedBack_ <= kBatches / 2; });
          splitterWaits_ = false;
        }
        if (stopping_) return;
      }
      Batch& batch = batches_[filled % kBatches];
      Fill(batch, pendingReport);
      for (GroupPair& pair : batch.pairs) ReadNumber(pair);
      {
        const std::lock_guard lock(mutex_);
        filled_ = filled + 1;
        if (readerWaits_) filledOne_.notify_one();
      }
      if (batch.last) return;
    }
  }

  // Reads pairs into `batch` up to its size, the end of the input or a fault. A batch ends before
  // a pair whose reading begins with a progress call, so that the call opens the next batch.
  void Fill(Batch& batch, std::size_t& pendingReport) {
    batch.pairs.clear();
    batch.reportAt = std::exchange(pendingReport, Batch::kNoReport);
    try {
      while (batch.pairs.size() < pairsPerBatch_) {
        if (!batch.pairs.empty() && source_.position_ >= source_.nextProgress_) return;
        const std::size_t progressBefore = source_.nextProgress_;
        GroupPair& pair = batch.pairs.emplace_back();
        const bool read = ReadNoting(pair, batch, pendingReport, progressBefore);
        if (!read) {
          batch.pairs.pop_back();
          End(batch, nullptr);
          return;
        }
        if (pair.code == kComment) {
          batch.pairs.pop_back();
        } else {
          pair.endBytes = static_cast<std::uint8_t>(
              source_.position_ - static_cast<std::size_t>(pair.value.data() + pair.value.size() -
                                                           source_.text_.data()));
        }
        if (pendingReport != Batch::kNoReport) return;
      }
    } catch (...) {
      batch.pairs.pop_back();
      End(batch, std::current_exception());
    }
  }

  // Reads a pair; a progress call its reading made is noted in the batch, or for the next one
  // when the batch holds one already.
  bool ReadNoting(GroupPair& pair, Batch& batch, std::size_t& pendingReport,
                  std::size_t progressBefore) {
    const auto note = [&] {
      if (source_.nextProgress_ == progressBefore) return;
      const std::size_t at = source_.nextProgress_ - kProgressStep;
      (batch.reportAt == Batch::kNoReport ? batch.reportAt : pendingReport) = at;
    };
    try {
      const bool read = source_.ReadPair(pair);
      note();
      return read;
    } catch (...) {
      note();
      throw;
    }
  }

  // The value of a real, whole number or handle (a record's own handle, code 5, among them),
  // kept in the pair when it reads as one.
  static void ReadNumber(GroupPair& pair) {
    constexpr int kOwnHandle = 5;
    switch (pair.code == kOwnHandle ? ValueKind::Handle : KindOfCode(pair.code)) {
      case ValueKind::Real:
        pair.hasReal = ParseReal(pair.value, pair.real);
        pair.plain = pair.hasReal && std::fabs(pair.real) <= cad::kMaxMagnitude;
        break;
      case ValueKind::Integer:
        pair.plain = pair.hasInteger = ParseInteger(pair.value, pair.whole);
        break;
      case ValueKind::Handle: {
        std::uint64_t handle = 0;
        pair.plain = pair.hasHandle = ParseHandle(pair.value, handle);
        pair.whole = static_cast<std::int64_t>(handle);
        break;
      }
      case ValueKind::Text: pair.plain = true; break;
      case ValueKind::Binary: break;
    }
  }

  void End(Batch& batch, std::exception_ptr failure) {
    batch.last = true;
    batch.failure = std::move(failure);
    batch.endLine = source_.lineNumber_;
    batch.endOffset = source_.position_;
  }

  Tokenizer source_;  // read on the splitting thread alone
  const std::size_t pairsPerBatch_;
  std::array<Batch, kBatches> batches_;
  std::mutex mutex_;
  std::condition_variable filledOne_, freed_;
  std::size_t filled_ = 0;      // batches filled, in all
  std::size_t taken_ = 0;       // of them taken
  std::size_t handedBack_ = 0;  // of them handed back, free to be filled again
  bool readerWaits_ = false, splitterWaits_ = false;
  bool stopping_ = false;
  support::BackgroundTask splitter_;  // started last
};

Tokenizer::~Tokenizer() = default;

void Tokenizer::ReadAhead(std::size_t pairsPerBatch) {
  if (ahead_ || position_ > 0 || hasLookahead_) return;
  try {
    ahead_ = std::make_unique<Ahead>(
        std::string_view(text_.data() - skipped_, text_.size() + skipped_), pairsPerBatch);
  } catch (const std::system_error&) {
    return;  // no thread to be had: the text is split as it is read
  }
}

void Tokenizer::Fetched(const GroupPair& pair) {
  lineNumber_ = pair.line + 1;
  position_ = static_cast<std::size_t>(pair.value.data() + pair.value.size() - text_.data()) +
              pair.endBytes;
}

const GroupPair* Tokenizer::PeekAhead() {
  if (hasLookahead_) return next_;
  if (next_ == batchEnd_ && !NextBatch()) return nullptr;
  hasLookahead_ = true;
  Fetched(*next_);
  return next_;
}

bool Tokenizer::TakePairsUnlessCode0(std::vector<GroupPair>& pairs) {
  if (!ahead_) {
    if (TakeUnlessCode0(pairs.emplace_back())) return true;
    pairs.pop_back();
    return false;
  }
  const GroupPair* const first = PeekAhead();
  if (first == nullptr || first->code == 0) return false;
  const GroupPair* stop = first + 1;
  while (stop != batchEnd_ && stop->code != 0) ++stop;
  pairs.insert(pairs.end(), first, stop);
  next_ = stop;
  hasLookahead_ = false;
  Fetched(stop[-1]);
  if (stop != batchEnd_) PeekAhead();  // the code 0 that ends them, as one at a time would
  return true;
}

bool Tokenizer::NextBatch() {
  while (batch_ == nullptr || !batch_->last) {
    batch_ = &ahead_->Take();
    next_ = batch_->pairs.data();
    batchEnd_ = next_ + batch_->pairs.size();
    if (batch_->reportAt != Batch::kNoReport) {
      position_ = batch_->reportAt;
      TellProgress();
    }
    if (next_ != batchEnd_) return true;
  }
  lineNumber_ = batch_->endLine;
  position_ = batch_->endOffset;
  if (batch_->failure) std::rethrow_exception(batch_->failure);
  return false;
}

double RealValueOfText(const GroupPair& pair) {
  double value = 0;
  if (!ParseReal(pair.value, value))
    throw Error(pair.ValueLine(), "a real number for " + CodeText(pair.code),
                QuoteForMessage(pair.value));
  return value;
}

std::int64_t IntegerValueOfText(const GroupPair& pair) {
  std::int64_t value = 0;
  if (!ParseInteger(pair.value, value))
    throw Error(pair.ValueLine(), "a whole number for " + CodeText(pair.code),
                QuoteForMessage(pair.value));
  return value;
}

std::int64_t IntegerValue(const GroupPair& pair, std::int64_t min, std::int64_t max) {
  const std::int64_t value = IntegerValue(pair);
  if (value < min || value > max)
    throw Error(pair.ValueLine(),
                "a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                    " for " + CodeText(pair.code),
                QuoteForMessage(pair.value));
  return value;
}

bool IsPointerCode(int code) {
  return KindOfCode(code) == ValueKind::Handle && code != 5 && code != 105;
}

bool ReadHandleValue(const GroupPair& pair, std::uint64_t& handle) {
  if (!pair.hasHandle) return ParseHandle(pair.value, handle);
  handle = static_cast<std::uint64_t>(pair.whole);
  return true;
}

std::uint64_t HandleValueOfText(const GroupPair& pair) {
  std::uint64_t handle = 0;
  if (!ParseHandle(pair.value, handle))
    throw Error(pair.ValueLine(), "a hexadecimal handle for " + CodeText(pair.code),
                QuoteForMessage(pair.value));
  return handle;
}

void CheckValueForm(const GroupPair& pair) {
  switch (KindOfCode(pair.code)) {
    case ValueKind::Real: RealValue(pair); break;
    case ValueKind::Integer: IntegerValue(pair); break;
    case ValueKind::Handle: HandleValue(pair); break;
    case ValueKind::Binary:
      for (char c : TrimBlanks(pair.value)) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex)
          throw Error(pair.ValueLine(), "hexadecimal binary data for " + CodeText(pair.code),
                      QuoteForMessage(pair.value));
      }
      break;
    case ValueKind::Text: break;
  }
}

}  // namespace duvra::dxf
