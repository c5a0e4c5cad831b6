#pragma once

#include <string>

namespace tessaline {

// Whether two paths name one file: by identity where both exist (through symbolic and hard
// links and any other spelling), by place once resolved where not. An empty path names
// nothing and is the same as no other.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace tessaline
