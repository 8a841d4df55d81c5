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

int readByte(std::FILE* file) {
#if defined(_WIN32)
  return _getc_nolock(file);
#else
  return getc_unlocked(file);
#endif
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

// The characters of a read, zero-terminated, into line.
void copyRead(const unsigned char* bytes, const LineCut& cut, char (&line)[patternLineCapacity]) {
  const std::size_t count = cut.line.readLength;
  std::memcpy(line, bytes, count);
  if (cut.consumed > count) line[count - 1] = '\n';  // CR LF read as LF
  line[count] = '\0';
}

}  // namespace

OpenedFile openRegularFile(const char* path) {
  int systemError = 0;
  if (path == nullptr || path[0] == '\0') return {nullptr, ENOENT};
  std::FILE* file = openIfRegular(path, systemError);
  return {file, file != nullptr ? 0 : systemError};
}

PatternLine readPatternLine(std::FILE* file, char (&line)[patternLineCapacity]) {
  // One read takes at most 1024 bytes (1022 characters and CR LF); what it
  // did not take goes back to the stream by a seek.
  unsigned char bytes[patternLineCapacity];
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
  if (got < sizeof bytes && std::ferror(file)) {
    line[0] = '\0';
    return {0, 0, LineEnd::readError, false};
  }
  const LineCut cut = cutPatternLine(bytes, got, got < sizeof bytes);
  copyRead(bytes, cut, line);
  const std::size_t unread = got - cut.consumed;
  if (unread > 0 && std::fseek(file, -static_cast<long>(unread), SEEK_CUR) != 0) {
    return {0, 0, LineEnd::readError, false};
  }
  return cut.line;
}

std::size_t bytesFromCtrlZ(std::FILE* file) {
  std::size_t count = 0;
  while (readByte(file) != EOF) ++count;
  return count;
}

PatternLine readPatternLine(PatternLineReader& reader, char (&line)[patternLineCapacity]) {
  for (;;) {
    const LineCut cut = cutPatternLine(reader.bytes + reader.at, reader.held - reader.at, reader.atEnd);
    if (!cut.needMore) {
      copyRead(reader.bytes + reader.at, cut, line);
      reader.at += cut.consumed;
      return cut.line;
    }
    // The bytes held end inside the read: keep them, and read more behind.
    std::memmove(reader.bytes, reader.bytes + reader.at, reader.held - reader.at);
    reader.held -= reader.at;
    reader.at = 0;
    const std::size_t wanted = sizeof reader.bytes - reader.held;
    const std::size_t got = std::fread(reader.bytes + reader.held, 1, wanted, reader.file);
    reader.held += got;
    if (got < wanted) {
      if (std::ferror(reader.file)) {
        line[0] = '\0';
        return {0, 0, LineEnd::readError, false};
      }
      reader.atEnd = true;
    }
  }
}

std::size_t bytesFromCtrlZ(PatternLineReader& reader) {
  const std::size_t count = reader.held - reader.at;
  reader.at = reader.held;
  return count + (reader.atEnd ? 0 : bytesFromCtrlZ(reader.file));
}

}  // namespace syllabix
