#include "library/text/link_runs.h"

#include <cstdint>
#include <cstring>

namespace syllabix::library {

// Eight bytes of which none is '@', ':' or '.' are passed over at once
// (text of bench/web/node/run.mjs, where keepLinks is on by default).
bool holdsLinkMark(const unsigned char* run, std::size_t length) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  const auto holds = [](std::uint64_t eight, unsigned char c) {
    const std::uint64_t differ = eight ^ (ones * c);
    return ((differ - ones) & ~differ & (ones << 7)) != 0;
  };
  for (std::size_t i = 0; i < length; ++i) {
    if (i + 8 <= length) {
      std::uint64_t eight;
      std::memcpy(&eight, run + i, 8);
      if (!holds(eight, '@') && !holds(eight, ':') && !holds(eight, '.')) {
        i += 7;
        continue;
      }
    }
    const unsigned char c = run[i];
    if (c > '@' || (c != '@' && c != ':' && c != '.')) continue;
    if (c == '@') return true;
    if (c == ':' && i + 2 < length && run[i + 1] == '/' && run[i + 2] == '/') return true;
    if (c == '.' && i >= 3 && (run[i - 1] | 0x20) == 'w' && (run[i - 2] | 0x20) == 'w' &&
        (run[i - 3] | 0x20) == 'w') {
      return true;
    }
  }
  return false;
}

}  // namespace syllabix::library
