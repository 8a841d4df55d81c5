// Two functions of the C library in smaller forms of the module's own,
// which the link takes before the C library's (web/CMakeLists.txt):
// - vsnprintf: the library formats only its messages with it, and those
//   take %s (with a precision), %d, %u, %lu, %llu, %zu and %02X. The C
//   library's brings the whole of printf, floating point and all. The same
//   output as the C library's for those conversions; any other is written
//   as it stands.
// - strerror: the module has no file system, so no call gives it a system
//   error to name; the C library's table of texts stays out.
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace {

// In wasm32, int, long and size_t are all 32 bits: only %ll takes 64.
static_assert(sizeof(long) == sizeof(int) && sizeof(std::size_t) == sizeof(int));

// Writes into [0, capacity - 1) of text, counting every byte it was given.
struct Writer {
  char* text;
  std::size_t capacity;
  std::size_t count = 0;

  void put(char c) {
    if (count + 1 < capacity) text[count] = c;
    ++count;
  }
};

}  // namespace

extern "C" int vsnprintf(char* text, std::size_t capacity, const char* format, std::va_list arguments) {
  Writer out{text, capacity};
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') {
      out.put(*at);
      continue;
    }
    const char* start = at++;
    const char pad = *at == '0' ? '0' : ' ';
    int width = 0;
    for (; *at >= '0' && *at <= '9'; ++at) width = 10 * width + (*at - '0');
    int precision = -1;
    if (*at == '.') {
      precision = 0;
      for (++at; *at >= '0' && *at <= '9'; ++at) precision = 10 * precision + (*at - '0');
    }
    int longs = 0;
    for (; *at == 'l' || *at == 'z'; ++at) longs += *at == 'l';
    const char conversion = *at;
    if (conversion == 's') {
      const char* given = va_arg(arguments, const char*);
      if (given == nullptr) given = "(null)";
      for (int k = 0; given[k] != '\0' && k != precision; ++k) out.put(given[k]);
    } else if (conversion == 'd' || conversion == 'u' || conversion == 'X') {
      std::uint64_t value = longs >= 2 ? va_arg(arguments, unsigned long long) : va_arg(arguments, unsigned);
      bool negative = false;
      if (conversion == 'd') {
        const std::int64_t signedValue = longs >= 2 ? static_cast<std::int64_t>(value) : static_cast<std::int32_t>(value);
        negative = signedValue < 0;
        value = negative ? 0 - static_cast<std::uint64_t>(signedValue) : static_cast<std::uint64_t>(signedValue);
      }
      const unsigned base = conversion == 'X' ? 16 : 10;
      char digits[24];
      int used = 0;
      do {
        digits[used++] = "0123456789ABCDEF"[value % base];
        value /= base;
      } while (value != 0);
      if (negative && pad == '0') out.put('-');
      for (int length = used + negative; length < width; ++length) out.put(pad);
      if (negative && pad == ' ') out.put('-');
      while (used > 0) out.put(digits[--used]);
    } else if (conversion == '%') {
      out.put('%');
    } else {
      // Not one the library writes: the text as it stands.
      for (const char* c = start; c <= at && *c != '\0'; ++c) out.put(*c);
      if (conversion == '\0') --at;
    }
  }
  if (capacity > 0) text[out.count < capacity ? out.count : capacity - 1] = '\0';
  return static_cast<int>(out.count);
}

extern "C" char* strerror(int) { return const_cast<char*>("system error"); }
