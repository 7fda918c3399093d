#pragma once
// The zip package of a workbook, read with limits: a part is unpacked only when its size, its
// packing ratio and the total unpacked so far stay within bounds, so a crafted file (a zip bomb)
// fails with a clear error instead of exhausting memory.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_file;

namespace duvra::sheet {

// Limits on what one read of a package may unpack.
inline constexpr std::size_t kMaxPartBytes = std::size_t{512} << 20;      // one part
inline constexpr std::size_t kMaxPackageBytes = std::size_t{1024} << 20;  // all parts read
// A part larger than kRatioCheckBytes may not unpack to more than kMaxPackingRatio times its
// packed size; ordinary sheets pack 5 to 50 times.
inline constexpr std::size_t kRatioCheckBytes = std::size_t{16} << 20;
inline constexpr std::size_t kMaxPackingRatio = 400;

class Package {
 public:
  // Opens the bytes of a file; `fileName` names it in messages. Error NotAWorkbook for bytes that
  // are no zip package, Encrypted for a password-protected workbook.
  Package(std::string bytes, std::string fileName);
  // Opens the workbook file at `path`, whose parts are then read from the file as they are asked
  // for rather than from a copy of its bytes: a workbook of many megabytes is not held whole. The
  // errors are those of ReadFileBytes and of the bytes above.
  struct OnDisk {
    std::string path;
  };
  explicit Package(const OnDisk& file);
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  const std::string& FileName() const { return fileName_; }
  // Part names have no leading "/" and compare without regard to case.
  bool Has(std::string_view partName) const;
  // The unpacked part. Error Malformed when missing, TooLarge beyond the limits.
  std::string Read(std::string_view partName);
  // The same a piece at a time (a megabyte at most), each given to `take` as it is unpacked, so
  // that a large part need not be held whole.
  using PieceTaker = std::function<void(std::string_view piece)>;
  void ReadPieces(std::string_view partName, const PieceTaker& take);
  std::vector<std::string> PartNames() const;
  // The size a part says it unpacks to; 0 for a part the package lacks.
  std::size_t StatedSize(std::string_view partName) const;

  // Asked after each megabyte that Read unpacks, with the bytes of the part unpacked so far;
  // answering true stops the read in Error Stopped.
  using UnpackProgress = std::function<bool(std::size_t unpacked)>;
  void SetUnpackProgress(UnpackProgress progress) { unpackProgress_ = std::move(progress); }

 private:
  // The checks of the bytes held and the package opened from them.
  void OpenBytes();
  // The part opened for unpacking after the checks of its size; `size` its stated size.
  zip_file* OpenPart(const std::string& name, std::size_t& size);
  // The opened part unpacked a piece at a time into `take`, refused should it not come to `size`.
  void TakePieces(zip_file* file, const std::string& name, std::size_t size,
                  const PieceTaker& take);

  std::string bytes_;
  std::string fileName_;
  zip* archive_ = nullptr;
  std::size_t unpacked_ = 0;
  UnpackProgress unpackProgress_;
};

// The largest workbook file read (checked before reading).
inline constexpr std::size_t kMaxFileBytes = std::size_t{512} << 20;

// The whole file. Error FileAccess naming the file when it cannot be read or is no regular file
// (a folder, a FIFO, a device), TooLarge beyond kMaxFileBytes.
std::string ReadFileBytes(const std::string& path);

}  // namespace duvra::sheet
