// Paths of the language files under tests/messages/fixtures.
#pragma once

#include <string>

inline std::string FixturePath(const char* name) {
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of("/\\") + 1) + "fixtures/" + name;
}
