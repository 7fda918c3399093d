#pragma once
// Reading and replacing whole files safely. Errors name the file and give the system's reason.

#include <string>
#include <string_view>

namespace duvra::dxf {

// The whole contents of a regular file. A folder, a FIFO or a device is refused at once (opening
// a FIFO would wait for a writer forever).
std::string ReadRegularFile(const std::string& path);

// Replaces the file at `path` with `contents` so that the old or the new file is whole at every
// moment: a temporary file with a unique name beside the real target (a symbolic link is
// followed, so the link stays a link), written, flushed and renamed over it. The new file gets
// the old one's permissions. The temporary file is removed on every failure, and temporary files
// that an earlier save left behind (a crash, a kill) are removed first.
void ReplaceFile(const std::string& path, std::string_view contents);

// The name that ReplaceFile gives its temporary files for `target` begins with this (the process
// number and a random part follow, then ".tmp~").
std::string TemporaryPrefix(const std::string& target);

}  // namespace duvra::dxf
