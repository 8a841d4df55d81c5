// The tool's reading of a text or a page into a streaming filter, and its
// writing of what comes out.
//
// Input is read as it comes: up to blockBytes a read, each read given to
// the filter whole. When no more input is waiting (a read gave less than
// asked: a line typed at a terminal, a line that `tail -f` passes on; or a
// poll finds nothing) the output is flushed, so that each line is answered
// at once; a large file reads in whole blocks and is written in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "syllabix/syllabix.h"

namespace syllabix::cli {

// The tool's reads, as many bytes as the library's filter takes a block.
inline constexpr std::size_t readBytes = 64 * 1024;

// Where the text comes from: a descriptor, or bytes in memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Fills into with 1 to capacity bytes, as many as are there; 0 at the end
  // (or on a failure).
  virtual std::size_t read(char* into, std::size_t capacity) = 0;
  virtual bool failed() const { return false; }
  // After a read that filled its block: whether more input is there now.
  virtual bool inputWaiting() { return true; }
  // After a read of 0: the next block was refused whole (it is no text),
  // so the filter is left unfinished, as after a block it refuses.
  virtual bool refused() const { return false; }
};

// read(2) on a descriptor, and poll(2) with no timeout for what waits
// (_read on Windows, in binary mode; there only a short read flushes).
class DescriptorSource : public ByteSource {
 public:
  explicit DescriptorSource(int descriptor);
  std::size_t read(char* into, std::size_t capacity) override;
  bool failed() const override { return failed_; }
  bool inputWaiting() override;

 private:
  int descriptor_;
  bool failed_ = false;
};

// Bytes in memory, at most readBytes a read.
class MemorySource : public ByteSource {
 public:
  MemorySource(const char* bytes, std::size_t length, std::size_t readBytes = SIZE_MAX)
      : bytes_(bytes), left_(length), readBytes_(readBytes) {}
  std::size_t read(char* into, std::size_t capacity) override;

 private:
  const char* bytes_;
  std::size_t left_;
  std::size_t readBytes_;
};

// How a text was saved, as its first bytes tell (syllabix_text_form): in
// UTF-16, or as bytes (UTF-8, with its mark or without, or Latin-1), which
// pass as they are.
enum class TextForm { bytes, utf16LittleEndian, utf16BigEndian };

// A source read in its form: a text saved in UTF-16 comes out as UTF-8,
// without its byte order mark, for a filter in UTF-8; any other as it is.
class TextFormSource : public ByteSource {
 public:
  explicit TextFormSource(ByteSource& source) : source_(source) {}
  // Reads the first bytes (at least 2, or all there are: a line typed at a
  // terminal is answered at once) and tells the form from them; reads only
  // on the first call.
  TextForm form();
  bool marked() const { return marked_; }  // UTF-16 with its byte order mark
  std::size_t read(char* into, std::size_t capacity) override;
  bool failed() const override { return source_.failed(); }
  bool inputWaiting() override {
    return decoded_.size() > decodedAt_ || held_.size() > heldAt_ || source_.inputWaiting();
  }
  // After the end: the offset of a lone surrogate, or of a last byte that
  // is half a unit; none (SIZE_MAX) when the UTF-16 was whole. As the
  // filter does with UTF-8, a block with a lone surrogate inside is
  // refused whole; a text that ends inside a character (a last byte, or a
  // first half at the very end) keeps what comes before it.
  std::size_t badOffset() const { return badOffset_; }
  bool cutShort() const { return cutShort_; }
  bool refused() const override { return refused_; }

 private:
  std::size_t readUtf16(char* into, std::size_t capacity);

  ByteSource& source_;
  TextForm form_ = TextForm::bytes;
  bool told_ = false;
  bool marked_ = false;
  std::string held_;         // bytes read and not yet handed on (UTF-16: not yet decoded)
  std::size_t heldAt_ = 0;
  std::string decoded_;      // UTF-8 decoded and not yet handed on
  std::size_t decodedAt_ = 0;
  std::uint64_t offset_ = 0;  // of held_[heldAt_] in the source
  bool ended_ = false;
  std::size_t badOffset_ = SIZE_MAX;
  bool cutShort_ = false;
  bool refused_ = false;
};

// Bytes held whole, in their form: a text in UTF-16 becomes UTF-8 (true),
// any other is left as it is (false). An invalid one is reported as the
// text filter's is ("Error: invalid UTF-16 ...") and gives exitUsage in
// status; else status is exitOk.
bool decodeTextForm(std::string& bytes, const std::string& inputName, int& status);

// After a source's end: "Error: invalid UTF-16 at byte offset N of NAME
// ..." or "Error: NAME ends inside a UTF-16 character ..." when its UTF-16
// was not whole (true), else nothing (false).
bool reportBadUtf16(const TextFormSource& source, const std::string& inputName);

// How the filter's output (UTF-8 for a text in UTF-16, else in encoding)
// is written: in the text's own form, its byte order mark first when it
// had one; to a console as characters (cli/io/console.h).
struct TextOutput {
  TextForm form = TextForm::bytes;
  bool marked = false;
  syllabix_encoding encoding = SYLLABIX_UTF8;
};

// Reads the source to its end into the filter, reads of blockBytes,
// writing its output to out and flushing out when no more input waits;
// then finishes the filter and flushes. "Error: can't read NAME: REASON"
// on a failed read, "Error: can't write ..." on a failed write, and a
// filter's failure as reportFilterFailure says it, after the output
// before it; a block the source refuses ends it with exitUsage, the
// filter unfinished, for the caller to say why. Gives the exit status.
int filterSource(syllabix_filter* filter, ByteSource& source, std::FILE* out, const std::string& inputName,
                 std::size_t blockBytes = readBytes, const TextOutput& form = TextOutput());

}  // namespace syllabix::cli
