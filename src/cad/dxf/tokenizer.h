#pragma once
// Splits ASCII DXF text into (group code, value) pairs, keeping the line number of each pair so
// that every later fault can name its line. Value lines lose only their line end; code lines and
// numbers are trimmed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace duvra::dxf {

struct GroupPair {
  int code = 0;
  bool hasReal = false;     // `real` holds the value, already read (see RealValue)
  bool hasInteger = false;  // `whole` holds the value read as a whole number (IntegerValue)
  bool hasHandle = false;   // `whole` holds the value read as a handle (HandleValue)
  // Read ahead: the value has its code's form (a real finite and within the database's range,
  // code 5 a handle), as the reader checks every pair.
  bool plain = false;
  std::uint8_t endBytes = 0;  // of the line end after the value (set when read ahead)
  std::string_view value;     // the raw value line (not decoded), without CR/LF
  std::size_t line = 0;       // 1-based line of the code; the value is on line + 1
  // One number at most is kept: a pair is small, as the pairs read ahead go from thread to
  // thread in their millions.
  union {
    double real = 0;
    std::int64_t whole;
  };

  std::size_t ValueLine() const { return line + 1; }
  bool Is(int c, std::string_view v) const { return code == c && value == v; }
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view text);
  ~Tokenizer();
  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;

  // The next pair without taking it; nullptr at the end of the input.
  const GroupPair* Peek();
  // Takes the next pair; throws Error naming the line at the end of the input, saying `expected`.
  GroupPair Take(std::string_view expected);
  // Takes the pair that Peek gave (which must not have been null).
  void Drop() {
    hasLookahead_ = false;
    if (ahead_) ++next_;
  }
  // Takes the next pair into `pair` unless it has code 0 (which stays next, for Peek and Take);
  // false then and at the end of the input.
  bool TakeUnlessCode0(GroupPair& pair);
  // Appends the next pairs to `pairs` up to one with code 0 (which stays next): one pair, or read
  // ahead those already split. False when none was, a code 0 or the end of the input being next.
  bool TakePairsUnlessCode0(std::vector<GroupPair>& pairs);
  bool AtEnd() { return Peek() == nullptr; }
  // Bytes of the text read so far.
  std::size_t Offset() const { return position_; }
  // Line number just past the last line read (for "found end of file" messages).
  std::size_t EndLine() const { return lineNumber_ + 1; }
  // Throws the error that taking the first pair of a text beginning with `head` gives when its
  // first line is no group code; `whole` when `head` is all of the text. A head that ends inside
  // a first line that may still be a code passes.
  static void CheckFirstCode(std::string_view head, bool whole);
  // True when nothing but blanks and line ends follows what was taken.
  bool OnlyBlankLinesLeft();
  // Called now and then with the start of the line being read: the text before it, less a
  // margin, has been read.
  void OnProgress(std::function<void(const char*)> readUpTo) { readUpTo_ = std::move(readUpTo); }
  // From here on the text is split, and its numbers read, on a background task, in batches of
  // `pairsPerBatch` pairs a few batches ahead of what is taken; what is taken, its lines,
  // offsets, progress calls and errors are as without it. Called before the first pair is taken,
  // after OnProgress.
  static constexpr std::size_t kPairsPerBatch = 2048;
  void ReadAhead(std::size_t pairsPerBatch = kPairsPerBatch);

 private:
  class Ahead;
  struct Batch;
  // Every 4 MB of text read, OnProgress's call with the text up to 1 MB behind the line read.
  static constexpr std::size_t kProgressStep = std::size_t{4} << 20;
  static constexpr std::size_t kProgressMargin = std::size_t{1} << 20;

  // Read ahead: Peek, the next pair fetched from its batch; null at the end of the input.
  const GroupPair* PeekAhead();
  // Read ahead: moves to the next batch; false at the end of the input.
  bool NextBatch();
  void TellProgress();
  // Read ahead: counts the pair as read (its lines and bytes).
  void Fetched(const GroupPair& pair);
  bool ReadLine(std::string_view& line);
  bool ReadPair(GroupPair& pair);
  bool ReadPairSlowly(GroupPair& pair);

  std::string_view text_;
  std::size_t skipped_ = 0;  // bytes of a byte order mark before text_
  std::size_t position_ = 0;
  std::size_t lineNumber_ = 0;
  GroupPair lookahead_;
  bool hasLookahead_ = false;
  std::function<void(const char*)> readUpTo_;
  std::size_t nextProgress_ = 0;
  // Read ahead: the pairs of the batch being taken, from the next one on.
  std::unique_ptr<Ahead> ahead_;
  const Batch* batch_ = nullptr;
  const GroupPair* next_ = nullptr;
  const GroupPair* batchEnd_ = nullptr;
};

// Typed access to a pair's value; a value of the wrong form throws Error naming its line and code.
double RealValueOfText(const GroupPair& pair);
inline double RealValue(const GroupPair& pair) {
  return pair.hasReal ? pair.real : RealValueOfText(pair);
}
// Reads the value as a real (RealValue) and keeps it in the pair.
inline double KeepRealValue(GroupPair& pair) {
  pair.real = RealValue(pair);
  pair.hasReal = true;
  pair.hasInteger = pair.hasHandle = false;
  return pair.real;
}
std::int64_t IntegerValueOfText(const GroupPair& pair);
inline std::int64_t IntegerValue(const GroupPair& pair) {
  return pair.hasInteger ? pair.whole : IntegerValueOfText(pair);
}
std::int64_t IntegerValue(const GroupPair& pair, std::int64_t min, std::int64_t max);
std::uint64_t HandleValueOfText(const GroupPair& pair);
inline std::uint64_t HandleValue(const GroupPair& pair) {
  return pair.hasHandle ? static_cast<std::uint64_t>(pair.whole) : HandleValueOfText(pair);
}
// The value as a handle, when it is one (ParseHandle).
bool ReadHandleValue(const GroupPair& pair, std::uint64_t& handle);
// A group that points at another record (not the record's own handle, 5 or 105).
bool IsPointerCode(int code);
// Checks that the value has the form its code asks for (used for records kept as they are).
void CheckValueForm(const GroupPair& pair);

}  // namespace duvra::dxf
