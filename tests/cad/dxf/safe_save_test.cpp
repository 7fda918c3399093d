// Saves never lose a drawing: links stay links, permissions stay, no temporary file outlives a
// failed or killed save; only regular files are opened, and failures say why.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "cad/dxf/disk_file.h"
#include "cad/dxf/dxf_file.h"
#include "sample_drawing.h"

namespace duvra::dxf {
namespace {

namespace fs = std::filesystem;

class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::UniqueTempPath("save");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string In(const std::string& name) const { return (folder_ / name).string(); }
  std::size_t FilesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }
  std::string Contents(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

  fs::path folder_;
};

TEST_F(SafeSave, ThroughSymbolicLinksTheTargetIsReplacedAndTheLinksStay) {
  fs::create_directory(folder_ / "real");
  std::ofstream(In("real/plan.dxf")) << "old";
  fs::create_symlink("real/plan.dxf", folder_ / "middle.dxf");       // relative
  fs::create_symlink(folder_ / "middle.dxf", folder_ / "link.dxf");  // absolute, a chain
  auto doc = testing::MakeSampleDrawing();
  SaveDxf(*doc, In("link.dxf"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.dxf"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "middle.dxf"));
  EXPECT_EQ(Contents(In("real/plan.dxf")), WriteDxf(*doc));
  EXPECT_EQ(FilesInFolder(), 3u);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "real"), {}), 1);
}

TEST_F(SafeSave, PermissionsOfTheOldFileAreKept) {
  for (const fs::perms mode : {fs::perms(0640), fs::perms(0600), fs::perms(0664)}) {
    std::ofstream(In("plan.dxf")) << "old";
    fs::permissions(In("plan.dxf"), mode);
    auto doc = testing::MakeSampleDrawing();
    SaveDxf(*doc, In("plan.dxf"));
    EXPECT_EQ(fs::status(In("plan.dxf")).permissions() & fs::perms::all, mode);
  }
}

std::size_t OpenDescriptors() {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
}

// A large file replaced is let go after the save, on a background task: the new file is in place
// at once, another name of the old one still reads it whole, and no descriptor stays open.
TEST_F(SafeSave, ALargeReplacedFileIsLetGoAfterwardsAndLeftWhole) {
  const std::string old(std::size_t{17} << 20, 'x');
  std::ofstream(In("plan.dxf"), std::ios::binary) << old;
  fs::create_hard_link(In("plan.dxf"), In("kept.dxf"));
  const std::size_t before = OpenDescriptors();
  auto doc = testing::MakeSampleDrawing();
  for (int save = 0; save < 3; ++save) {
    SaveDxf(*doc, In("plan.dxf"));
    EXPECT_EQ(Contents(In("plan.dxf")), WriteDxf(*doc));
    if (save < 2) std::ofstream(In("plan.dxf"), std::ios::binary) << old;  // large again
  }
  EXPECT_EQ(Contents(In("kept.dxf")), old);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (OpenDescriptors() > before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(FilesInFolder(), 2u);
}

TEST_F(SafeSave, FailedSaveLeavesTheOldFileAndNoTemporary) {
  std::ofstream(In("plan.dxf")) << "old contents";
  auto doc = testing::MakeSampleDrawing();
  {
    const testing::FileSizeLimit limit(1000);
    EXPECT_THROW(SaveDxf(*doc, In("plan.dxf")), Error);
  }
  EXPECT_EQ(Contents(In("plan.dxf")), "old contents");
  EXPECT_EQ(FilesInFolder(), 1u);
  // The same when the first pieces of a larger drawing were written.
  for (int k = 0; k < 40'000; ++k)
    doc->ModelSpace().AddLine({k * 0.5, 1.0 / (k + 1), 0}, {k * 0.5 + 3, 2.0, 0});
  {
    const testing::FileSizeLimit limit(std::size_t{9} << 19);
    EXPECT_THROW(SaveDxf(*doc, In("plan.dxf")), Error);
  }
  EXPECT_EQ(Contents(In("plan.dxf")), "old contents");
  EXPECT_EQ(FilesInFolder(), 1u);
}

TEST_F(SafeSave, KilledSaveLeavesNoTemporaryAfterTheNextSave) {
  auto doc = testing::MakeSampleDrawing();
  const std::string path = In("plan.dxf");
  std::ofstream(path) << "old contents";
  for (int kill = 0; kill < 2; ++kill) {
    // The child is killed by the system in the middle of writing its temporary file: a file
    // size limit whose signal is left to end the process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      rlimit small{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &small);
      try {
        SaveDxf(*doc, path);
      } catch (...) {
      }
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    // The killed save left its temporary file; the one an earlier kill left is gone.
    EXPECT_EQ(FilesInFolder(), 2u);
    EXPECT_EQ(Contents(path), "old contents");
  }
  SaveDxf(*doc, path);
  EXPECT_EQ(FilesInFolder(), 1u);
  EXPECT_EQ(Contents(path), WriteDxf(*doc));
}

TEST_F(SafeSave, OnlyRegularFilesAreOpenedOrReplaced) {
  ASSERT_EQ(::mkfifo(In("pipe.dxf").c_str(), 0600), 0);
  fs::create_directory(folder_ / "folder.dxf");
  struct Case {
    std::string path, kind;
  };
  for (const Case& c : {Case{In("pipe.dxf"), "a pipe (FIFO)"}, Case{In("folder.dxf"), "a folder"},
                        Case{"/dev/null", "a device"}}) {
    try {
      LoadDxf(c.path);
      ADD_FAILURE() << c.path << " was read";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                c.path + ": cannot be opened: it is " + c.kind + ", not a drawing file");
    }
    if (c.path == "/dev/null") continue;
    auto doc = testing::MakeSampleDrawing();
    try {
      SaveDxf(*doc, c.path);
      ADD_FAILURE() << c.path << " was written";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("it is " + c.kind), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(FilesInFolder(), 2u);
}

// A drawing is read into memory whole: another program shortening the file after it was read
// changes nothing of the text.
TEST_F(SafeSave, AFileShortenedWhileReadKeepsTheTextAsOpened) {
  auto doc = testing::MakeSampleDrawing();
  SaveDxf(*doc, In("plan.dxf"));
  std::string large;
  while (large.size() < (std::size_t{5} << 20)) large += "  0\nLINE\n  8\nSEWER\n";
  std::ofstream(In("large.dxf"), std::ios::binary) << large;
  for (const char* name : {"plan.dxf", "large.dxf"}) {
    const std::string saved = Contents(In(name));
    FileText file(In(name));
    ASSERT_EQ(::truncate(In(name).c_str(), 0), 0);
    EXPECT_EQ(file.Text(), saved) << name;
  }
}

// A file that changes between its opening and the end of its read (shortened, grown, or written
// over in place) is refused by name: the text read is not one the file ever held.
TEST_F(SafeSave, AFileChangedWhileReadIsRefusedByName) {
  const std::string path = In("plan.dxf");
  const std::string saved = WriteDxf(*testing::MakeSampleDrawing());
  struct Change {
    const char* what;
    void (*make)(int fd, std::size_t size);
  };
  const Change changes[] = {
      {"shortened", [](int fd, std::size_t size) { ASSERT_EQ(::ftruncate(fd, size / 2), 0); }},
      {"grown", [](int fd, std::size_t size) { ASSERT_EQ(::pwrite(fd, "x", 1, size), 1); }},
      {"written over",
       [](int fd, std::size_t) {
         ASSERT_EQ(::pwrite(fd, "9", 1, 2), 1);
         // A time of its own, as a write in the same clock tick as the opening keeps the time.
         const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
         ASSERT_EQ(::futimens(fd, times), 0);
       }},
  };
  for (const Change& change : changes) {
    std::ofstream(path, std::ios::binary) << saved;
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct stat opened {};
    ASSERT_EQ(::fstat(fd, &opened), 0);
    change.make(fd, saved.size());
    try {
      FileText text(path, fd, opened);
      ADD_FAILURE() << change.what << ": read";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()),
                path +
                    ": cannot be read: the file changed while it was read (another program is "
                    "writing it); open it again when that program is done")
          << change.what;
    }
    ::close(fd);
  }
}

// A file of more than 64 MB, shortened by another program at moments of its load that the load's
// own progress decides: before it is opened, as its bytes come into memory (at the first report
// and past each quarter), and once they are all in, as the drawing is made. Before: half a drawing,
// refused by its line; as the bytes come in: refused as changed; once they are in: the whole
// drawing. (The bulk of the file is text after EOF, which a load passes over quickly.)
TEST_F(SafeSave, ALargeFileShortenedDuringItsLoadIsReadWholeOrRefused) {
  auto doc = testing::MakeSampleDrawing();
  std::string text = WriteDxf(*doc);
  const std::size_t drawing = text.size();
  const std::string filler(1 << 20, ' ');
  while (text.size() < (std::size_t{65} << 20)) text += filler + "\r\n";
  const std::string path = In("large.dxf");
  const auto write = [&] { std::ofstream(path, std::ios::binary | std::ios::trunc) << text; };
  const auto shorten = [&] {
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(drawing / 2)), 0);
  };
  const std::string changed =
      path +
      ": cannot be read: the file changed while it was read (another program is writing it); "
      "open it again when that program is done";
  write();
  const std::size_t entities = LoadDxf(path).document->ModelSpace().Count();

  write();
  shorten();
  try {
    LoadDxf(path);
    ADD_FAILURE() << "half a drawing read";
  } catch (const Error& e) {
    const std::string what = e.what();
    EXPECT_TRUE(what.starts_with(path + ": line ") && what.ends_with("found the end of the file"))
        << what;
  }

  for (const double share : {0.0, 0.25, 0.5, 0.75}) {
    write();
    int reports = 0, shortenedAt = 0;
    const ReadProgress bytesIn = [&](double part) {
      ++reports;
      if (shortenedAt == 0 && part > share) {
        shorten();
        shortenedAt = reports;
      }
      return true;
    };
    try {
      LoadDxf(path, {}, bytesIn);
      ADD_FAILURE() << "read whole though shortened past " << share;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), changed) << share;
    }
    EXPECT_GT(shortenedAt, 0) << share;
    // Shortened in the middle of the bytes' coming in, not after the last of them.
    EXPECT_LT(shortenedAt, static_cast<int>(text.size() >> 22)) << share;
  }

  write();
  bool shortened = false;
  const ReadProgress made = [&](double) {
    if (!shortened) shorten();
    shortened = true;
    return true;
  };
  const ReadResult read = LoadDxf(path, made);
  EXPECT_TRUE(shortened);
  EXPECT_EQ(read.document->ModelSpace().Count(), entities);
}

// A drawing of many megabytes goes to the file in pieces: the file holds exactly the text.
TEST_F(SafeSave, ALargeDrawingIsWrittenInPiecesAsOneText) {
  auto doc = testing::MakeSampleDrawing();
  for (int k = 0; k < 40'000; ++k) {
    doc->ModelSpace().AddLine({k * 0.5, 1.0 / (k + 1), 0}, {k * 0.5 + 3, 2.0, 0});
  }
  SaveDxf(*doc, In("big.dxf"));
  const std::string text = WriteDxf(*doc);
  EXPECT_GT(text.size(), std::size_t{5} << 20);  // more than one piece
  EXPECT_TRUE(Contents(In("big.dxf")) == text);
  EXPECT_EQ(FilesInFolder(), 1u);
}

// Long runs of entities are written on background tasks, chunk by chunk, in model space, in paper
// space and in a block's definition: the file holds, byte for byte, the text one writer writes in
// order, for every kind of entity (the insert's attributes, the region's further loops with their
// handles and the heavy polyline's vertices follow their entity), and saving again gives it again.
TEST_F(SafeSave, LongRunsOfEveryKindOfEntityAreSavedAsOneWriterWritesThem) {
  auto doc = testing::MakeSampleDrawing();
  cad::Block& model = doc->ModelSpace();
  cad::Block& paper = doc->PaperSpace();
  cad::Block& areaBlock = *doc->Blocks().Find("Areablock");
  for (int k = 0; k < 3'000; ++k) {
    const double x = k * 1.25;
    cad::Line& line = model.AddLine({x, 1.0 / (k + 1), 0}, {x + 3, 2.0, 0.5});
    if (k % 3 == 0) testing::AddSewerRecords(line, k);
    model.AddCircle({x, -1, 0}, 0.5 + k % 7).SetLayer("DUVRA");
    model.AddText("MH " + std::to_string(k) + (k % 2 == 0 ? " \u00FC\u20AC" : ""), {x, 5, 0}, 0.2);
    model.AddPolyline({x, 0, 1, x + 1, 0, 2, x + 1, 1, 3});
    model.AddLightWeightPolyline({x, 0, x + 2, 0, x + 2, 2}).SetClosed(k % 2 == 0);
    model.InsertBlock({x, 9, 0}, "Areablock", 1, 1, 1, k * 0.01)
        .GetAttributes()[0]
        ->SetTextString("Z" + std::to_string(k));
    model.AddRegionFromLoops(
        {{{x, 0, 0}, {x + 4, 0, 0}, {x + 4, 3, 0}}, {{x + 1, 1, 0}, {x + 2, 1, 0}, {x + 2, 2, 0}}});
    model.AddOpaque("WIPEOUT", {{100, "AcDbEntity"},
                                {8, "0"},
                                {100, "AcDbWipeout"},
                                {10, std::to_string(x)},
                                {20, "0.0"},
                                {30, "0.0"}});
    paper.AddSolid({x, 0, 0}, {x + 10, 0, 0}, {x, 5, 0}, {x, 5, 0});
    paper.AddText("Sheet " + std::to_string(k), {x, 20, 0}, 2.5);
    if (k % 10 == 0) paper.AddPViewport({x, 148.5, 0}, 40, 25);
    areaBlock.AddLine({k * 0.001, 0, 0}, {k * 0.001, 1, 0});
    areaBlock.AddPoint({0, k * 0.001, 0});
  }
  const std::string path = In("plan.dxf");
  SaveDxf(*doc, path);
  const std::string text = WriteDxf(*doc);
  EXPECT_GT(text.size(), std::size_t{8} << 20);  // pieces and chunks by the thousand
  EXPECT_TRUE(Contents(path) == text);
  SaveDxf(*doc, path);
  EXPECT_TRUE(Contents(path) == text);
  EXPECT_EQ(FilesInFolder(), 1u);
}

// A value no reader takes, deep in a long run of entities, refuses the save with the message of
// the first such entity in the file's order, as the text alone says, and keeps the old file.
TEST_F(SafeSave, AnUnwritableEntityInALongRunStopsTheSave) {
  auto doc = testing::MakeSampleDrawing();
  doc->RegisteredApplications().Add("MAA");
  for (int k = 0; k < 40'000; ++k) {
    cad::Line& line = doc->ModelSpace().AddLine({k * 0.5, 1.0, 0}, {k * 0.5 + 3, 2.0, 0});
    if (k == 30'000) line.SetXData({1001, 1040}, {cad::Value("MAA"), cad::Value(INFINITY)});
    if (k == 35'000) line.SetXData({1001, 1041}, {cad::Value("MAA"), cad::Value(NAN)});
  }
  const std::string path = In("plan.dxf");
  std::ofstream(path, std::ios::binary) << "old contents";
  try {
    SaveDxf(*doc, path);
    ADD_FAILURE() << "saved";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()),
              path + ": cannot be written: group code 1040 would hold inf");
  }
  EXPECT_EQ(Contents(path), "old contents");
  EXPECT_EQ(FilesInFolder(), 1u);
  try {
    WriteDxf(*doc);
    ADD_FAILURE() << "written";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "cannot be written: group code 1040 would hold inf");
  }
}

// A save tells how far it is from 0 to 1; stopped anywhere, even when all is written, it leaves
// the old file byte for byte and no temporary file.
TEST_F(SafeSave, ProgressIsToldAndAStopLeavesTheOldFile) {
  auto doc = testing::MakeSampleDrawing();
  for (int k = 0; k < 40'000; ++k)
    doc->ModelSpace().AddLine({k * 0.5, 1.0 / (k + 1), 0}, {k * 0.5 + 3, 2.0, 0});
  const std::string path = In("plan.dxf");
  const std::string old = "old contents\r\n";
  constexpr int kNever = -1;
  for (const int stopAt : {kNever, 0, 3, 16}) {  // 16: the last report, everything written
    std::ofstream(path, std::ios::binary) << old;
    std::vector<double> shares;
    const SaveProgress progress = [&](double share) {
      shares.push_back(share);
      return static_cast<int>(shares.size()) - 1 != stopAt;
    };
    if (stopAt == kNever) {
      SaveDxf(*doc, path, {}, progress);
      EXPECT_EQ(Contents(path), WriteDxf(*doc));
      // 40,000 lines and the sample's entities, about 6.5 MB: a report at the start, every 4,096
      // entities (9), after each of the six pieces of one to two megabytes and at the end.
      ASSERT_EQ(WriteDxf(*doc).size() / (std::size_t{1} << 20), 6u);
      ASSERT_EQ(shares.size(), 17u);
      EXPECT_EQ(shares.front(), 0.0);
      EXPECT_EQ(shares.back(), 1.0);
      EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
      EXPECT_GT(shares[8], 0.4);
      EXPECT_LT(shares[8], 0.6);
    } else {
      try {
        SaveDxf(*doc, path, {}, progress);
        ADD_FAILURE() << "not stopped at report " << stopAt;
      } catch (const SaveStopped& stopped) {
        EXPECT_EQ(std::string(stopped.what()), path + ": the save was stopped");
      }
      EXPECT_EQ(shares.size(), static_cast<std::size_t>(stopAt + 1));
      EXPECT_EQ(Contents(path), old) << stopAt;
    }
    EXPECT_EQ(FilesInFolder(), 1u) << stopAt;
  }
}

// A read tells the share of the file read from 0 to 1, a report every 4 MB; the drawing read with
// reports is the one read without. Stopped anywhere, even when all is read, it hands nothing over.
TEST_F(SafeSave, ReadProgressIsToldAndAStopHandsNoDrawingOver) {
  auto doc = testing::MakeSampleDrawing();
  for (int k = 0; k < 100'000; ++k)
    doc->ModelSpace().AddLine({k * 0.5, 1.0 / (k + 1), 0}, {k * 0.5 + 3, 2.0, 0});
  const std::string path = In("plan.dxf");
  SaveDxf(*doc, path);
  const double size = static_cast<double>(fs::file_size(path));
  constexpr double kStep = 4 << 20;
  ASSERT_GT(size, 3 * kStep);
  // The start, one report every 4 MB and the end.
  const std::size_t reports = 2 + static_cast<std::size_t>(size / kStep);
  constexpr int kNever = -1;
  for (const int stopAt : {kNever, 0, 2, static_cast<int>(reports) - 1}) {
    std::vector<double> shares;
    const ReadProgress progress = [&](double share) {
      shares.push_back(share);
      return static_cast<int>(shares.size()) - 1 != stopAt;
    };
    if (stopAt == kNever) {
      ReadResult read = LoadDxf(path, progress);
      EXPECT_EQ(WriteDxf(*read.document), WriteDxf(*LoadDxf(path).document));
      ASSERT_EQ(shares.size(), reports);
      EXPECT_EQ(shares.front(), 0.0);
      EXPECT_EQ(shares.back(), 1.0);
      // Each report comes at the start of the first line at or after the next 4 MB.
      for (std::size_t k = 1; k + 1 < reports; ++k) {
        EXPECT_GE(shares[k] * size, static_cast<double>(k) * kStep) << k;
        EXPECT_LT(shares[k] * size, static_cast<double>(k) * kStep + 300) << k;
      }
      continue;
    }
    try {
      LoadDxf(path, progress);
      ADD_FAILURE() << "not stopped at report " << stopAt;
    } catch (const ReadStopped& stopped) {
      EXPECT_EQ(std::string(stopped.what()), path + ": the read was stopped");
    }
    EXPECT_EQ(shares.size(), static_cast<std::size_t>(stopAt + 1));
  }
}

// A drawing file large enough to be split into pairs on background tasks: what it gives,
// its repairs and a fault far into it are those of its whole text.
TEST_F(SafeSave, AFileSplitAheadReadsAsItsWholeText) {
  auto doc = testing::MakeSampleDrawing();
  for (int k = 0; k < 60'000; ++k)
    doc->ModelSpace().AddLine({k * 0.5, 1.0 / (k + 1), 0}, {k * 0.5 + 3, 2.0, 0});
  const std::string text = WriteDxf(*doc);
  ASSERT_GT(text.size(), std::size_t{4} << 20);
  const std::size_t eof = text.rfind("  0\r\nEOF");
  ASSERT_NE(eof, std::string::npos);
  const std::size_t middle = text.find("  0\r\nLINE", text.size() / 2);
  const std::string texts[] = {text, text.substr(0, eof) + "  0\r\nEOF\r\nrest\r\n",
                               text.substr(0, middle) + "abc\r\nx\r\n" + text.substr(middle),
                               text.substr(0, text.size() - 40)};
  for (const std::string& contents : texts) {
    std::ofstream(In("plan.dxf"), std::ios::binary) << contents;
    std::string expected, loaded;
    try {
      const ReadResult read = ReadDxf(contents, "plan.dxf");
      expected = WriteDxf(*read.document) + read.repairs;
    } catch (const Error& e) {
      expected = In("plan.dxf") + ": " + e.what();
    }
    try {
      const ReadResult read = LoadDxf(In("plan.dxf"));
      loaded = WriteDxf(*read.document) + read.repairs;
    } catch (const Error& e) {
      loaded = e.what();
    }
    EXPECT_TRUE(loaded == expected) << loaded.substr(0, 200) << "\n" << expected.substr(0, 200);
  }
}

TEST_F(SafeSave, AFileThatCannotBeReadSaysWhy) {
  try {
    LoadDxf(In("missing.dxf"));
    FAIL() << "read without error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              In("missing.dxf") + ": cannot be opened (" + std::strerror(ENOENT) + ")");
  }
}

}  // namespace
}  // namespace duvra::dxf
