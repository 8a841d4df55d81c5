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

// value in base 10 or 16 (upper case), at least width digits wide, padded
// with zeros or spaces on the left.
void putNumber(Writer& out, std::uint64_t value, bool negative, unsigned base, int width, bool zeros) {
  char digits[24];
  int used = 0;
  do {
    digits[used++] = "0123456789ABCDEF"[value % base];
    value /= base;
  } while (value != 0);
  int length = used + (negative ? 1 : 0);
  if (!zeros) {
    for (; length < width; ++length) out.put(' ');
  }
  if (negative) out.put('-');
  if (zeros) {
    for (; length < width; ++length) out.put('0');
  }
  while (used > 0) out.put(digits[--used]);
}

}  // namespace

extern "C" int vsnprintf(char* text, std::size_t capacity, const char* format, std::va_list arguments) {
  Writer out{text, capacity};
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') {
      out.put(*at);
      continue;
    }
    const char* start = at++;
    const bool zeros = *at == '0';
    int width = 0;
    for (; *at >= '0' && *at <= '9'; ++at) width = 10 * width + (*at - '0');
    int precision = -1;
    if (*at == '.') {
      precision = 0;
      for (++at; *at >= '0' && *at <= '9'; ++at) precision = 10 * precision + (*at - '0');
    }
    int longs = 0;
    bool size = false;
    for (; *at == 'l' || *at == 'z'; ++at) {
      if (*at == 'z') size = true;
      else ++longs;
    }
    switch (*at) {
      case 's': {
        const char* given = va_arg(arguments, const char*);
        if (given == nullptr) given = "(null)";
        for (int k = 0; given[k] != '\0' && (precision < 0 || k < precision); ++k) out.put(given[k]);
        break;
      }
      case 'd': {
        const std::int64_t value = longs >= 2 ? va_arg(arguments, long long)
                                   : longs == 1 ? va_arg(arguments, long)
                                                : va_arg(arguments, int);
        putNumber(out, value < 0 ? 0 - static_cast<std::uint64_t>(value) : value, value < 0, 10, width, zeros);
        break;
      }
      case 'u':
      case 'X': {
        const std::uint64_t value = size        ? va_arg(arguments, std::size_t)
                                    : longs >= 2 ? va_arg(arguments, unsigned long long)
                                    : longs == 1 ? va_arg(arguments, unsigned long)
                                                 : va_arg(arguments, unsigned);
        putNumber(out, value, false, *at == 'u' ? 10 : 16, width, zeros);
        break;
      }
      case '%':
        out.put('%');
        break;
      default:
        // Not one the library writes: the text as it stands.
        for (const char* c = start; c <= at && *c != '\0'; ++c) out.put(*c);
        if (*at == '\0') --at;
        break;
    }
  }
  if (capacity > 0) text[out.count < capacity ? out.count : capacity - 1] = '\0';
  return static_cast<int>(out.count);
}

extern "C" char* strerror(int) { return const_cast<char*>("system error"); }
