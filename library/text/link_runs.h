// Which runs of text are links, for the text filter (keepLinks) and the
// page filter alike: a run of text without white space that shows "://",
// "@" or "www." ("www" in any case) goes out whole, with no break in it.
// Each filter finds its runs and hands their characters here: the text
// filter its bytes as they came, the page filter its units, with
// references decoded.
#pragma once

#include <cstddef>

namespace syllabix::library {

// The run (no white space in it) shows "@", "://" or "www.".
bool holdsLinkMark(const unsigned char* run, std::size_t length);

}  // namespace syllabix::library
