#include "engine/pattern_file.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
extern "C" __declspec(dllimport) unsigned long __stdcall GetFileType(void* file);
#endif

namespace syllabix {
namespace {

constexpr int ctrlZ = 0x1A;

int readByte(std::FILE* file) {
#if defined(_WIN32)
  return _getc_nolock(file);
#else
  return getc_unlocked(file);
#endif
}

// One character as a text-mode stream gives it: CR LF becomes LF, and
// Ctrl-Z is an end that stays an end on every later read.
int readTextChar(std::FILE* file, bool& atCtrlZ) {
  int c = readByte(file);
  if (c == ctrlZ) {
    std::ungetc(c, file);
    atCtrlZ = true;
    return EOF;
  }
  if (c == '\r') {
    int next = readByte(file);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file);
  }
  return c;
}

#if defined(_WIN32)
constexpr unsigned long fileTypeDisk = 0x0001;  // FILE_TYPE_DISK

std::FILE* openIfRegular(const char* path, int& systemError) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) {
    systemError = errno;
    return nullptr;
  }
  // A disk file, and not a folder on it: NUL, CON, COM1 and pipes are not
  // disk files, and the check runs before any byte is read.
  const int descriptor = _fileno(file);
  struct _stat status;
  if (GetFileType(reinterpret_cast<void*>(_get_osfhandle(descriptor))) != fileTypeDisk ||
      _fstat(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}
#else
std::FILE* openIfRegular(const char* path, int& systemError) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    systemError = errno;
    return nullptr;
  }
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(descriptor);
    return nullptr;
  }
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags == -1 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    systemError = errno;
    close(descriptor);
    return nullptr;
  }
  std::FILE* file = fdopen(descriptor, "rb");
  if (file == nullptr) {
    systemError = errno;
    close(descriptor);
  }
  return file;
}
#endif

}  // namespace

OpenedFile openRegularFile(const char* path) {
  int systemError = 0;
  if (path == nullptr || path[0] == '\0') return {nullptr, ENOENT};
  std::FILE* file = openIfRegular(path, systemError);
  return {file, file != nullptr ? 0 : systemError};
}

PatternLine readPatternLine(std::FILE* file, char (&line)[patternLineCapacity]) {
  std::size_t count = 0;
  bool atCtrlZ = false;
  LineEnd end = LineEnd::cutAtLimit;
  while (count < longestPatternRead) {
    int c = readTextChar(file, atCtrlZ);
    if (c == EOF) {
      end = atCtrlZ ? LineEnd::ctrlZ : std::ferror(file) ? LineEnd::readError
                                   : count == 0      ? LineEnd::nothingLeft
                                                     : LineEnd::endOfFile;
      break;
    }
    line[count++] = static_cast<char>(c);
    if (c == '\n') {
      end = LineEnd::lineFeed;
      break;
    }
  }
  line[count] = '\0';
  std::size_t length = std::strlen(line);
  const bool cutAtNul = length < count;
  if (!cutAtNul && end == LineEnd::lineFeed) --length;
  return {length, count, end, cutAtNul};
}

std::size_t bytesFromCtrlZ(std::FILE* file) {
  std::size_t count = 0;
  while (readByte(file) != EOF) ++count;
  return count;
}

}  // namespace syllabix
