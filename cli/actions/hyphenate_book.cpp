// --epub BOOK: a new EPUB with the XHTML content documents of BOOK's spine
// hyphenated (or, with --strip, their soft hyphens taken out), written to
// standard output, which -o makes its file.
//
// The book is read as a reading system reads it: META-INF/container.xml
// names the package document, whose manifest and spine give the content
// documents in reading order. Each spine item of media type
// application/xhtml+xml is read as XHTML (well-formed, in UTF-8) and goes
// through libsyllabix's page filter with the package's dc:language as the
// language of text that no xml:lang or lang covers, and with the soft
// hyphen written as the character U+00AD, since XHTML has no &shy; without
// a DTD. Every other entry is copied as it is, in the same order. The new
// zip holds mimetype first and stored, the hyphenated documents deflated,
// every entry copied with its compression (deflated or stored) as it was,
// each with its time. A byte order mark may begin any entry. Every
// document written is checked as well-formed XML first.
//
// A book that can't be read as one (not a zip, no container, a package or
// a spine item that is not well-formed, an entry name that climbs out of
// the book with "../" or starts at "/" or a drive letter, two entries of
// one name, an encrypted entry, entries of more than --max-book-size
// decompressed, 1 GB unless given) is refused before anything is written,
// with status 2; a file that can't be read, or is no regular file, gives
// status 1. A book whose spine lists no XHTML document, or whose text is
// all in languages other than the set's, is copied as it is, with a
// warning. The changed documents are held in memory; the new zip is
// written straight into standard output when that is a file it can seek in
// (as -o makes it), and otherwise made in memory once and then copied out.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cli/actions/text_actions.h"
#include "cli/io/exit_status.h"
#include "cli/io/messages.h"

#if defined(SYLLABIX_EPUB)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "cli/actions/hyphenation_run.h"
#include "cli/actions/xml_reader.h"
#include "cli/actions/zip_library.h"
#endif

namespace syllabix::cli {

namespace {
int makeBook(const BookRequest& request);
}  // namespace

int hyphenateBook(const BookRequest& request) {
  if (request.choice.encoding != SYLLABIX_UTF8) {
    reportUsageError("--epub reads and writes its documents in UTF-8; -e latin-1 does not apply");
    return exitUsage;
  }
  return makeBook(request);
}

#if !defined(SYLLABIX_EPUB)

namespace {
int makeBook(const BookRequest&) {
  reportMessage(messageNoEpubInThisBuild);
  return exitFailure;
}
}  // namespace

#else

namespace {

constexpr std::string_view containerPath = "META-INF/container.xml";
constexpr std::string_view mimetypePath = "mimetype";
constexpr std::string_view xhtmlType = "application/xhtml+xml";
// A content document, the package or the container larger than this is
// refused: the book is held in memory, and a zip can claim any size.
constexpr zip_uint64_t largestDocument = 256u << 20;
// zlib's level for the documents written anew: its fastest, since
// deflating them at the default level takes longer than hyphenating them
// (bench/filter_benchmark.cpp, process/epub), for a book a fifth smaller.
constexpr zip_uint32_t deflateLevel = 1;

// A refusal of the book, or a failure to read it: the message and the
// status it ends the run with.
struct BookError {
  std::string message;
  int status = exitUsage;
};

struct ZipCloser {
  const ZipLibrary* libzip;
  void operator()(zip_t* zip) const { libzip->zip_discard(zip); }
};
using ZipHolder = std::unique_ptr<zip_t, ZipCloser>;

// An entry name stays inside the book: relative (no "/" first, no drive
// letter as in "C:/x" or "C:x"), and no part of it "..".
bool staysInside(std::string_view name) {
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string_view::npos) return false;
  if (name.size() >= 2 && name[1] == ':' && ((name[0] | 0x20) >= 'a' && (name[0] | 0x20) <= 'z')) return false;
  for (std::size_t start = 0;;) {
    const std::size_t slash = name.find('/', start);
    if (name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start) == "..") {
      return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

// A manifest href, relative to the package's folder, as an entry name:
// percent escapes decoded, fragment dropped, "." and ".." resolved. False
// when it climbs out of the book; an absolute URL (a remote resource) is
// no entry and gives an empty name.
bool entryOfHref(std::string_view folder, std::string_view href, std::string& entry) {
  entry.clear();
  href = href.substr(0, href.find('#'));
  const std::size_t colon = href.find(':');
  if (colon != std::string_view::npos && href.find('/') > colon) return true;
  std::string decoded;
  for (std::size_t k = 0; k < href.size(); ++k) {
    if (href[k] == '%' && k + 2 < href.size() && hexValue(href[k + 1]) >= 0 && hexValue(href[k + 2]) >= 0) {
      decoded += static_cast<char>(hexValue(href[k + 1]) * 16 + hexValue(href[k + 2]));
      k += 2;
    } else {
      decoded += href[k];
    }
  }
  std::vector<std::string> parts;
  const std::string whole = decoded.size() > 0 && decoded[0] == '/' ? decoded.substr(1) : std::string(folder) + decoded;
  for (std::size_t start = 0; start <= whole.size();) {
    std::size_t slash = whole.find('/', start);
    if (slash == std::string::npos) slash = whole.size();
    const std::string part = whole.substr(start, slash - start);
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) entry += (i > 0 ? "/" : "") + parts[i];
  return true;
}

class Book {
 public:
  Book(const ZipLibrary& libzip, const std::string& path)
      : libzip_(libzip), path_(path), zip_(nullptr, ZipCloser{&libzip}) {}

  // Opened as every other action opens its files: a folder, a device or a
  // FIFO is refused before a byte is read, and opening never waits. The
  // entries' sizes, as libzip checks them against what each holds, must
  // add up to largestBook at most.
  bool open(zip_uint64_t largestBook, BookError& error) {
    int systemError = 0;
    const int descriptor = syllabix_open_regular_file(path_.c_str(), &systemError);
    if (descriptor < 0) {
      error = {formatted(messageBookUnreadable, path_.c_str(),
                         systemError != 0 ? std::strerror(systemError) : reasonNotARegularFile),
               exitFailure};
      return false;
    }
    int code = 0;
    zip_.reset(libzip_.zip_fdopen(descriptor, ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (zip_ == nullptr) {
      close(descriptor);  // zip_fdopen closes it only when it succeeds
      zip_error_t zipError;
      libzip_.zip_error_init_with_code(&zipError, code);
      const bool unreadable = code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT;
      // libzip finds two entries of one name as it reads the directory.
      error = {code == ZIP_ER_EXISTS
                   ? formatted(messageBookDamaged, path_.c_str(), "two of its entries have the same name")
                   : formatted(messageBookUnreadable, path_.c_str(), libzip_.zip_error_strerror(&zipError)),
               unreadable ? exitFailure : exitUsage};
      libzip_.zip_error_fini(&zipError);
      return false;
    }
    const zip_int64_t count = libzip_.zip_get_num_entries(zip_.get(), 0);
    zip_uint64_t decompressed = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
      const char* name = libzip_.zip_get_name(zip_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
      if (name == nullptr || !staysInside(name)) {
        return refuse(error, formatted(messageBookEntryOutside, path_.c_str(), name == nullptr ? "?" : name));
      }
      names_.emplace_back(name);
      zip_stat_t stat;
      if (libzip_.zip_stat_index(zip_.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0) {
        return refuse(error, formatted(messageBookEntryUnreadable, path_.c_str(), name,
                                       libzip_.zip_strerror(zip_.get())));
      }
      if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
        return refuse(error, formatted(messageBookEncrypted, path_.c_str(), name));
      }
      if ((stat.valid & ZIP_STAT_SIZE) != 0) decompressed += stat.size;
    }
    if (decompressed > largestBook) {
      std::string size, limit;
      sizesApart(decompressed, largestBook, size, limit);
      return refuse(error, formatted(messageBookTooLarge, path_.c_str(), size.c_str(), limit.c_str()));
    }
    return true;
  }

  // A size over the limit and the limit, in MB (the size rounded up, the
  // limit down), or in bytes when the two would read the same.
  static void sizesApart(zip_uint64_t size, zip_uint64_t limit, std::string& sizeText, std::string& limitText) {
    const zip_uint64_t sizeMegabytes = (size >> 20) + ((size & ((1u << 20) - 1)) != 0);
    const zip_uint64_t limitMegabytes = limit >> 20;
    if (limitMegabytes > 0 && sizeMegabytes > limitMegabytes) {
      sizeText = std::to_string(sizeMegabytes) + " MB";
      limitText = std::to_string(limitMegabytes) + " MB";
    } else {
      sizeText = std::to_string(size) + " bytes";
      limitText = std::to_string(limit) + " bytes";
    }
  }

  // The bytes of an entry; false with the error when it can't be read.
  bool read(const std::string& name, std::string& bytes, BookError& error) {
    const zip_int64_t index = libzip_.zip_name_locate(zip_.get(), name.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) return refuse(error, formatted(messageBookEntryMissing, path_.c_str(), name.c_str()));
    return readIndex(static_cast<zip_uint64_t>(index), bytes, error);
  }

  bool readIndex(zip_uint64_t index, std::string& bytes, BookError& error) {
    zip_stat_t stat;
    if (libzip_.zip_stat_index(zip_.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
      return refuse(error, formatted(messageBookEntryUnreadable, path_.c_str(), names_[index].c_str(),
                                     libzip_.zip_strerror(zip_.get())));
    }
    if (stat.size > largestDocument) {
      return refuse(error, formatted(messageBookEntryUnreadable, path_.c_str(), names_[index].c_str(), "larger than 256 MB"));
    }
    zip_file_t* file = libzip_.zip_fopen_index(zip_.get(), index, 0);
    if (file == nullptr) {
      return refuse(error, formatted(messageBookEntryUnreadable, path_.c_str(), names_[index].c_str(),
                                     libzip_.zip_strerror(zip_.get())));
    }
    bytes.resize(stat.size);
    const zip_int64_t got = libzip_.zip_fread(file, bytes.data(), stat.size);
    std::string reason = got < 0 ? libzip_.zip_file_strerror(file) : "";
    libzip_.zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
      return refuse(error, formatted(messageBookEntryUnreadable, path_.c_str(), names_[index].c_str(),
                                     reason.empty() ? "shorter than its size" : reason.c_str()));
    }
    return true;
  }

  bool refuse(BookError& error, const std::string& message) {
    error = {message, exitUsage};
    return false;
  }

  const ZipLibrary& libzip() const { return libzip_; }
  const std::string& path() const { return path_; }
  const std::vector<std::string>& names() const { return names_; }
  zip_t* zip() const { return zip_.get(); }

 private:
  const ZipLibrary& libzip_;
  std::string path_;
  ZipHolder zip_;
  std::vector<std::string> names_;
};

// What the package says: the content documents to hyphenate and the
// book's language.
struct Package {
  std::vector<std::string> spineDocuments;  // entry names, in reading order
  std::string language;                     // the first dc:language
  std::string noDocumentWhy;                // for no spine document: why none
};

bool readContainer(Book& book, std::string& packagePath, BookError& error) {
  std::string container;
  if (!book.read(std::string(containerPath), container, error)) return false;
  XmlReader reader(container);
  XmlToken token;
  do {
    if (!reader.next(token)) {
      return book.refuse(error, formatted(messageBookNotWellFormed, book.path().c_str(), containerPath.data(),
                                          reader.problem().c_str()));
    }
    const std::string* mediaType = token.attribute("media-type");
    const std::string* fullPath = token.attribute("full-path");
    if (token.kind == XmlToken::Kind::startTag && token.localName() == "rootfile" && fullPath != nullptr &&
        (mediaType == nullptr || *mediaType == "application/oebps-package+xml")) {
      packagePath = *fullPath;
      if (!staysInside(packagePath)) {
        return book.refuse(error, formatted(messageBookEntryOutside, book.path().c_str(), packagePath.c_str()));
      }
      return true;
    }
  } while (token.kind != XmlToken::Kind::end);
  return book.refuse(error, formatted(messageBookNoPackage, book.path().c_str()));
}

bool readPackage(Book& book, const std::string& packagePath, Package& package, BookError& error) {
  std::string document;
  if (!book.read(packagePath, document, error)) return false;
  const std::string folder = packagePath.substr(0, packagePath.rfind('/') + 1);
  struct Item {
    std::string id;
    std::string entry;
    std::string mediaType;
  };
  std::vector<Item> items;
  std::unordered_map<std::string, std::size_t> itemOfId;  // the first item of each id
  std::vector<std::string> spine;
  XmlReader reader(document);
  XmlToken token;
  bool inLanguage = false;
  for (;;) {
    if (!reader.next(token)) {
      return book.refuse(error, formatted(messageBookNotWellFormed, book.path().c_str(), packagePath.c_str(),
                                          reader.problem().c_str()));
    }
    if (token.kind == XmlToken::Kind::end) break;
    if (token.kind == XmlToken::Kind::text) {
      if (inLanguage && package.language.empty()) package.language = token.text;
      continue;
    }
    inLanguage = token.kind == XmlToken::Kind::startTag && token.localName() == "language" && !token.empty;
    if (token.kind != XmlToken::Kind::startTag) continue;
    const std::string* id = token.attribute("id");
    const std::string* href = token.attribute("href");
    const std::string* mediaType = token.attribute("media-type");
    const std::string* idref = token.attribute("idref");
    if (token.localName() == "item" && id != nullptr && href != nullptr) {
      Item item{*id, std::string(), mediaType != nullptr ? *mediaType : std::string()};
      if (!entryOfHref(folder, *href, item.entry)) {
        return book.refuse(error, formatted(messageBookEntryOutside, book.path().c_str(), href->c_str()));
      }
      itemOfId.emplace(item.id, items.size());
      items.push_back(std::move(item));
    } else if (token.localName() == "itemref" && idref != nullptr) {
      spine.push_back(*idref);
    }
  }
  // Language: trimmed.
  const std::size_t first = package.language.find_first_not_of(" \t\r\n");
  package.language = first == std::string::npos ? std::string()
                                                : package.language.substr(first, package.language.find_last_not_of(" \t\r\n") + 1 - first);
  std::unordered_set<std::string> listed;
  const Item* other = nullptr;  // the first spine item that is no XHTML document in the book
  for (const std::string& idref : spine) {
    const auto found = itemOfId.find(idref);
    if (found == itemOfId.end()) {
      return book.refuse(error, formatted(messageBookSpineItemMissing, book.path().c_str(), idref.c_str()));
    }
    const Item& item = items[found->second];
    if (item.mediaType != xhtmlType || item.entry.empty()) {
      if (other == nullptr) other = &item;
      continue;
    }
    if (listed.insert(item.entry).second) package.spineDocuments.push_back(item.entry);
  }
  if (spine.empty()) {
    package.noDocumentWhy = packagePath + " has no spine";
  } else if (package.spineDocuments.empty()) {
    package.noDocumentWhy = "no item of the spine is XHTML (application/xhtml+xml); the first is " +
                            (other->entry.empty() ? "outside the book"
                             : other->mediaType.empty() ? "of no media type"
                                                        : "of type " + other->mediaType);
  }
  return true;
}

// A content document is XHTML in UTF-8: no UTF-16 byte order mark, and an
// XML declaration that names no other encoding.
bool isUtf8Document(std::string_view document, std::string& problem) {
  if (document.substr(0, 2) == "\xFF\xFE" || document.substr(0, 2) == "\xFE\xFF") {
    problem = "saved in UTF-16";
    return false;
  }
  if (document.substr(0, 3) == "\xEF\xBB\xBF") document.remove_prefix(3);
  if (document.substr(0, 5) == "<?xml") {
    const std::string_view declaration = document.substr(0, document.find("?>"));
    const std::size_t at = declaration.find("encoding");
    if (at != std::string_view::npos) {
      const std::size_t quote = declaration.find_first_of("\"'", at);
      const std::size_t close = quote == std::string_view::npos ? quote : declaration.find(declaration[quote], quote + 1);
      std::string name(declaration.substr(quote + 1, close == std::string_view::npos ? 0 : close - quote - 1));
      for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
      if (name != "utf-8" && name != "utf8") {
        problem = "declared in the encoding " + name + ", not UTF-8";
        return false;
      }
    }
  }
  if (syllabix_utf8_check(document.data(), document.size()) != document.size()) {
    problem = "not valid UTF-8";
    return false;
  }
  return true;
}

// The document through the page filter, into filtered.
int filterDocument(const RunSet& run, const syllabix_options& options, const std::string& name,
                   const std::string& document, std::string& filtered) {
  FilterHolder filter;
  int status = openFilter(run, SYLLABIX_FILTER_HTML, options, name, filter);
  if (status != exitOk) return status;
  const char* in = document.data();
  std::size_t inLeft = document.size();
  char room[16 * 1024];
  for (int done = 0; done == 0;) {
    char* into = room;
    std::size_t roomLeft = sizeof room;
    const syllabix_status ran = syllabix_filter_run(filter.get(), &in, &inLeft, &into, &roomLeft, 1, &done);
    filtered.append(room, sizeof room - roomLeft);
    status = reportFilterFailure(filter.get(), ran, name);
    if (status != exitOk) return status;
  }
  return exitOk;
}

// Standard output as the file libzip writes the new zip into: from where
// standard output stands, with libzip going back to fill in each local
// header once its entry is written. Only a regular file can take it, and
// not one opened to append, where every write goes to the end.
struct OutputZip {
  off_t start = 0;   // where the zip begins in standard output
  off_t length = 0;  // the furthest byte written, from start
  int zipError = ZIP_ER_OK;
  int systemError = 0;
};

bool outputTakesAZip(OutputZip& output) {
  struct stat status;
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 || (flags & O_APPEND) != 0) {
    return false;
  }
  output.start = ftello(stdout);
  return output.start >= 0;
}

// libzip's source commands on an OutputZip (zip_source_function(3)).
zip_int64_t writeIntoOutput(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  OutputZip& output = *static_cast<OutputZip*>(state);
  const auto failed = [&](int zipError) {
    output.zipError = zipError;
    output.systemError = errno;
    return zip_int64_t{-1};
  };
  const auto reached = [&]() {
    const off_t at = ftello(stdout);
    if (at >= 0) output.length = std::max(output.length, at - output.start);
    return at;
  };
  switch (command) {
    case ZIP_SOURCE_SUPPORTS:
      return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:  // nothing there yet: a new zip, as libzip is told it
      errno = ENOENT;
      return failed(ZIP_ER_READ);
    case ZIP_SOURCE_BEGIN_WRITE:
      output.length = 0;
      return fseeko(stdout, output.start, SEEK_SET) == 0 ? 0 : failed(ZIP_ER_SEEK);
    case ZIP_SOURCE_WRITE:
      if (std::fwrite(data, 1, length, stdout) != length) return failed(ZIP_ER_WRITE);
      reached();
      return static_cast<zip_int64_t>(length);
    case ZIP_SOURCE_TELL_WRITE: {
      const off_t at = reached();
      return at < 0 ? failed(ZIP_ER_TELL) : at - output.start;
    }
    case ZIP_SOURCE_SEEK_WRITE: {
      if (length < sizeof(zip_source_args_seek_t)) return failed(ZIP_ER_INVAL);
      const auto* seek = static_cast<const zip_source_args_seek_t*>(data);
      reached();
      const off_t base = seek->whence == SEEK_SET ? output.start
                         : seek->whence == SEEK_END ? output.start + output.length
                                                    : ftello(stdout);
      if (base < 0 || base + seek->offset < output.start) return failed(ZIP_ER_SEEK);
      return fseeko(stdout, base + seek->offset, SEEK_SET) == 0 ? 0 : failed(ZIP_ER_SEEK);
    }
    case ZIP_SOURCE_COMMIT_WRITE:
      // What stood in the file beyond the new zip goes.
      reached();
      return std::fflush(stdout) == 0 && ftruncate(STDOUT_FILENO, output.start + output.length) == 0
                 ? 0
                 : failed(ZIP_ER_WRITE);
    case ZIP_SOURCE_ROLLBACK_WRITE:  // a zip that failed leaves no part of it behind
      std::fflush(stdout);
      return ftruncate(STDOUT_FILENO, output.start) == 0 && fseeko(stdout, output.start, SEEK_SET) == 0
                 ? 0
                 : failed(ZIP_ER_WRITE);
    case ZIP_SOURCE_REMOVE:
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_ERROR: {
      int* codes = static_cast<int*>(data);
      codes[0] = output.zipError;
      codes[1] = output.systemError;
      return 2 * sizeof(int);
    }
    default:  // nothing is read back
      errno = 0;
      return failed(ZIP_ER_OPNOTSUPP);
  }
}

// The new book, written to standard output: mimetype first and stored,
// each hyphenated document from its new bytes, every other entry copied.
bool writeBook(Book& book, const std::vector<std::string>& changedNames, const std::vector<std::string>& changed,
               BookError& error) {
  const ZipLibrary& libzip = book.libzip();
  zip_error_t zipError;
  libzip.zip_error_init(&zipError);
  OutputZip streamed;
  const bool streaming = outputTakesAZip(streamed);
  zip_source_t* buffer = streaming ? libzip.zip_source_function_create(writeIntoOutput, &streamed, &zipError)
                                   : libzip.zip_source_buffer_create(nullptr, 0, 0, &zipError);
  zip_t* out =
      buffer == nullptr ? nullptr : libzip.zip_open_from_source(buffer, ZIP_CREATE | ZIP_TRUNCATE, &zipError);
  if (out == nullptr) {
    error = {formatted(messageBookNotWritten, libzip.zip_error_strerror(&zipError)), exitFailure};
    libzip.zip_error_fini(&zipError);
    if (buffer != nullptr) libzip.zip_source_free(buffer);
    return false;
  }
  libzip.zip_error_fini(&zipError);
  libzip.zip_source_keep(buffer);
  const auto failed = [&](const char* reason) {
    error = {formatted(messageBookNotWritten, reason), exitFailure};
    libzip.zip_discard(out);
    libzip.zip_source_free(buffer);
    return false;
  };

  std::unordered_map<std::string_view, std::size_t> changedOfName;
  for (std::size_t k = 0; k < changedNames.size(); ++k) changedOfName.emplace(changedNames[k], k);
  std::vector<zip_uint64_t> order;
  const std::vector<std::string>& names = book.names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == mimetypePath) order.insert(order.begin(), i);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] != mimetypePath) order.push_back(i);
  }
  for (const zip_uint64_t index : order) {
    const std::string& name = names[index];
    zip_stat_t stat;
    if (libzip.zip_stat_index(book.zip(), index, 0, &stat) != 0) return failed(libzip.zip_strerror(book.zip()));
    zip_int64_t added = -1;
    bool copiedCompressed = false;
    if (!name.empty() && name.back() == '/') {
      added = libzip.zip_dir_add(out, name.c_str(), ZIP_FL_ENC_GUESS);
    } else {
      zip_source_t* source = nullptr;
      const auto k = changedOfName.find(name);
      if (k != changedOfName.end()) {
        source = libzip.zip_source_buffer(out, changed[k->second].data(), changed[k->second].size(), 0);
      }
      // An entry deflated or stored already is copied as it is: the same
      // bytes come out, nothing is compressed twice, and media stored
      // because they do not compress stay stored.
      const bool sameMethod = (stat.valid & ZIP_STAT_COMP_METHOD) != 0 &&
                              (stat.comp_method == ZIP_CM_DEFLATE || stat.comp_method == ZIP_CM_STORE);
      copiedCompressed = source == nullptr && name != mimetypePath && sameMethod;
      if (source == nullptr) {
        source = libzip.zip_source_zip(out, book.zip(), index, copiedCompressed ? ZIP_FL_COMPRESSED : 0, 0, -1);
      }
      if (source == nullptr) return failed(libzip.zip_strerror(out));
      added = libzip.zip_file_add(out, name.c_str(), source, ZIP_FL_ENC_GUESS);
      if (added < 0) libzip.zip_source_free(source);
    }
    if (added < 0) return failed(libzip.zip_strerror(out));
    const auto entry = static_cast<zip_uint64_t>(added);
    // A copy keeps its method (libzip copies the bytes when the method is
    // the source's); the rest is deflated, mimetype stored.
    const zip_int32_t method = name == mimetypePath ? ZIP_CM_STORE
                               : copiedCompressed   ? static_cast<zip_int32_t>(stat.comp_method)
                                                    : ZIP_CM_DEFLATE;
    if (libzip.zip_set_file_compression(out, entry, method, copiedCompressed ? 0 : deflateLevel) != 0) {
      return failed(libzip.zip_strerror(out));
    }
    if ((stat.valid & ZIP_STAT_MTIME) != 0 && libzip.zip_file_set_mtime(out, entry, stat.mtime, 0) != 0) {
      return failed(libzip.zip_strerror(out));
    }
  }
  if (libzip.zip_close(out) != 0) {
    if (streamed.zipError == ZIP_ER_WRITE) {
      libzip.zip_discard(out);
      libzip.zip_source_free(buffer);
      errno = streamed.systemError;
      error = {std::string(), exitFailure};  // reported as a failed write
      return false;
    }
    return failed(libzip.zip_strerror(out));
  }
  if (streaming) {
    libzip.zip_source_free(buffer);
    return true;
  }

  // Made in memory: to standard output a piece at a time.
  zip_stat_t stat;
  if (libzip.zip_source_open(buffer) != 0 || libzip.zip_source_stat(buffer, &stat) != 0) {
    libzip.zip_source_free(buffer);
    error = {formatted(messageBookNotWritten, "the new zip can't be read back"), exitFailure};
    return false;
  }
  char piece[64 * 1024];
  zip_uint64_t written = 0;
  bool wrote = true;
  zip_int64_t got = 0;
  while (wrote && (got = libzip.zip_source_read(buffer, piece, sizeof piece)) > 0) {
    wrote = std::fwrite(piece, 1, static_cast<std::size_t>(got), stdout) == static_cast<std::size_t>(got);
    written += static_cast<zip_uint64_t>(got);
  }
  libzip.zip_source_close(buffer);
  libzip.zip_source_free(buffer);
  if (!wrote || std::fflush(stdout) != 0) {
    error = {std::string(), exitFailure};  // reported as a failed write
    return false;
  }
  if (got < 0 || written != stat.size) {
    error = {formatted(messageBookNotWritten, "the new zip can't be read back"), exitFailure};
    return false;
  }
  return true;
}

int makeBook(const BookRequest& request) {
  std::string zipProblem;
  const ZipLibrary* libzip = loadZipLibrary(zipProblem);
  if (libzip == nullptr) {
    reportMessage(formatted(messageZipLibraryNotLoaded, zipProblem.c_str()).c_str());
    return exitFailure;
  }
  const HyphenationChoice& choice = request.choice;
  const std::string& path = request.book;
  const bool toTerminal = (request.outputPath.empty() || request.outputPath == "-") && isatty(STDOUT_FILENO);
  if (toTerminal) {
    reportMessage(messageBookToTerminal);
    return exitUsage;
  }
  BookError error;
  Book book(*libzip, path);
  std::string packagePath;
  Package package;
  std::string mimetype;
  const bool read = book.open(request.largestBook, error) && book.read(std::string(mimetypePath), mimetype, error) &&
                    readContainer(book, packagePath, error) && readPackage(book, packagePath, package, error);
  if (!read) {
    reportMessage(error.message.c_str());
    return error.status;
  }
  if (!package.noDocumentWhy.empty()) {
    reportMessage(formatted(warningBookNothingToHyphenate, path.c_str(), package.noDocumentWhy.c_str()).c_str());
  }

  RunSet run;
  if (!choice.strip && !openRunSet(choice, run)) return run.failure;
  syllabix_options options = filterOptions(choice, run, SYLLABIX_FILTER_HTML);
  options.xhtml = 1;
  options.language = package.language.c_str();
  // The soft hyphen as the character; --strip takes it out in each form,
  // or the string of -c.
  if (!choice.strip && !choice.hyphenGiven) {
    options.hyphen = "\xC2\xAD";
    options.hyphen_length = 2;
  }

  // Whether any text was hyphenated, and, while none was, whether any would
  // be in every language: a book whose text is all in other languages is
  // said to be so, as a spine without XHTML is.
  bool anyHyphenated = choice.strip || choice.ignoreLang;
  bool breaksInOtherLanguages = false;
  syllabix_options everyLanguage = options;
  everyLanguage.any_language = 1;
  std::vector<std::string> changed;
  for (const std::string& name : package.spineDocuments) {
    std::string document;
    std::string problem;
    if (!book.read(name, document, error)) {
      reportMessage(error.message.c_str());
      return error.status;
    }
    if (!isUtf8Document(document, problem) || !isWellFormedXml(document, problem)) {
      reportMessage(formatted(messageBookNotWellFormed, path.c_str(), name.c_str(), problem.c_str()).c_str());
      return exitUsage;
    }
    std::string filtered;
    const int status = filterDocument(run, options, path + ": " + name, document, filtered);
    if (status != exitOk) return status;
    // No book is made of a document that is no longer well-formed: a
    // hyphen string of -c may be markup the document can't take ("<wbr>",
    // "]]>", a control character).
    if (!isWellFormedXml(filtered, problem)) {
      const std::string written = "once hyphenated, " + problem;
      reportMessage(choice.hyphenGiven
                        ? formatted(messageBookHyphenSpoils, name.c_str(), problem.c_str()).c_str()
                        : formatted(messageBookNotWellFormed, path.c_str(), name.c_str(), written.c_str()).c_str());
      return exitUsage;
    }
    anyHyphenated = anyHyphenated || filtered != document;
    if (!anyHyphenated && !breaksInOtherLanguages) {
      std::string broken;
      breaksInOtherLanguages =
          filterDocument(run, everyLanguage, path + ": " + name, document, broken) == exitOk && broken != document;
    }
    changed.push_back(std::move(filtered));
  }
  if (!anyHyphenated && breaksInOtherLanguages) {
    // Whether the set takes dc:language, by a word in it.
    const std::string probe = "<p>Silbentrennung</p>";
    std::string inBookLanguage, inEveryLanguage;
    const bool told = filterDocument(run, options, path, probe, inBookLanguage) == exitOk &&
                      filterDocument(run, everyLanguage, path, probe, inEveryLanguage) == exitOk &&
                      inBookLanguage != inEveryLanguage;
    const std::string why = std::string("its text is in no language the set hyphenates (") +
                            (told && !package.language.empty() ? "dc:language " + package.language
                                                               : std::string("its xml:lang and lang attributes name others")) +
                            ")";
    reportMessage(formatted(warningBookNothingToHyphenate, path.c_str(), why.c_str()).c_str());
  }
  if (!writeBook(book, package.spineDocuments, changed, error)) {
    if (error.message.empty()) {
      reportCantWrite();
    } else {
      reportMessage(error.message.c_str());
    }
    return error.status;
  }
  return exitOk;
}

}  // namespace

#endif

}  // namespace syllabix::cli
