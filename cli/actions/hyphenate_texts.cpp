// The default action: each TEXT, the files of -f or standard input through
// libsyllabix's streaming filter, as text or, with --html, as pages.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/actions/filter_source.h"
#include "cli/actions/hyphenation_run.h"
#include "cli/actions/text_actions.h"
#include "cli/io/console.h"
#include "cli/io/exit_status.h"
#include "cli/io/files.h"
#include "cli/io/messages.h"

namespace syllabix::cli {
namespace {

// The longest word a filter holds, as the library's default.
constexpr std::size_t longestFilteredWord = 64 * 1024;

}  // namespace

int hyphenateTexts(const TextRequest& request) {
  const HyphenationChoice& choice = request.choice;
  RunSet run;
  if (!choice.strip && !openRunSet(choice, run)) return run.failure;

  const syllabix_filter_kind kind = request.html ? SYLLABIX_FILTER_HTML : SYLLABIX_FILTER_TEXT;
  syllabix_options options = filterOptions(choice, run, kind);
  // A page without -e is read in the encoding it declares.
  options.declared_charset = request.html && !choice.encodingGiven ? 1 : 0;
  // Each TEXT is one piece, so a word of a TEXT is never too long to hold.
  std::size_t longestText = 0;
  for (const std::string& text : request.texts) longestText = std::max(longestText, text.size());
  options.longest_word = std::max(longestFilteredWord, longestText);

  // A file or standard input is read in its form (a text saved in UTF-16
  // through a filter in UTF-8, and written back in UTF-16); a TEXT is in
  // the run's encoding.
  const auto filter = [&](ByteSource& raw, const std::string& name, std::size_t blockBytes, bool inItsForm) {
    TextFormSource source(raw);
    const TextForm form = inItsForm ? source.form() : TextForm::bytes;
    syllabix_options used = options;
    TextOutput output{form, source.marked(), choice.encoding};
    std::string hyphen;
    if (form != TextForm::bytes) {
      used.encoding = SYLLABIX_UTF8;
      used.declared_charset = 0;
      output.encoding = SYLLABIX_UTF8;
      if (choice.encoding == SYLLABIX_LATIN1 && used.hyphen != nullptr) {
        for (std::size_t k = 0; k < used.hyphen_length; ++k) {
          char utf8[4];
          hyphen.append(utf8, syllabix_utf8_encode(windows1252CodePoint(static_cast<unsigned char>(used.hyphen[k])), utf8));
        }
        used.hyphen = hyphen.data();
        used.hyphen_length = hyphen.size();
      }
    }
    FilterHolder opened;
    int status = openFilter(run, kind, used, name, opened);
    if (status != exitOk) return status;
    ByteSource& read = inItsForm ? static_cast<ByteSource&>(source) : raw;
    status = filterSource(opened.get(), read, stdout, name, blockBytes, output);
    if ((status == exitOk || source.refused()) && reportBadUtf16(source, name)) return exitUsage;
    return status;
  };

  if (request.texts.empty() && request.textFiles.empty()) {
    DescriptorSource source(0);
    return filter(source, standardInputName, readBytes, true);
  }
  // Each file of -f on its own, one after the other, as it stands; a size
  // known tells the library how long the text is.
  for (const std::string& path : request.textFiles) {
    FileHolder file = openTextFile(path);
    if (file == nullptr) return exitFailure;
    options.expected_length = static_cast<std::size_t>(std::min<std::uint64_t>(knownFileSize(file.get()), SIZE_MAX));
    DescriptorSource source(fileno(file.get()));
    const int status = filter(source, inputName(path), readBytes, true);
    if (status != exitOk) return status;
  }
  options.expected_length = 0;
  // A file dropped onto syllabix.exe comes as its path.
  if (request.texts.size() == 1 && request.textFiles.empty() && namesRegularFile(request.texts[0])) {
    const std::string& path = request.texts[0];
    const std::string fix = path.find(' ') == std::string::npos ? path : '"' + path + '"';
    reportMessage(formatted(noteTextNamesFile, path.c_str(), fix.c_str()).c_str());
  }
  for (std::size_t i = 0; i < request.texts.size(); ++i) {
    const std::string& text = request.texts[i];
    MemorySource source(text.data(), text.size());
    const int status = filter(source, "text argument " + std::to_string(i + 1), text.size() + 1, false);
    if (status != exitOk) return status;
    if (std::fputc('\n', stdout) == EOF) {
      reportCantWrite();
      return exitFailure;
    }
  }
  if (std::fflush(stdout) != 0) {
    reportCantWrite();
    return exitFailure;
  }
  return exitOk;
}

}  // namespace syllabix::cli
