/*
 * Builds xlsx packages in memory for the tests and gives them a private place on disk. SheetXml
 * wraps row markup into a worksheet, OneSheetPackage adds the parts that lead a reader to it, and
 * ZipBytes packs the whole through libzip and hands back the bytes. ZipBytes goes through one
 * fixed file in TestFolder, so two calls in the same process must not overlap.
 */
#pragma once
// Helpers of the workbook tests: zip packages built part by part, temporary files, fixtures.

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include "duvra_fixtures.h"
#include "process_temp_folder.h"

namespace duvra::sheet::testing {

inline const std::string kFixtures = std::string(DUVRA_FIXTURES) + "/sheet";

// Several tests build "built.zip": each process has its own folder.
inline const std::filesystem::path& TestFolder() {
  // One object for the whole process, made at the first call, so each TempPath lies in the same
  // folder.
  static const duvra::testing::ProcessTempFolder folder("duvra_sheet_tests");
  return folder.Path();
}

inline std::string TempPath(const std::string& name) { return (TestFolder() / name).string(); }

// A file that cannot be opened gives an empty string, not an error.
inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes can be read back right
  // after the call.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A zip package of the given parts (name -> content), deflated.
inline std::string ZipBytes(const std::map<std::string, std::string>& parts) {
  const std::string path = TempPath("built.zip");
  std::filesystem::remove(path);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(archive, nullptr);
  for (const auto& [name, content] : parts) {
    // The last argument 0 leaves the buffer with the caller: libzip reads it only in zip_close, so
    // `parts` must stay alive until then.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
  }
  EXPECT_EQ(zip_close(archive), 0);
  return FileBytes(path);
}

// The Id must equal the r:id of the sheet in OneSheetPackage; the target is relative to xl/.
inline const char* kWorkbookRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(</Relationships>)";
inline const char* kPackageRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";

// A workbook of one sheet "data" whose worksheet part is `sheetXml`.
inline std::string OneSheetPackage(const std::string& sheetXml) {
  return ZipBytes({
      {"_rels/.rels", kPackageRels},
      {"xl/workbook.xml",
       R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
       R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
       R"(<sheets><sheet name="data" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
      {"xl/_rels/workbook.xml.rels", kWorkbookRels},
      {"xl/worksheets/sheet1.xml", sheetXml},
  });
}

// `sheetData` goes in as it stands, so the caller writes the row elements and does any escaping.
inline std::string SheetXml(const std::string& sheetData) {
  return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" +
         sheetData + "</sheetData></worksheet>";
}

}  // namespace duvra::sheet::testing
