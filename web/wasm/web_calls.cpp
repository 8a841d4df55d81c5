// What the package's JavaScript calls beyond the C API: a whole text or
// page through the streaming filter in one call, its options as plain
// arguments, so that JavaScript needs no struct layout. Everything else it
// calls is the C API itself (syllabix_open_memory, syllabix_breaks, ...).
// Nothing here throws: the C API catches below it, and malloc gives NULL.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "syllabix/syllabix.h"

extern "C" {

// The text[0, length) (UTF-8) through a filter of the kind: *out receives
// a block from malloc holding the result (free releases it) and
// *out_length its length; on a failure *out is NULL and message[0,
// capacity) the filter's message. A hyphen of no bytes is the default.
__attribute__((used)) syllabix_status syllabix_web_filter(const syllabix_set* set, int kind, const char* text,
                                                          size_t length, const char* hyphen, size_t hyphen_length,
                                                          int left_min, int right_min, int keep_links, int any_language,
                                                          char** out,
                                                          size_t* out_length, char* message, size_t capacity) {
  *out = nullptr;
  *out_length = 0;
  message[0] = '\0';
  syllabix_options options;
  syllabix_options_init(&options);
  options.hyphen = hyphen_length > 0 ? hyphen : nullptr;
  options.hyphen_length = hyphen_length;
  options.left_min = left_min;
  options.right_min = right_min;
  options.keep_links = keep_links;
  options.any_language = any_language;
  // A word can't have more letters than the text has bytes: the filter
  // then takes no more room than the text needs, the output the same.
  options.longest_word = length < 65536 ? length + 1 : 0;
  syllabix_filter* filter = nullptr;
  syllabix_status status = syllabix_filter_open(set, static_cast<syllabix_filter_kind>(kind), &options, &filter);
  size_t room = length + length / 4 + 64;
  char* result = status == SYLLABIX_OK ? static_cast<char*>(std::malloc(room)) : nullptr;
  if (status == SYLLABIX_OK && result == nullptr) status = SYLLABIX_NO_MEMORY;
  size_t used = 0;
  const char* in = text;
  size_t inLeft = length;
  for (int done = 0; status == SYLLABIX_OK && done == 0;) {
    if (used == room) {
      char* larger = room < (SIZE_MAX >> 1) ? static_cast<char*>(std::realloc(result, 2 * room)) : nullptr;
      if (larger == nullptr) {
        status = SYLLABIX_NO_MEMORY;
        break;
      }
      result = larger;
      room *= 2;
    }
    char* next = result + used;
    size_t outLeft = room - used;
    status = syllabix_filter_run(filter, &in, &inLeft, &next, &outLeft, 1, &done);
    used = room - outLeft;
  }
  if (status == SYLLABIX_OK) {
    *out = result;
    *out_length = used;
  } else {
    std::free(result);
    const char* text_of = filter != nullptr ? syllabix_filter_errmsg(filter) : "";
    if (text_of[0] == '\0') text_of = syllabix_status_text(status);
    std::strncpy(message, text_of, capacity - 1);
    message[capacity - 1] = '\0';
  }
  syllabix_filter_close(filter);
  return status;
}

// The encoding a page is read in by the charset it declares (a byte order
// mark or a <meta> in its first 1,024 bytes), as the filter reads it with
// declared_charset: SYLLABIX_UTF8 or SYLLABIX_LATIN1, or -1 for a charset
// the library does not read. label[0, capacity) receives the label ("" for
// none), in lower case.
__attribute__((used)) int syllabix_web_page_encoding(const char* page, size_t length, char* label, size_t capacity) {
  label[0] = '\0';
  syllabix_options options;
  syllabix_options_init(&options);
  options.strip = 1;  // no set needed: only the encoding is asked for
  options.declared_charset = 1;
  syllabix_filter* filter = nullptr;
  syllabix_status status = syllabix_filter_open(nullptr, SYLLABIX_FILTER_HTML, &options, &filter);
  const char* in = page;
  size_t inLeft = length < 1024 ? length : 1024;
  char room[4096];
  for (int done = 0; status == SYLLABIX_OK && done == 0;) {
    char* out = room;
    size_t outLeft = sizeof room;
    status = syllabix_filter_run(filter, &in, &inLeft, &out, &outLeft, 1, &done);
  }
  const int encoding = status == SYLLABIX_UNKNOWN_CHARSET ? -1
                       : filter != nullptr ? static_cast<int>(syllabix_filter_encoding(filter))
                                           : static_cast<int>(SYLLABIX_UTF8);
  if (filter != nullptr) {
    std::strncpy(label, syllabix_filter_charset(filter), capacity - 1);
    label[capacity - 1] = '\0';
  }
  syllabix_filter_close(filter);
  return encoding;
}

}  // extern "C"
