// Feeds arbitrary bytes to the readers of the program's own files: each input is at once the
// settings file, a table-format file, "import.col" and "Infiltration.txt". A read either gives
// its tables or a message; none may crash, hang or leak.

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "excel/column_map.h"
#include "model/project_criteria.h"
#include "model/settings.h"
#include "model/table_format_file.h"
#include "project/infiltration_table.h"

namespace {

namespace fs = std::filesystem;

// The program folder of this fuzzing process: the files are written into it before each read,
// and it is removed with them when the process ends (every fuzzing process has its own).
class RunFolder {
 public:
  RunFolder()
      : path_(fs::temp_directory_path() / ("duvra_fuzz_files_" + std::to_string(::getpid()))) {
    fs::create_directories(path_);
  }
  ~RunFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& Folder() {
  static const RunFolder folder;
  return folder.Path();
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace duvra;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const model::ProgramFolders folders{Folder(), Folder()};
  for (const char* name : {"duvra.cfg", "import.col", "Infiltration.txt"})
    Write(Folder() / name, bytes);

  model::SettingsTables settings;
  std::string settingsPath = (Folder() / "duvra.cfg").string();
  (void)model::LoadSettings(settings, settingsPath, folders, nullptr);

  std::array<model::StyleRow, model::kStyleRowCount> rows{};
  (void)model::ReadTableFormat(Folder() / "duvra.cfg", rows);

  (void)excel::LoadColumnMap(folders);

  model::ProjectCriteria criteria;
  (void)project::LoadInfiltrationFile(criteria, folders);
  return 0;
}
