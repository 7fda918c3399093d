// Feeds arbitrary bytes to the DXF reader. A read either fails with dxf::Error or gives a drawing;
// a drawing read must be written and read back without error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cad/dxf/dxf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace duvra::dxf;
  ReadResult result;
  try {
    result = ReadDxf(std::string_view(reinterpret_cast<const char*>(data), size));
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
