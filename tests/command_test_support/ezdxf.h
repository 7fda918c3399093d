#pragma once
// Whether the independent DXF library (python3-ezdxf) is there for the interoperability tests.

#include <cstdlib>

namespace duvra::testing {

inline bool EzdxfAvailable() {
  return std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") == 0;
}

}  // namespace duvra::testing
