// The C API's text and file helpers: the library's UTF-8 decoder, its
// Latin-1 rule, its rule for a text saved in UTF-16 and its reading of a
// regular file, for the programs around the calls. Nothing here throws.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "engine/pattern_file.h"
#include "library/text/text_encoding.h"
#include "syllabix/syllabix.h"

namespace {

using namespace syllabix;

}  // namespace

extern "C" {

size_t syllabix_utf8_decode(const char* bytes, size_t available, unsigned long* code_point, int* incomplete) {
  if (incomplete != nullptr) *incomplete = 0;
  if (bytes == nullptr || available == 0) return 0;
  bool cut = false;
  const library::Utf8Char c = library::decodeUtf8(reinterpret_cast<const unsigned char*>(bytes), available, &cut);
  if (incomplete != nullptr) *incomplete = cut ? 1 : 0;
  if (code_point != nullptr) *code_point = c.length != 0 ? c.codePoint : 0;
  return c.length;
}

size_t syllabix_utf8_encode(unsigned long code_point, char* out) {
  if (out == nullptr || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) return 0;
  return static_cast<size_t>(library::appendUtf8(out, static_cast<char32_t>(code_point)) - out);
}

size_t syllabix_utf8_check(const char* bytes, size_t length) {
  if (bytes == nullptr) return 0;
  return library::firstInvalidUtf8(reinterpret_cast<const unsigned char*>(bytes), length);
}

int syllabix_latin1_byte(unsigned long code_point) {
  unsigned char byte = 0;
  if (code_point > 0x10FFFF || !library::latin1ByteOf(static_cast<char32_t>(code_point), byte)) return -1;
  return byte;
}

syllabix_saved_form syllabix_text_form(const char* bytes, size_t length, size_t* mark_length) {
  const library::SavedTextForm saved =
      library::textFormOf(bytes != nullptr ? std::string_view(bytes, length) : std::string_view());
  if (mark_length != nullptr) *mark_length = saved.markLength;
  switch (saved.form) {
    case library::TextForm::utf16LittleEndian: return SYLLABIX_SAVED_UTF16LE;
    case library::TextForm::utf16BigEndian: return SYLLABIX_SAVED_UTF16BE;
    case library::TextForm::bytes: break;
  }
  return SYLLABIX_SAVED_UTF8;
}

syllabix_status syllabix_encoding_named(const char* name, syllabix_encoding* encoding) {
  if (name == nullptr || encoding == nullptr) return SYLLABIX_BAD_ARGUMENT;
  library::TextEncoding named = library::TextEncoding::utf8;
  if (!library::encodingNamed(name, named)) return SYLLABIX_BAD_ARGUMENT;
  *encoding = named == library::TextEncoding::utf8 ? SYLLABIX_UTF8 : SYLLABIX_LATIN1;
  return SYLLABIX_OK;
}

syllabix_status syllabix_read_file(const char* path, char** bytes, size_t* length, int* system_error) {
  if (system_error != nullptr) *system_error = 0;
  if (bytes == nullptr || length == nullptr) return SYLLABIX_BAD_ARGUMENT;
  *bytes = nullptr;
  *length = 0;
  if (path == nullptr) return SYLLABIX_BAD_ARGUMENT;
  const OpenedFile opened = openRegularFile(path);
  if (opened.file == nullptr) {
    if (system_error != nullptr) *system_error = opened.systemError;
    return SYLLABIX_CANNOT_READ;
  }
  std::size_t size = 0;
  std::size_t capacity = 64 * 1024;
  char* block = static_cast<char*>(std::malloc(capacity + 1));
  syllabix_status status = block != nullptr ? SYLLABIX_OK : SYLLABIX_NO_MEMORY;
  while (status == SYLLABIX_OK) {
    if (size == capacity) {
      if (capacity > (static_cast<std::size_t>(-1) - 1) / 2) {
        status = SYLLABIX_NO_MEMORY;
        break;
      }
      char* grown = static_cast<char*>(std::realloc(block, 2 * capacity + 1));
      if (grown == nullptr) {
        status = SYLLABIX_NO_MEMORY;
        break;
      }
      block = grown;
      capacity *= 2;
    }
    const std::size_t got = std::fread(block + size, 1, capacity - size, opened.file);
    size += got;
    if (got == 0) {
      if (std::ferror(opened.file)) {
        if (system_error != nullptr) *system_error = errno != 0 ? errno : EIO;
        status = SYLLABIX_CANNOT_READ;
      }
      break;
    }
  }
  std::fclose(opened.file);
  if (status != SYLLABIX_OK) {
    std::free(block);
    return status;
  }
  block[size] = '\0';
  *bytes = block;
  *length = size;
  return SYLLABIX_OK;
}

int syllabix_open_regular_file(const char* path, int* system_error) {
  if (system_error != nullptr) *system_error = 0;
  if (path == nullptr) {
    if (system_error != nullptr) *system_error = EINVAL;
    return -1;
  }
  const OpenedFile opened = openRegularFile(path);
  if (opened.file == nullptr) {
    if (system_error != nullptr) *system_error = opened.systemError;
    return -1;
  }
#if defined(_WIN32)
  const int descriptor = _dup(_fileno(opened.file));
#else
  const int descriptor = dup(fileno(opened.file));
#endif
  const int reason = errno;
  std::fclose(opened.file);
  if (descriptor < 0 && system_error != nullptr) *system_error = reason != 0 ? reason : EMFILE;
  return descriptor;
}

}  // extern "C"
