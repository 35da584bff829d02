// Device name helpers.
#pragma once

#include <cctype>
#include <string>

namespace vx::platform::kernel {

inline std::string UpperCase(std::string text) {
  // Through unsigned char, because toupper is undefined for negative values other than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace vx::platform::kernel
