// What this machine charges for memory a process has not written before, apart from any of the
// program's own code: the first write to each 4 KB page of a fresh anonymous mapping against a
// second pass over the same pages, and a file written into the page cache afresh against the same
// file written again over its own pages. The commands that make many new objects (Draw All, Set
// Data) and the first DXF read and save of a process pay the first figure per page they take.
// Run by hand: bench_fresh_memory [MiB] [folder] (default 512 MiB, the system's temporary folder).

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kPage = 4096;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Report(const char* what, double seconds, std::size_t bytes) {
  const double pages = static_cast<double>(bytes / kPage);
  std::printf("%-44s %8.3f s %8.2f us per 4 KB page %8.0f MB/s\n", what, seconds,
              seconds * 1e6 / pages, static_cast<double>(bytes) / seconds / 1e6);
}

// One byte written in every page, twice: the first pass takes the pages, the second finds them.
void AnonymousPages(std::size_t bytes) {
  void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    std::perror("mmap");
    std::exit(1);
  }
  auto* bytesOf = static_cast<volatile char*>(mapped);
  for (int pass = 0; pass < 2; ++pass) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < bytes; at += kPage) bytesOf[at] = static_cast<char>(pass + 1);
    Report(
        pass == 0 ? "anonymous memory, first write of each page" : "the same pages written again",
        SecondsSince(start), bytes);
  }
  ::munmap(mapped, bytes);
}

// The file written whole with write(2) in pieces of 1 MB (as the DXF save writes), without a
// flush to disk: the page cache takes fresh pages for it; written again, it has them.
void PageCache(std::size_t bytes, const std::filesystem::path& folder) {
  const auto path = folder / ("duvra_fresh_memory_" + std::to_string(::getpid()));
  const std::vector<char> piece(std::size_t{1} << 20, 'x');
  for (int pass = 0; pass < 2; ++pass) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
    if (fd < 0) {
      std::perror("open");
      std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t done = 0; done < bytes; done += piece.size()) {
      if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
        std::perror("write");
        std::exit(1);
      }
    }
    Report(pass == 0 ? "a new file into the page cache" : "the same file written over again",
           SecondsSince(start), bytes);
    ::close(fd);
  }
  std::filesystem::remove(path);
}

}  // namespace

int main(int argc, char** argv) {
  const long mebibytes = argc > 1 ? std::atol(argv[1]) : 512;
  if (mebibytes <= 0) {
    std::fprintf(stderr, "usage: bench_fresh_memory [MiB] [folder]\n");
    return 2;
  }
  const auto bytes = static_cast<std::size_t>(mebibytes) << 20;
  const std::filesystem::path folder =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::temp_directory_path();
  AnonymousPages(bytes);
  PageCache(bytes, folder);
  return 0;
}
