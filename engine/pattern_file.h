// Files read as patterns or words: the one opener, used by the plug-in and
// by every action of the tool, and the one reader of a pattern line.
//
// Only a regular file on disk opens. The type is checked on the file that
// was opened, so nothing can swap it between the check and the reads; a
// folder, a device (/dev/zero, NUL, CON, COM1), a pipe or a FIFO is a file
// that cannot be opened, and no byte of it is read. Opening never waits for
// a writer.
//
// Pattern line rule: Latin-1 bytes up to and including the next line feed,
// at most 1023 characters, CR LF read as LF, nothing from Ctrl-Z on. A NUL
// ends the pattern; the rest of that read is lost.
#pragma once

#include <cstddef>
#include <cstdio>

namespace syllabix {

struct OpenedFile {
  std::FILE* file;  // none when it did not open
  int systemError;  // errno of a failed open; 0 when it opened or is not a regular file
};

// Opens path for binary reading when it names a regular file.
OpenedFile openRegularFile(const char* path);

// The same, for callers that need no reason.
inline std::FILE* openPatternFile(const char* path) { return openRegularFile(path).file; }

inline constexpr unsigned char ctrlZByte = 0x1A;  // the end of the text
inline constexpr std::size_t patternLineCapacity = 1024;  // 1023 characters and a zero
inline constexpr std::size_t longestPatternRead = patternLineCapacity - 1;

// How one read of the line rule ended.
enum class LineEnd {
  lineFeed,    // at the line's end
  cutAtLimit,  // 1023 characters without a line feed; the line goes on in the next read
  ctrlZ,       // at Ctrl-Z, which ends the text for this and every later read
  endOfFile,   // at the end of the file, without a line feed
  readError,   // the system refused a read; what the read holds does not count
  nothingLeft, // no character was left to read
};

struct PatternLine {
  std::size_t length;      // the pattern: the bytes before the first NUL, without the line feed
  std::size_t readLength;  // the characters the read took, its line feed included
  LineEnd end;
  bool cutAtNul;           // a NUL ended the pattern before the read's end
};

// True when the engine warns "WARNING: pattern may be truncated" for it.
inline bool mayBeTruncated(const PatternLine& line) {
  if (line.readLength == 0 || line.end == LineEnd::readError) return false;
  return line.cutAtNul || line.end != LineEnd::lineFeed;
}

// One read of the line rule over bytes of the file, from bytes[0] on, where
// available bytes are at hand and atEnd says that the file holds no more.
// consumed is how many of them the read took (a CR LF is two bytes and one
// character; a Ctrl-Z is not taken). needMore: the bytes at hand end before
// the read does, so it is to be cut again with more of them; 1024 bytes
// always suffice. The pattern is bytes[0, line.length).
struct LineCut {
  PatternLine line;
  std::size_t consumed;
  bool needMore;
};
// Inline: the file build cuts every line with it.
inline LineCut cutPatternLine(const unsigned char* bytes, std::size_t available, bool atEnd) {
  // Up to the end of a read, characters and bytes go one for one; only the
  // CR LF that ends it is two bytes.
  //   a \r b \r \n    ->  characters a \r b \n, 5 bytes consumed
  std::size_t i = 0;
  std::size_t consumed = 0;
  std::size_t firstNul = longestPatternRead;
  bool sawNul = false;
  LineEnd end = LineEnd::cutAtLimit;
  for (;;) {
    if (i == longestPatternRead) {
      consumed = i;
      break;
    }
    if (i == available) {
      if (!atEnd) return {{}, 0, true};
      end = i == 0 ? LineEnd::nothingLeft : LineEnd::endOfFile;
      consumed = i;
      break;
    }
    const unsigned char c = bytes[i];
    if (c > ctrlZByte) {  // every byte that ends or cuts a read is Ctrl-Z or below
      ++i;
      continue;
    }
    if (c == '\n') {
      end = LineEnd::lineFeed;
      consumed = ++i;
      break;
    }
    if (c == ctrlZByte) {
      end = LineEnd::ctrlZ;
      consumed = i;
      break;
    }
    if (c == '\r') {
      if (i + 1 == available && !atEnd) return {{}, 0, true};
      if (i + 1 < available && bytes[i + 1] == '\n') {
        end = LineEnd::lineFeed;
        consumed = i + 2;
        ++i;
        break;
      }
    } else if (c == '\0' && !sawNul) {
      sawNul = true;
      firstNul = i;
    }
    ++i;
  }
  // i is now the read's characters.
  std::size_t length = sawNul ? firstNul : i;
  if (!sawNul && end == LineEnd::lineFeed) --length;
  return {{length, i, end, sawNul}, consumed, false};
}

// One read of the line rule into line, which holds the read's characters
// (zero-terminated; the pattern is its first length bytes). A source stops
// at a read of no characters, or at a read error.
PatternLine readPatternLine(std::FILE* file, char (&line)[patternLineCapacity]);

// After a read that ended at Ctrl-Z: the bytes from the Ctrl-Z to the end
// of the file, the Ctrl-Z included; they are read and dropped.
std::size_t bytesFromCtrlZ(std::FILE* file);

// The line rule over a stream that need not seek, such as a pipe: the
// stream is read in blocks held here, and each read is cut from them. A
// reader takes the stream over; nothing else reads it meanwhile.
struct PatternLineReader {
  std::FILE* file;
  std::size_t held;  // bytes[0, held) have been read from the file
  std::size_t at;    // of them, bytes[at, held) are not yet taken
  bool atEnd;        // the file holds no more
  unsigned char bytes[16 * 1024];
};

inline void startReading(PatternLineReader& reader, std::FILE* file) {
  reader.file = file;
  reader.held = 0;
  reader.at = 0;
  reader.atEnd = false;
}

// readPatternLine, from the reader's blocks.
PatternLine readPatternLine(PatternLineReader& reader, char (&line)[patternLineCapacity]);

// bytesFromCtrlZ, for a reader.
std::size_t bytesFromCtrlZ(PatternLineReader& reader);

}  // namespace syllabix
