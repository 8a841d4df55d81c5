#include "cli/io/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(_WIN32)
#include <io.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include "cli/io/exit_status.h"
#include "cli/io/messages.h"
#include "syllabix/syllabix.h"

#if defined(_WIN32)
extern "C" {
__declspec(dllimport) int __stdcall MoveFileExA(const char* from, const char* to, unsigned long flags);
__declspec(dllimport) int __stdcall DeleteFileA(const char* name);
__declspec(dllimport) unsigned long __stdcall GetLastError();
__declspec(dllimport) unsigned long __stdcall GetFileType(void* file);
__declspec(dllimport) unsigned long __stdcall GetFileAttributesA(const char* name);
__declspec(dllimport) int __stdcall SetConsoleCtrlHandler(int(__stdcall* handler)(unsigned long), int add);
__declspec(dllimport) unsigned long __stdcall GetTempPathA(unsigned long length, char* path);
__declspec(dllimport) unsigned int __stdcall GetTempFileNameA(const char* folder, const char* prefix, unsigned int unique,
                                                            char* name);
}
#endif

namespace syllabix::cli {
namespace {

#if defined(_WIN32)
constexpr unsigned long moveFileReplaceExisting = 0x00000001;  // MOVEFILE_REPLACE_EXISTING
constexpr unsigned long fileTypeDisk = 0x0001;                  // FILE_TYPE_DISK
constexpr unsigned long attributeReadOnly = 0x0001;             // FILE_ATTRIBUTE_READONLY
constexpr unsigned long attributeFolder = 0x0010;               // FILE_ATTRIBUTE_DIRECTORY
constexpr unsigned long noAttributes = 0xFFFFFFFF;              // INVALID_FILE_ATTRIBUTES

// The errno of a Windows error code, for the system's reason in messages.
int errnoOfWindowsError(unsigned long code) {
  struct Pair {
    unsigned long code;
    int error;
  };
  static const Pair pairs[] = {
      {2, ENOENT},    {3, ENOENT},   {5, EACCES},  {15, ENOENT},        {17, EXDEV},        {19, EROFS},
      {21, EBUSY},    {32, EBUSY},   {33, EBUSY},  {39, ENOSPC},        {80, EEXIST},       {82, EACCES},
      {112, ENOSPC},  {123, EINVAL}, {161, ENOENT}, {183, EEXIST},      {206, ENAMETOOLONG},
  };
  for (const Pair& pair : pairs) {
    if (pair.code == code) return pair.error;
  }
  return EIO;
}

int flushToDisk(int descriptor) { return _commit(descriptor); }
// rename does not replace an existing file on Windows.
int replaceFile(const char* from, const char* to) {
  if (MoveFileExA(from, to, moveFileReplaceExisting) != 0) return 0;
  errno = errnoOfWindowsError(GetLastError());
  return -1;
}
#else
int flushToDisk(int descriptor) { return fsync(descriptor); }
int replaceFile(const char* from, const char* to) { return std::rename(from, to); }
#endif

bool isStandardStream(const std::string& path) { return path == "-"; }

// The temporary file beside the output while it exists, for the signal
// handler: a run stopped by Ctrl-C, kill or a resource limit leaves no file
// either. Written by OutputFile.
char temporaryToRemove[4096];

void forgetTemporary() { temporaryToRemove[0] = '\0'; }

#if defined(_WIN32)
// Ctrl-C, Ctrl-Break and the console's closing: the handler runs on a thread
// of its own, and Windows removes no open file, so standard output (the
// temporary file) is closed first. FALSE lets the default handler end the
// process.
int __stdcall removeTemporaryOnControl(unsigned long) {
  if (temporaryToRemove[0] != '\0') {
    _close(STDOUT_FILENO);
    DeleteFileA(temporaryToRemove);
  }
  return 0;
}

void removeTemporaryOnStop() { SetConsoleCtrlHandler(removeTemporaryOnControl, 1); }

// Windows has no signal mask to hold Ctrl-C with: a Ctrl-C between making
// the temporary file and naming it for the handler leaves it.
struct StopSignalsHeld {
  StopSignalsHeld() {}
};
#else
// Every signal whose default action ends the process and that is not a
// fault of the program itself (those are left to the sanitizers and the
// core dump).
const int stopSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGABRT,
#if defined(SIGPWR)
                           SIGPWR,
#endif
#if defined(SIGSTKFLT)
                           SIGSTKFLT,
#endif
};

// The handler is reset on entry (SA_RESETHAND), so the signal raised again
// ends the process as it would have, once the handler returns.
void removeTemporaryAndStop(int signalNumber) {
  const int saved = errno;
  if (temporaryToRemove[0] != '\0') unlink(temporaryToRemove);
  raise(signalNumber);
  errno = saved;
}

void catchToRemove(int signalNumber) {
  struct sigaction action = {};
  // A signal ignored by the parent (nohup) stays ignored.
  if (sigaction(signalNumber, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) return;
  action = {};
  action.sa_handler = removeTemporaryAndStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(signalNumber, &action, nullptr);
}

void removeTemporaryOnStop() {
  for (int signalNumber : stopSignals) catchToRemove(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) catchToRemove(signalNumber);
}

// The stopping signals held back while the temporary file is made and
// named for the handler, so that none comes in between.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int signalNumber : stopSignals) sigaddset(&held, signalNumber);
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) sigaddset(&held, signalNumber);
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// A descriptor above the three standard ones, so that a closed standard
// input, output or error (<&-, >&-, 2>&-) is taken by no file of -o: one
// on 1 would be closed by the redirection, one on 2 would get the messages.
int aboveStandardStreams(int descriptor) {
  if (descriptor < 0 || descriptor > STDERR_FILENO) return descriptor;
  const int moved = fcntl(descriptor, F_DUPFD, STDERR_FILENO + 1);
  const int error = errno;
  close(descriptor);
  errno = error;
  return moved;
}

// path with every symlink in its last part followed, as open would: a
// dangling link gives the name it points at, which > would create. A name
// in /proc (/dev/stdout, /dev/fd/N lead there) stands for a descriptor
// already open: throughProc, and it is written through, never replaced.
bool followLinks(const std::string& path, std::string& target, bool& throughProc) {
  target = path;
  throughProc = false;
  for (int links = 0;; ++links) {
    throughProc = throughProc || target.rfind("/proc/", 0) == 0;
    struct stat status;
    if (throughProc || lstat(target.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return true;
    if (links == 40) {
      errno = ELOOP;
      return false;
    }
    std::vector<char> text(static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 255) + 2);
    const ssize_t length = readlink(target.c_str(), text.data(), text.size() - 1);
    if (length < 0) return false;
    const std::string pointed(text.data(), static_cast<std::size_t>(length));
    const std::size_t slash = target.rfind('/');
    target = pointed[0] == '/' || slash == std::string::npos ? pointed : target.substr(0, slash + 1) + pointed;
  }
}
#endif

void splitPath(const std::string& path, std::string& folder, std::string& name) {
#if defined(_WIN32)
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.rfind('/');
#endif
  folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void FileCloser::operator()(std::FILE* file) const {
  if (file != stdin) std::fclose(file);
}

std::string inputName(const std::string& path) { return isStandardStream(path) ? standardInputName : path; }

// A regular file opened as the library opens a pattern file: a folder, a
// device, a pipe or a FIFO is refused, and opening never waits. None after
// reporting "HEAD: NAME: REASON".
FileHolder openRegularInput(const std::string& path, const char* cantOpenHead) {
  int systemError = 0;
  const int descriptor = syllabix_open_regular_file(path.c_str(), &systemError);
  std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "rb") : nullptr;
  if (descriptor >= 0 && file == nullptr) {
    systemError = errno;
    close(descriptor);
  }
  if (file == nullptr) reportCantOpen(cantOpenHead, path, systemError);
  return FileHolder(file);
}

FileHolder openInputFile(const std::string& path, const char* cantOpenHead) {
  if (isStandardStream(path)) return FileHolder(stdin);
  return openRegularInput(path, cantOpenHead);
}

namespace {

// The rest of an open file; false after reporting a failed read of NAME.
bool readWhole(const FileHolder& file, const std::string& name, std::string& bytes) {
  bytes.clear();
  std::vector<char> block(64 * 1024);
  std::size_t count;
  while ((count = std::fread(block.data(), 1, block.size(), file.get())) > 0) bytes.append(block.data(), count);
  if (std::ferror(file.get())) {
    reportCantRead(name, errno);
    return false;
  }
  return true;
}

}  // namespace

bool readInputFile(const std::string& path, const char* cantOpenHead, std::string& bytes) {
  FileHolder file = openInputFile(path, cantOpenHead);
  return file != nullptr && readWhole(file, inputName(path), bytes);
}

int readPatternFile(const std::string& path, std::string& bytes) {
  FileHolder file = openRegularInput(path, messageCantOpenPatternFile);
  if (file == nullptr || !readWhole(file, inputName(path), bytes)) return exitFailure;
  return refusedAsSetImage(bytes, inputName(path)) ? exitUsage : exitOk;
}

bool refusedAsSetImage(std::string_view start, const std::string& name) {
  // The magic of engine/set_image.h and engine/set_image_pack.h, which the
  // tool does not reach: the same first four bytes, then SET or PAK.
  if (start.size() < 8 || start.substr(0, 4) != "\x89SYL" || start[7] != '\n') return false;
  const std::string_view kind = start.substr(4, 3);
  if (kind != "SET" && kind != "PAK") return false;
  reportMessage(
      formatted(messageSetImageIsNoPatternFile, name.c_str(), kind == "SET" ? "set image" : "packed set image").c_str());
  return true;
}

FileHolder openTextFile(const std::string& path) {
  if (isStandardStream(path)) return FileHolder(stdin);
  FileHolder file(std::fopen(path.c_str(), "rb"));
  if (file == nullptr) {
    reportCantOpen(messageCantOpenTextFile, path, errno);
    return file;
  }
  struct stat status;
  if (fstat(fileno(file.get()), &status) == 0 && S_ISDIR(status.st_mode)) {
    reportCantOpen(messageCantOpenTextFile, path, EISDIR);
    file.reset();
  }
  return file;
}

bool namesRegularFile(const std::string& path) {
  struct stat status;
  return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::uint64_t knownFileSize(std::FILE* file) {
  struct stat status;
  if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

OutputFile::~OutputFile() {
  restoreOutput();
  if (targetDescriptor_ >= 0) close(targetDescriptor_);
  if (stagedApart_ != nullptr) std::fclose(stagedApart_);
  if (temporaryPath_.empty()) return;
  unlink(temporaryPath_.c_str());
  forgetTemporary();
}

// Standard output back where it was, so that the temporary file is closed
// before it is renamed or removed (Windows does neither to an open file).
void OutputFile::restoreOutput() {
  if (!redirected_) return;
  std::fflush(stdout);
  if (savedOutput_ >= 0) {
    dup2(savedOutput_, STDOUT_FILENO);
    close(savedOutput_);
  } else {
    close(STDOUT_FILENO);
  }
  savedOutput_ = -1;
  redirected_ = false;
}

// Standard output onto descriptor, which stays open.
bool OutputFile::redirectOutput(int descriptor) {
  std::fflush(stdout);
#if defined(_WIN32)
  savedOutput_ = dup(STDOUT_FILENO);
#else
  savedOutput_ = fcntl(STDOUT_FILENO, F_DUPFD, STDERR_FILENO + 1);
#endif
  // EBADF: standard output is closed (>&-), and is closed again at the end.
  if (savedOutput_ < 0 && errno != EBADF) return false;
  if (dup2(descriptor, STDOUT_FILENO) < 0) {
    if (savedOutput_ >= 0) close(savedOutput_);
    savedOutput_ = -1;
    return false;
  }
  redirected_ = true;
#if defined(_WIN32)
  _setmode(STDOUT_FILENO, _O_BINARY);
#endif
  return true;
}

bool OutputFile::open(const std::string& path) {
  path_ = path;
  setOutputName(path);
#if defined(_WIN32)
  // A device (NUL, CON, nul.txt) opens as no disk file: written directly.
  target_ = path;
  // A read-only file is refused as > refuses it, whoever runs the tool.
  const unsigned long attributes = GetFileAttributesA(path.c_str());
  if (attributes != noAttributes && (attributes & (attributeReadOnly | attributeFolder)) == attributeReadOnly) {
    errno = EACCES;
    reportCantWrite();
    return false;
  }
  const int probe = _open(path.c_str(), _O_WRONLY | _O_BINARY);
  if (probe >= 0 && GetFileType(reinterpret_cast<void*>(_get_osfhandle(probe))) != fileTypeDisk) {
    way_ = Way::direct;
    const bool redirected = redirectOutput(probe);
    if (!redirected) reportCantWrite();
    _close(probe);
    return redirected;
  }
  if (probe >= 0) _close(probe);
  if (probe < 0 && errno != ENOENT) {
    reportCantWrite();  // a read-only or locked file, as > would say
    return false;
  }
  existed_ = probe >= 0;
  std::string folder, name;
  splitPath(path, folder, name);
  if (stageBeside(folder, name, existed_)) return true;
  if (existed_) reportCantWrite();
  return false;
#else
  bool throughProc = false;
  if (!followLinks(path, target_, throughProc)) {
    reportCantWrite();
    return false;
  }
  struct stat status;
  existed_ = stat(throughProc ? path.c_str() : target_.c_str(), &status) == 0;
  if (!existed_ && errno != ENOENT) {
    reportCantWrite();
    return false;
  }
  // The file standard output already is (-o /dev/stdout >> log): written
  // as standard output was opened, appended to when it was opened so,
  // never opened again with truncation.
  struct stat named, standardOutput;
  if (existed_ && stat(path.c_str(), &named) == 0 && fstat(STDOUT_FILENO, &standardOutput) == 0 &&
      named.st_dev == standardOutput.st_dev && named.st_ino == standardOutput.st_ino) {
    way_ = Way::direct;
    return true;
  }
  if (existed_ && S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    reportCantWrite();
    return false;
  }
  if (existed_ && (!S_ISREG(status.st_mode) || throughProc)) {
    // Through the name as given, so that /dev/stdout and /dev/fd/N work.
    way_ = Way::direct;
    const int descriptor = aboveStandardStreams(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666));
    if (descriptor < 0 || !redirectOutput(descriptor)) {
      reportCantWrite();
      if (descriptor >= 0) close(descriptor);
      return false;
    }
    close(descriptor);
    return true;
  }
  if (existed_) {
    // The check > makes: a file the user can't write is refused.
    targetDescriptor_ = aboveStandardStreams(::open(target_.c_str(), O_WRONLY | O_NOCTTY));
    if (targetDescriptor_ < 0) {
      reportCantWrite();
      return false;
    }
  }
  std::string folder, name;
  splitPath(target_, folder, name);
  if (!existed_ || status.st_nlink == 1) {
    if (stageBeside(folder, name, existed_)) {
      if (!existed_) return true;
      // The file that takes the name keeps the replaced one's owner, group
      // and mode; when they can't be given, it is copied in place instead.
      const int staged = STDOUT_FILENO;
      if (fchown(staged, status.st_uid, status.st_gid) == 0 && fchmod(staged, status.st_mode & 07777) == 0) {
        close(targetDescriptor_);
        targetDescriptor_ = -1;
        return true;
      }
      restoreOutput();
      unlink(temporaryPath_.c_str());
      temporaryPath_.clear();
      forgetTemporary();
    } else if (!existed_) {
      return false;
    }
  }
  return stageApart();
#endif
}

// The temporary file beside the target, as standard output. A new file
// gets the mode > would give it.
bool OutputFile::stageBeside(const std::string& folder, const std::string& name, bool existed) {
  removeTemporaryOnStop();
  const StopSignalsHeld held;
  std::string pattern = folder + "." + name + ".XXXXXX";
  int descriptor = pattern.size() < sizeof temporaryToRemove ? mkstemp(pattern.data()) : (errno = ENAMETOOLONG, -1);
  if (descriptor < 0 && errno == ENAMETOOLONG) {
    // A name near the longest a folder allows has no room for the suffix.
    pattern = folder + ".syllabix.XXXXXX";
    descriptor = pattern.size() < sizeof temporaryToRemove ? mkstemp(pattern.data()) : (errno = ENAMETOOLONG, -1);
  }
  if (descriptor < 0) {
    // An existing file is then copied in place; a new one can't be made.
    if (!existed) reportCantWrite();
    return false;
  }
  temporaryPath_ = pattern;
  std::memcpy(temporaryToRemove, pattern.c_str(), pattern.size() + 1);
#if !defined(_WIN32)
  descriptor = aboveStandardStreams(descriptor);
  const mode_t mask = umask(0);
  umask(mask);
  if (descriptor < 0 || (!existed && fchmod(descriptor, 0666 & ~mask) != 0)) {
    const int error = errno;
    if (descriptor >= 0) close(descriptor);
    unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    forgetTemporary();
    errno = error;
    if (!existed) reportCantWrite();
    return false;
  }
#endif
  const bool redirected = redirectOutput(descriptor);
  const int error = errno;
  close(descriptor);
  if (!redirected) {
    unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
    forgetTemporary();
    errno = error;
    reportCantWrite();
    return false;
  }
  return true;
}

#if defined(_WIN32)
// tmpfile() makes its file in the root folder of the current drive, which an
// ordinary user may not write; the temporary folder is the user's. "T" and
// "D" ask for a temporary file that is deleted when closed.
std::FILE* openTemporaryFile() {
  char folder[4096];
  char name[4096 + 16];
  const unsigned long length = GetTempPathA(sizeof folder, folder);
  if (length == 0 || length >= sizeof folder || GetTempFileNameA(folder, "syl", 0, name) == 0) {
    errno = errnoOfWindowsError(GetLastError());
    return nullptr;
  }
  std::FILE* file = std::fopen(name, "w+bTD");
  if (file == nullptr) {
    const int error = errno;
    DeleteFileA(name);
    errno = error;
  }
  return file;
}
#else
// Above the standard descriptors, as every file of -o.
std::FILE* openTemporaryFile() {
  std::FILE* file = std::tmpfile();
  if (file == nullptr || fileno(file) > STDERR_FILENO) return file;
  const int descriptor = fcntl(fileno(file), F_DUPFD, STDERR_FILENO + 1);
  std::fclose(file);
  file = descriptor < 0 ? nullptr : fdopen(descriptor, "w+b");
  if (descriptor >= 0 && file == nullptr) {
    const int error = errno;
    close(descriptor);
    errno = error;
  }
  return file;
}
#endif

// An anonymous file elsewhere, as standard output, copied into the target
// at the end; nothing is left behind whatever ends the run.
bool OutputFile::stageApart() {
  way_ = Way::apartThenCopied;
  stagedApart_ = openTemporaryFile();
  if (stagedApart_ == nullptr || !redirectOutput(fileno(stagedApart_))) {
    reportCantWrite();
    return false;
  }
  return true;
}

// The staged output into the target, in place: every hard link sees it.
bool OutputFile::copyIntoTarget() {
  if (std::fseek(stagedApart_, 0, SEEK_SET) != 0) return false;
  targetTouched_ = true;
  if (ftruncate(targetDescriptor_, 0) != 0) return false;
  std::vector<char> block(64 * 1024);
  std::size_t count;
  while ((count = std::fread(block.data(), 1, block.size(), stagedApart_)) > 0) {
    for (std::size_t done = 0; done < count;) {
      const ssize_t written = write(targetDescriptor_, block.data() + done, count - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      done += static_cast<std::size_t>(written);
    }
  }
  return !std::ferror(stagedApart_) && flushToDisk(targetDescriptor_) == 0;
}

bool OutputFile::keep() {
  errno = 0;
  bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (written && way_ == Way::besideThenRenamed) written = flushToDisk(STDOUT_FILENO) == 0;
  if (!written) {
    reportCantWrite();
    restoreOutput();
    return false;
  }
  restoreOutput();
  if (way_ == Way::besideThenRenamed) {
    if (replaceFile(temporaryPath_.c_str(), target_.c_str()) != 0) {
      reportCantWrite();
      return false;
    }
    temporaryPath_.clear();
    forgetTemporary();
  } else if (way_ == Way::apartThenCopied && !copyIntoTarget()) {
    reportCantWrite();
    return false;
  }
  return true;
}

}  // namespace syllabix::cli
