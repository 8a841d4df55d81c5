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
// -o writes to a temporary file beside FILE, which takes FILE's name only
// when the action succeeds; a failed action, or one that ends in an
// exception, leaves FILE as it was.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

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

// A text file of -f, or standard input for "-"; none after reporting.
FileHolder openTextFile(const std::string& path);

// The output of -o: standard output goes to the temporary file from open
// on, so every action writes there as it would to standard output.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary file unless it was kept

  // False after reporting when no temporary file can be made beside path.
  bool open(const std::string& path);
  // Flushes standard output and gives the temporary file path's name;
  // false after reporting what failed, and then the file is removed.
  bool keep();

 private:
  void restoreOutput();

  std::string path_;
  std::string temporaryPath_;  // empty: nothing to keep or remove
  int savedOutput_ = -1;       // the descriptor standard output had before open
};

}  // namespace syllabix::cli
