// The 32-bit statuses of every operation across the host boundary, in both
// directions: 0 for success, anything else a failure. Statuses combine by
// bitwise OR, so they are unsigned.
#pragma once

#include <cstdint>
#include <new>

namespace syllabix {

using HostStatus = std::uint32_t;

inline constexpr HostStatus statusOk = 0;
inline constexpr HostStatus statusOutOfMemory = 0x80040002;
inline constexpr HostStatus statusBusy = 0x80040003;
inline constexpr HostStatus statusRefused = 0x80040004;
inline constexpr HostStatus statusNoSuchClass = 0x80040005;

// Inside a catch block at the boundary: the status that stands for the
// exception being handled, so that none leaves for the host.
inline HostStatus statusOfCurrentException() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return statusOutOfMemory;
  } catch (...) {
    return statusRefused;
  }
}

}  // namespace syllabix
