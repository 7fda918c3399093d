// Feeds arbitrary bytes to the workbook reader. A read either fails with sheet::Error or gives a
// workbook whose cells can all be visited.
//
// Input starting with "PK" is taken as a whole zip package. Any other input is split at lines of
// "----" into the workbook part, the first sheet's part and the shared strings, which are packed
// (stored, with correct checksums) into a package around them: so mutations reach the XML instead
// of failing the zip checksums.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/error.h"
#include "sheet/xlsx_reader.h"

namespace {

void Put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// A zip package of stored (unpacked) parts.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::string zip;
  std::string directory;
  for (const auto& [name, data] : parts) {
    const std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const std::uint32_t offset = static_cast<std::uint32_t>(zip.size());
    Put32(zip, 0x04034b50);
    Put16(zip, 10), Put16(zip, 0), Put16(zip, 0), Put16(zip, 0), Put16(zip, 0);
    Put32(zip, crc), Put32(zip, data.size()), Put32(zip, data.size());
    Put16(zip, name.size()), Put16(zip, 0);
    zip += name;
    zip += data;
    Put32(directory, 0x02014b50);
    Put16(directory, 20), Put16(directory, 10), Put16(directory, 0), Put16(directory, 0);
    Put16(directory, 0), Put16(directory, 0);
    Put32(directory, crc), Put32(directory, data.size()), Put32(directory, data.size());
    Put16(directory, name.size()), Put16(directory, 0), Put16(directory, 0);
    Put16(directory, 0), Put16(directory, 0), Put32(directory, 0), Put32(directory, offset);
    directory += name;
  }
  const std::uint32_t directoryOffset = static_cast<std::uint32_t>(zip.size());
  zip += directory;
  Put32(zip, 0x06054b50);
  Put16(zip, 0), Put16(zip, 0), Put16(zip, parts.size()), Put16(zip, parts.size());
  Put32(zip, directory.size()), Put32(zip, directoryOffset), Put16(zip, 0);
  return zip;
}

std::string PackageAround(std::string_view input) {
  std::vector<std::string> pieces;
  while (pieces.size() < 2) {
    const std::size_t split = input.find("\n----\n");
    if (split == std::string_view::npos) break;
    pieces.emplace_back(input.substr(0, split));
    input.remove_prefix(split + 6);
  }
  pieces.emplace_back(input);
  pieces.resize(3);
  const std::string relationships =
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
      R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
      R"(</Relationships>)";
  return StoredZip({{"xl/workbook.xml", pieces[0]},
                    {"xl/_rels/workbook.xml.rels", relationships},
                    {"xl/worksheets/sheet1.xml", pieces[1]},
                    {"xl/sharedStrings.xml", pieces[2]}});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace duvra::sheet;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string bytes = input.substr(0, 2) == "PK" ? std::string(input) : PackageAround(input);
  try {
    const Workbook book = ReadWorkbook(std::move(bytes), "fuzz.xlsx");
    for (std::size_t i = 0; i < book.SheetCount(); ++i) {
      const Worksheet& sheet = book.Sheet(i);
      if (const auto range = sheet.UsedRange()) {
        (void)sheet.Value(range->firstRow, range->firstColumn);
        (void)sheet.Value(range->lastRow, range->lastColumn);
      }
    }
    (void)book.ActiveSheet();
  } catch (const Error&) {
  }
  return 0;
}
