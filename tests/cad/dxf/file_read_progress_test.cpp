// A large drawing file comes into memory a few megabytes at a time, each told to the file's own
// progress before the read proper: a window reading it stays alive, and a stop there hands no
// drawing over. The read's own reports stay as they were. A file that cannot be held, or whose
// start is no drawing file's, is refused before the rest of it is read.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cad/dxf/disk_file.h"
#include "cad/dxf/dxf_file.h"
#include "sample_drawing.h"
#include "support/address_sanitizer.h"
#include "support/disk_file.h"

namespace duvra::dxf {
namespace {

namespace fs = std::filesystem;

class FileReadProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::UniqueTempPath("file_progress");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    auto doc = testing::MakeSampleDrawing();
    for (int k = 0; k < 100'000; ++k)
      doc->ModelSpace().AddLine({k * 0.5, 1.0 / (k + 1), 0}, {k * 0.5 + 3, 2.0, 0});
    path_ = (folder_ / "plan.dxf").string();
    SaveDxf(*doc, path_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  std::string path_;
};

TEST_F(FileReadProgress, EveryFourMegabytesComeInToldBeforeTheReadAndTheReadIsAsWithout) {
  const double size = static_cast<double>(fs::file_size(path_));
  constexpr double kStep = 4 << 20;
  ASSERT_GT(size, 3 * kStep);
  std::vector<double> bytes;
  std::vector<double> read;
  const ReadResult result = LoadDxf(
      path_,
      [&](double share) {
        read.push_back(share);
        return true;
      },
      [&](double share) {
        EXPECT_TRUE(read.empty()) << "the bytes come in before the read proper";
        bytes.push_back(share);
        return true;
      });

  // One report for each 4 MB that came in, the last at the end of the file.
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(size / kStep) + 1);
  for (std::size_t k = 0; k + 1 < bytes.size(); ++k)
    EXPECT_EQ(bytes[k] * size, static_cast<double>(k + 1) * kStep) << k;
  EXPECT_EQ(bytes.back(), 1.0);
  // The read's own reports: the start, one every 4 MB and the end, as without the file's.
  EXPECT_EQ(read.size(), 2 + static_cast<std::size_t>(size / kStep));
  EXPECT_EQ(WriteDxf(*result.document), WriteDxf(*LoadDxf(path_).document));
}

TEST_F(FileReadProgress, AStopWhileTheBytesComeInHandsNoDrawingOver) {
  for (const std::size_t stopAt : {0u, 2u}) {
    std::size_t told = 0;
    bool readBegun = false;
    try {
      LoadDxf(
          path_,
          [&](double) {
            readBegun = true;
            return true;
          },
          [&](double) { return told++ != stopAt; });
      ADD_FAILURE() << "not stopped at report " << stopAt;
    } catch (const ReadStopped& stopped) {
      EXPECT_EQ(std::string(stopped.what()), path_ + ": the read was stopped");
    }
    EXPECT_EQ(told, stopAt + 1);
    EXPECT_FALSE(readBegun);
  }
}

class FileRefusedBeforeItIsRead : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::UniqueTempPath("file_refused");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A file of `size` bytes that starts with `start`, the rest a hole that reads as zeros (no
  // byte of it is written to the disk).
  std::string SparseFile(const std::string& start, std::uintmax_t size) {
    const std::string path = (folder_ / "plan.dxf").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << start;
    fs::resize_file(path, size);
    return path;
  }
  // The load's message and the number of times the file's bytes were told coming in.
  static std::pair<std::string, int> Refusal(const std::string& path) {
    int told = 0;
    try {
      LoadDxf(path, {}, [&](double) {
        ++told;
        return true;
      });
      return {"(read)", told};
    } catch (const Error& e) {
      return {e.what(), told};
    }
  }

  fs::path folder_;
};

// A file larger than the computer's memory is refused by its size and the reason, before a byte
// of it is read, whatever it starts with (a 64 GiB one ended in "std::bad_alloc").
TEST_F(FileRefusedBeforeItIsRead, AFileLargerThanTheMemoryIsRefusedByItsSize) {
  const std::uintmax_t most = MostDrawingFileBytes();
  std::vector<std::uintmax_t> sizes = {most + 1, most + (std::uintmax_t{1} << 30)};
  if (std::uintmax_t{64} << 30 > most) sizes.push_back(std::uintmax_t{64} << 30);
  for (const std::uintmax_t size : sizes) {
    for (const std::string start : {"  0\r\nSECTION\r\n  2\r\nHEADER\r\n", ""}) {
      const std::string path = SparseFile(start, size);
      const auto [message, told] = Refusal(path);
      EXPECT_EQ(message, path + ": the file is larger than " + support::SizeText(most) +
                             ", which is more than this program reads (the file has " +
                             support::SizeText(size) +
                             ", and a drawing is read whole into the computer's memory)");
      EXPECT_EQ(told, 0) << size;
    }
  }
}

// A large file whose first line is no group code, or whose start shows another kind of file, is
// refused at once with the message a read of its whole text gives: none of its bytes past its
// start were told coming in.
TEST_F(FileRefusedBeforeItIsRead, AFileWhoseStartIsNoDrawingIsRefusedAtOnce) {
  const std::uintmax_t gibibyte = std::uintmax_t{1} << 30;
  const std::string binaryMark("AutoCAD Binary DXF\r\n\x1a\0", 22);
  const std::string utf16(
      "\xFF\xFE \0 \0"
      "0\0\r\0\n\0",
      12);
  const struct {
    const char* what;
    std::string start;
  } cases[] = {
      {"zeros", ""},
      {"a word", "SECTION\r\n  2\r\nHEADER\r\n"},
      {"a long first line", std::string(100'000, 'x')},
      {"a code of five digits", "00000\r\nSECTION\r\n"},
      {"a binary DXF file", binaryMark},
      {"UTF-16", utf16},
  };
  for (const auto& [what, start] : cases) {
    const std::string path = SparseFile(start, gibibyte);
    const auto [message, told] = Refusal(path);
    // The same start, read whole as a short text of its own.
    std::string shortText = start + std::string(64, '\0');
    std::string expected;
    try {
      ReadDxf(shortText);
    } catch (const Error& e) {
      expected = path + ": " + e.what();
    }
    EXPECT_EQ(message, expected) << what;
    EXPECT_TRUE(message.find(": line 1: expected ") != std::string::npos) << message;
    EXPECT_EQ(told, 0) << what;
  }
  // A first line that may still be a code (blanks, then digits beyond the first look) is read on.
  const std::string path = SparseFile(std::string(70'000, ' ') + "0\r\nSECTION\r\n", 8 << 20);
  const auto [message, told] = Refusal(path);
  EXPECT_EQ(told, 2) << message;
  EXPECT_NE(message.find(": line 3: expected"), std::string::npos) << message;
}

// A file within the memory whose text the program may still not be given room for is refused
// naming its size, not with the bare "std::bad_alloc". (A process of its own, its address space
// held to what it has and half a gigabyte more.)
TEST_F(FileRefusedBeforeItIsRead, AFileThereIsNoRoomForIsRefusedByItsSize) {
#if defined(DUVRA_ADDRESS_SANITIZER)
  GTEST_SKIP() << "the address sanitizer's shadow memory needs an unbounded address space";
#else
  const std::uintmax_t size = std::uintmax_t{4} << 30;
  ASSERT_LT(size, MostDrawingFileBytes()) << "a computer of less than 4 GB";
  const std::string path = SparseFile("  0\r\nSECTION\r\n  2\r\nHEADER\r\n", size);
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe[0]);
    std::ifstream statm("/proc/self/statm");
    std::uintmax_t pages = 0;
    statm >> pages;
    const rlimit room{
        static_cast<rlim_t>(pages * static_cast<std::uintmax_t>(::sysconf(_SC_PAGESIZE)) +
                            (std::uintmax_t{512} << 20)),
        RLIM_INFINITY};
    ::setrlimit(RLIMIT_AS, &room);
    const std::string message = Refusal(path).first;
    [[maybe_unused]] const ssize_t written = ::write(pipe[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(pipe[1]);
  std::string message;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, got);
  ::close(pipe[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(message, path +
                         ": cannot be read: there is not enough memory to hold the drawing "
                         "(the file has 4096 MB)");
#endif
}

}  // namespace
}  // namespace duvra::dxf
