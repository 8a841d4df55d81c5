// Exit statuses of the tool.
#pragma once

namespace syllabix::cli {

inline constexpr int exitOk = 0;
// A file that can't be read or written, storage that can't be had, or a
// pattern file that needs attention (--check-patterns).
inline constexpr int exitFailure = 1;
// A usage error, invalid UTF-8, a hyphen character outside Latin-1.
inline constexpr int exitUsage = 2;

}  // namespace syllabix::cli
