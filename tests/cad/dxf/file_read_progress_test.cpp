// A large drawing file comes into memory a few megabytes at a time, each told to the file's own
// progress before the read proper: a window reading it stays alive, and a stop there hands no
// drawing over. The read's own reports stay as they were.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cad/dxf/dxf_file.h"
#include "sample_drawing.h"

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

}  // namespace
}  // namespace duvra::dxf
