// Feeds arbitrary bytes to the DXF reader. A read either fails with dxf::Error or gives a drawing;
// a drawing read must be written and read back without error. The text split into pairs on a
// thread of its own (as large files are) must give the pairs, lines, numbers (bit for bit, or
// the same error) and error of the text split in one go.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cad/dxf/dxf_file.h"
#include "cad/dxf/group_codes.h"
#include "cad/dxf/tokenizer.h"

namespace {

// The number a pair's value reads as by its code, or the error that says it is none.
std::string NumberOf(const duvra::dxf::GroupPair& pair) {
  using namespace duvra::dxf;
  try {
    switch (pair.code == 5 ? ValueKind::Handle : KindOfCode(pair.code)) {
      case ValueKind::Real: {
        const double real = RealValue(pair);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        return std::to_string(bits);
      }
      case ValueKind::Integer: return std::to_string(IntegerValue(pair));
      case ValueKind::Handle: return std::to_string(HandleValue(pair));
      default: return {};
    }
  } catch (const Error& e) {
    return e.what();
  }
}

std::string PairsOf(std::string_view text, bool ahead) {
  using namespace duvra::dxf;
  Tokenizer tokens(text);
  if (ahead) tokens.ReadAhead(3);
  std::string seen;
  try {
    while (const GroupPair* pair = tokens.Peek()) {
      seen += std::to_string(pair->line) + " " + std::to_string(pair->code) + " " +
              std::string(pair->value) + " " + NumberOf(*pair) + "\n";
      tokens.Drop();
    }
    seen += "end " + std::to_string(tokens.EndLine()) + " " + std::to_string(tokens.Offset());
  } catch (const Error& e) {
    seen += e.what();
  }
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace duvra::dxf;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (PairsOf(input, false) != PairsOf(input, true)) std::abort();
  ReadResult result;
  try {
    result = ReadDxf(input);
  } catch (const Error&) {
    return 0;
  }
  const std::string written = WriteDxf(*result.document);
  try {
    ReadDxf(written);
  } catch (const Error&) {
    std::abort();  // what we write must always read back
  }
  return 0;
}
