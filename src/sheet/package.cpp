/*
 * Opens a workbook's zip archive and unpacks its parts within limits. The archive is read straight
 * from the disk where possible, otherwise from bytes held in memory, where OpenBytes also tells
 * encrypted and old binary files apart. Read and ReadPieces share one path: OpenPart checks the
 * stated sizes before anything is unpacked, then TakePieces holds the data to that size and adds
 * it to the running total in unpacked_. Failures of libzip and of the file helpers leave as sheet
 * errors with a kind.
 */
#include "sheet/package.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "sheet/error.h"
#include "support/disk_file.h"

namespace duvra::sheet {

namespace {

// Compound File Binary: the container of password-protected .xlsx files and of old .xls files.
constexpr std::array<unsigned char, 8> kCompoundFileSignature = {0xD0, 0xCF, 0x11, 0xE0,
                                                                 0xA1, 0xB1, 0x1A, 0xE1};

bool StartsWith(std::string_view bytes, const std::array<unsigned char, 8>& signature) {
  return bytes.size() >= signature.size() &&
         std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

// An encrypted workbook keeps its package in a stream named "EncryptedPackage" (UTF-16 name).
bool HoldsEncryptedPackage(std::string_view bytes) {
  // Puts a zero byte after each letter, which is how UTF-16 little-endian stores ASCII text, and
  // searches the whole file for the result.
  std::string name;
  for (char c : std::string_view("EncryptedPackage")) {
    name += c;
    name += '\0';
  }
  return bytes.find(name) != std::string_view::npos;
}

std::string StripSlash(std::string_view partName) {
  while (!partName.empty() && partName.front() == '/') partName.remove_prefix(1);
  return std::string(partName);
}

// The shift divides by 1,048,576 and rounds down, so a size under one megabyte reads "0 MB".
std::string Megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

}  // namespace

Package::Package(std::string bytes, std::string fileName)
    : bytes_(std::move(bytes)), fileName_(std::move(fileName)) {
  OpenBytes();
}

Package::Package(const OnDisk& file) : fileName_(file.path) {
  struct stat status {};
  int opened = -1;
  try {
    opened = support::OpenRegularFile(file.path, status, "a workbook");
  } catch (const support::ReadFileError& error) {
    Raise(ErrorKind::FileAccess, error.what());
  }
  support::FileDescriptor fd(opened);
  std::array<unsigned char, kCompoundFileSignature.size()> head{};
  // pread leaves the file offset at the start. That matters because the duplicate made below
  // shares its offset with this descriptor.
  const bool plain =
      status.st_size > 0 && static_cast<std::size_t>(status.st_size) <= kMaxFileBytes &&
      ::pread(fd.Get(), head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
      head != kCompoundFileSignature;
  if (plain) {
    // libzip closes the descriptor it is given with the archive.
    const int own = ::dup(fd.Get());
    int error = 0;
    archive_ = own < 0 ? nullptr : zip_fdopen(own, ZIP_RDONLY, &error);
    // bytes_ stays empty on this path; the archive reads from its own descriptor, so `fd` may
    // close on return.
    if (archive_ != nullptr) return;
    // libzip takes over the descriptor only when it succeeds, so after a failure the duplicate is
    // closed here.
    if (own >= 0) ::close(own);
  }
  // An empty, too large, encrypted or old binary file, or one libzip would not open from the disk:
  // read whole, with the messages of a file read whole.
  bytes_ = ReadFileBytes(file.path);
  OpenBytes();
}

void Package::OpenBytes() {
  if (bytes_.empty()) {
    Raise(ErrorKind::NotAWorkbook, fileName_ + ": not an .xlsx workbook (the file is empty)");
  }
  if (StartsWith(bytes_, kCompoundFileSignature)) {
    if (HoldsEncryptedPackage(bytes_)) {
      Raise(ErrorKind::Encrypted,
            fileName_ +
                ": the workbook is password-protected; save it without a password and "
                "try again");
    }
    Raise(ErrorKind::NotAWorkbook,
          fileName_ + ": this is an older binary workbook (.xls), not an .xlsx workbook");
  }
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the buffer. The archive reads from bytes_ without a copy, so
  // bytes_ must stay unchanged until the archive is discarded.
  zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
  if (source) {
    archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    // A successful open takes over the source; it is freed here only after a failure, as freeing
    // it in both cases would release it twice.
    if (!archive_) zip_source_free(source);
  }
  zip_error_fini(&error);
  if (!archive_) {
    Raise(ErrorKind::NotAWorkbook,
          fileName_ + ": not an .xlsx workbook (the file is no zip package)");
  }
}

Package::~Package() {
  // Discarding closes the archive without writing anything back.
  if (archive_) zip_discard(archive_);
}

bool Package::Has(std::string_view partName) const {
  return zip_name_locate(archive_, StripSlash(partName).c_str(), ZIP_FL_NOCASE) >= 0;
}

std::vector<std::string> Package::PartNames() const {
  std::vector<std::string> names;
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0)) {
      names.emplace_back(name);
    }
  }
  return names;
}

// Reports what the archive's directory says, with no limit applied and nothing unpacked, so the
// figure is a hint and not a checked size.
std::size_t Package::StatedSize(std::string_view partName) const {
  const zip_int64_t index = zip_name_locate(archive_, StripSlash(partName).c_str(), ZIP_FL_NOCASE);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (index < 0 || zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE)) {
    return 0;
  }
  return static_cast<std::size_t>(stat.size);
}

// The checks run from existence to sizes, encryption and limits, and the part is opened last, so a
// refused part costs no unpacking. The caller owns the returned handle and must close it.
zip_file_t* Package::OpenPart(const std::string& name, std::size_t& size) {
  const std::string where = fileName_ + ": part " + name;
  const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
  if (index < 0) Raise(ErrorKind::Malformed, fileName_ + ": the package has no part " + name);
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_SIZE) || !(stat.valid & ZIP_STAT_COMP_SIZE)) {
    Raise(ErrorKind::Malformed, where + " cannot be read");
  }
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
    Raise(ErrorKind::Encrypted, fileName_ + ": the workbook is password-protected");
  }
  size = static_cast<std::size_t>(stat.size);
  // Comparing with the remaining room avoids a sum that could overflow. After 700 MB have been
  // read 324 MB remain, so a part of 400 MB is refused although it is below the limit for one
  // part.
  if (stat.size > kMaxPartBytes || size > kMaxPackageBytes - unpacked_) {
    Raise(ErrorKind::TooLarge, where + " would unpack to " + Megabytes(size) +
                                   ", beyond the limit of " + Megabytes(kMaxPartBytes) +
                                   " a part and " + Megabytes(kMaxPackageBytes) + " a workbook");
  }
  // Dividing the size avoids overflow in multiplying the packed size. A part of 40 MB (41,943,040
  // bytes) gives 104,857, so it is refused when packed into 50,000 bytes and accepted when packed
  // into 200,000.
  if (size > kRatioCheckBytes && size / kMaxPackingRatio > stat.comp_size) {
    Raise(ErrorKind::TooLarge, where + " would unpack to " + Megabytes(size) + " from " +
                                   std::to_string(stat.comp_size) +
                                   " bytes; a workbook never packs that tightly");
  }
  zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) {
    const int code = zip_error_code_zip(zip_get_error(archive_));
    if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP) {
      Raise(ErrorKind::Encrypted, fileName_ + ": the workbook is password-protected");
    }
    Raise(ErrorKind::Malformed, where + " cannot be unpacked");
  }
  return file;
}

void Package::ReadPieces(std::string_view partName, const PieceTaker& take) {
  const std::string name = StripSlash(partName);
  std::size_t size = 0;
  // The unique_ptr closes the part on every way out, including an exception thrown by `take`.
  const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(OpenPart(name, size), zip_fclose);
  TakePieces(file.get(), name, size, take);
}

void Package::TakePieces(zip_file_t* file, const std::string& name, std::size_t size,
                         const PieceTaker& take) {
  // Pieces of one byte beyond the stated size at most: a part that unpacks to more than it says
  // is refused before more of it is taken.
  constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  // The extra byte exposes an overlong part: with a stated size of 10 the buffer holds 11, and an
  // eleventh byte breaks the limit below. It also keeps the buffer from being empty for a part of
  // size 0.
  std::string piece(std::min(kPieceBytes, size + 1), '\0');
  std::size_t filled = 0;
  while (true) {
    const zip_int64_t got = zip_fread(file, piece.data(), piece.size());
    // A negative count is a read error and 0 is the end, which is accepted only when exactly
    // `size` bytes have come. The test precedes `take`, so surplus bytes never reach the taker,
    // though earlier pieces of a damaged part already have.
    if (got <= 0 || filled + static_cast<std::size_t>(got) > size) {
      if (got == 0 && filled == size) break;
      Raise(ErrorKind::Malformed,
            fileName_ + ": part " + name + " is damaged (it does not unpack to its stated size)");
    }
    filled += static_cast<std::size_t>(got);
    take(std::string_view(piece.data(), static_cast<std::size_t>(got)));
    // Asked after the piece has been handed over, for ReadPieces as well as for Read.
    if (unpackProgress_ && unpackProgress_(filled)) {
      Raise(ErrorKind::Stopped, fileName_ + ": the read was stopped");
    }
  }
  // Reached only by a part unpacked in full; a stopped or damaged one adds nothing. Reading the
  // same part twice counts it twice.
  unpacked_ += size;
}

std::string Package::Read(std::string_view partName) {
  const std::string name = StripSlash(partName);
  std::size_t size = 0;
  const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(OpenPart(name, size), zip_fclose);
  // The stated size is room to reserve only once OpenPart has held it to the limits: a damaged
  // package may state gigabytes for a part of a few bytes.
  std::string data;
  data.reserve(size);
  TakePieces(file.get(), name, size, [&data](std::string_view piece) { data.append(piece); });
  return data;
}

std::string ReadFileBytes(const std::string& path) {
  // Translates the file helper's exceptions into sheet errors. Raise does not return, so neither
  // handler needs a return value.
  try {
    return support::ReadRegularFile(path, "a workbook", kMaxFileBytes);
  } catch (const support::FileTooLargeError& error) {
    Raise(ErrorKind::TooLarge, error.what());
  } catch (const support::ReadFileError& error) {
    Raise(ErrorKind::FileAccess, error.what());
  }
}

}  // namespace duvra::sheet
