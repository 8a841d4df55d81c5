// The files of a run: a file read whole as patterns or words, a text file
// of -f, and the output file of -o. "-" names standard input (or, for -o,
// standard output) everywhere.
//
// Every file read as patterns or words opens through openRegularFile
// (engine/pattern_file.h), as the plug-in's pattern file does: a folder, a
// device, a pipe or a FIFO is refused before a byte is read, and opening
// never waits. A text file of -f is any readable file but a folder, since
// text may come from a pipe.
//
// -o writes FILE as a shell's > would, but only when the action succeeds:
// a failed action, or one that ends in an exception or a signal, leaves
// FILE as it was. The output is staged in a temporary file beside FILE,
// which then takes FILE's name, keeping its mode and, where the process may
// set them, its owner and group; a symlink is followed and its target
// replaced. A file that can't be replaced so (several hard links, an owner
// the process can't give, a folder it can't write) is staged apart and
// copied into FILE at the end. A name that is no regular file (a device, a
// FIFO, NUL on Windows) is written directly, as > does. A file that > could
// not write is refused with the system's reason. Any of the standard
// descriptors may be closed (<&-, >&-, 2>&-): no file of -o takes its number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace syllabix::cli {

struct FileCloser {
  void operator()(std::FILE* file) const;  // leaves standard input open
};
using FileHolder = std::unique_ptr<std::FILE, FileCloser>;

// The name of path in messages: "standard input" for "-".
std::string inputName(const std::string& path);

// Opens a file of patterns or words, or standard input for "-"; none after
// reporting "HEAD: NAME: REASON".
FileHolder openInputFile(const std::string& path, const char* cantOpenHead);

// The whole of such a file; false after reporting what failed.
bool readInputFile(const std::string& path, const char* cantOpenHead, std::string& bytes);

// The whole of the pattern file of -p, opened as the plug-in opens it ("-"
// is a file of that name); false after reporting "Error: can't open
// pattern file: PATH: REASON" or "Error: can't read NAME: REASON" (then
// exitFailure), or that it is a set image (then exitUsage); else exitOk.
int readPatternFile(const std::string& path, std::string& bytes);

// When start, a file's first bytes, begins as a set image or its packed
// form does (0x89 "SYLSET\n", 0x89 "SYLPAK\n"): reports that it is none
// of the plug-in's pattern files, and gives true.
bool refusedAsSetImage(std::string_view start, const std::string& name);

// A text file of -f, or standard input for "-"; none after reporting.
FileHolder openTextFile(const std::string& path);

// True when path names a regular file that is there.
bool namesRegularFile(const std::string& path);

// An anonymous file for reading and writing, gone when closed (off the
// standard descriptors on POSIX); null with errno set when none can be made.
std::FILE* openTemporaryFile();

// The bytes of an open regular file, or 0 for a pipe, a device or what
// can't be told.
std::uint64_t knownFileSize(std::FILE* file);

// The output of -o: standard output goes to the staged file (or the device)
// from open on, so every action writes there as it would to standard output;
// a path that names the file standard output already is leaves it as it is.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary file unless it was kept

  // False after reporting when path can't be written, or nothing can be
  // staged for it.
  bool open(const std::string& path);
  // Flushes standard output and puts the staged output into path; false
  // after reporting what failed, and then the staged file is removed.
  bool keep();
  // True when path was there before open and a run that does not keep
  // leaves it as it was (not so for a device or FIFO written directly).
  bool leavesOldFile() const { return existed_ && way_ != Way::direct && !targetTouched_; }

 private:
  enum class Way { besideThenRenamed, apartThenCopied, direct };

  bool stageBeside(const std::string& folder, const std::string& name, bool existed);
  bool stageApart();
  bool redirectOutput(int descriptor);
  void restoreOutput();
  bool copyIntoTarget();

  Way way_ = Way::besideThenRenamed;
  bool existed_ = false;
  bool targetTouched_ = false;  // the copy into the target has begun
  std::string path_;           // as given, for messages
  std::string target_;         // path with its symlinks followed
  std::string temporaryPath_;  // the file beside target_; empty: nothing to keep or remove
  int targetDescriptor_ = -1;  // target_ open for writing, for Way::apartThenCopied
  std::FILE* stagedApart_ = nullptr;  // the anonymous file of Way::apartThenCopied
  bool redirected_ = false;    // standard output goes to the staged file or the device
  int savedOutput_ = -1;       // the descriptor standard output had before open; -1: it was closed
};

}  // namespace syllabix::cli
