// A part held on disk until the end (a spool) lands whole in the file after what came before it,
// whether the system copies it from file to file or it goes through memory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "process_temp_folder.h"
#include "support/disk_file.h"

namespace duvra::support {
namespace {

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Text that shows a piece lost, doubled or moved: each line numbered.
std::string NumberedLines(int count) {
  std::string text;
  for (int k = 0; k < count; ++k) text += "line " + std::to_string(k) + "\r\n";
  return text;
}

TEST(SpoolFile, ItsTextLandsWholeBetweenWhatCameBeforeAndAfter) {
  const testing::ProcessTempFolder folder("spool");
  const std::string path = (folder.Path() / "profiles.dxf").string();
  const std::string spooled = NumberedLines(300000);  // some megabytes: several pieces
  ReplacingFile file(path);
  file.Write("HEADER\r\n");
  SpoolFile spool(path);
  spool.Write(spooled.substr(0, 1000));
  spool.Write(spooled.substr(1000));
  spool.CopyTo(file);
  file.Write("EOF\r\n");
  file.Commit();
  EXPECT_EQ(Contents(path), "HEADER\r\n" + spooled + "EOF\r\n");
}

TEST(ReplacingFile, WhatASourceHoldsFromItsOffsetIsAppendedEvenFromAPipe) {
  const testing::ProcessTempFolder folder("write-from");
  const std::string path = (folder.Path() / "out.txt").string();
  const std::string text = NumberedLines(2000);  // within a pipe's buffer
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(ends[1]);
  char skipped[5];
  ASSERT_EQ(::read(ends[0], skipped, sizeof skipped), 5);  // "line ", read already
  ReplacingFile file(path);
  file.Write(">");
  file.WriteFrom(ends[0]);
  ::close(ends[0]);
  file.Commit();
  EXPECT_EQ(Contents(path), ">" + text.substr(5));
}

}  // namespace
}  // namespace duvra::support
