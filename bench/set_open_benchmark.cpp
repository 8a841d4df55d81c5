// Opening the named sets, side by side in one run: each set as the library
// opens it, from its set image (syllabix_open_named), beside the same
// patterns built from a table of written patterns as they were stored
// before (buildTableTrie), in ns a pattern; each packed image
// (library/sets/images/NAME.pack) unpacked, and unpacked and opened, beside
// its .set opened (syllabix_open_memory); then the tool with --set de-1996
// on 1 KB of prose as a whole process beside a libhyphen process that loads
// a dictionary of the same patterns (substrings.pl) and hyphenates the same
// text. Rounds interleaved; medians, and the ratios.
//
//   set_open_benchmark [--check-only]
//   set_open_benchmark --write-list NAME FILE    the set's patterns, one a line, Latin-1
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "bench/call_benchmark_core.h"
#include "engine/pattern_sources.h"
#include "engine/set_image_pack.h"
#include "library/sets/named_sets.h"
#include "syllabix/syllabix.h"

extern char** environ;

namespace {

using namespace syllabix;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The median of each measurement, over rounds in which each runs once in turn.
std::vector<double> interleavedMedians(int rounds, const std::vector<std::function<double()>>& measurements) {
  std::vector<std::vector<double>> times(measurements.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 0; i < measurements.size(); ++i) times[i].push_back(measurements[i]());
  }
  std::vector<double> medians;
  for (std::vector<double>& t : times) {
    std::sort(t.begin(), t.end());
    medians.push_back(t[t.size() / 2]);
  }
  return medians;
}

std::vector<unsigned char> committedFile(const std::string& name) {
  std::ifstream in(std::string(SYLLABIX_SET_IMAGES "/") + name, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Seconds to open the bytes as SYLLABIX_SET_IMAGE, or 1e9 when they don't.
double openImageBytes(const std::vector<unsigned char>& bytes) {
  const auto start = Clock::now();
  syllabix_set* opened = nullptr;
  const syllabix_status status =
      syllabix_open_memory(reinterpret_cast<const char*>(bytes.data()), bytes.size(), SYLLABIX_SET_IMAGE, &opened);
  syllabix_close(opened);
  return status == SYLLABIX_OK ? secondsSince(start) : 1e9;
}

int writeList(const char* name, const char* path) {
  const library::NamedSet* set = library::findNamedSet(name);
  if (set == nullptr) return 2;
  std::ofstream out(path, std::ios::binary);
  for (const std::string& pattern : library::namedSetPatterns(*set)) out << pattern << "\n";
  return out ? 0 : 1;
}

// The process's standard output, its input from the file; empty on failure.
// With keep false the output goes to /dev/null.
bool runProcess(const std::vector<std::string>& command, const char* input, bool keep, std::string& output) {
  int pipeEnds[2] = {-1, -1};
  if (keep && pipe(pipeEnds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  if (keep) {
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  std::vector<char*> arguments;
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (keep) {
    close(pipeEnds[1]);
    char piece[4096];
    for (ssize_t got; (got = read(pipeEnds[0], piece, sizeof piece)) > 0;) output.append(piece, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
  }
  if (spawned != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--write-list") == 0) return writeList(argv[2], argv[3]);
  const bool checkOnly = argc == 2 && std::strcmp(argv[1], "--check-only") == 0;
  const int rounds = checkOnly ? 3 : 201;

  // Opening each named set: from its image, and from a table of its patterns.
  std::printf("opening the named sets, median of %d interleaved rounds\n", rounds);
  std::vector<library::PatternTable> tables;
  tables.reserve(library::namedSetCount);  // the measurements hold on to each
  std::vector<std::function<double()>> opens;
  for (const library::NamedSet& set : library::namedSets) {
    tables.push_back(library::namedSetTable(set));
    opens.push_back([&set] {
      const auto start = Clock::now();
      syllabix_set* opened = nullptr;
      const syllabix_status status = syllabix_open_named(set.name, &opened);
      syllabix_close(opened);
      return status == SYLLABIX_OK ? secondsSince(start) : 1e9;
    });
    const library::PatternTable& table = tables.back();
    opens.push_back([&set, &table] {
      const auto start = Clock::now();
      freeTrie(buildTableTrie(table.slots.data(), set.alphabet, silentSink).trie);
      return secondsSince(start);
    });
  }
  const std::vector<double> openTimes = interleavedMedians(rounds, opens);
  // The same with the heap's pages kept between rounds (glibc trims its top
  // and gives large blocks back otherwise): what a build costs without
  // touching fresh pages, which a process's first open always does.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  const std::vector<double> warmTimes = interleavedMedians(rounds, opens);
  std::vector<double> perPattern;
  for (std::size_t i = 0; i < library::namedSetCount; ++i) {
    const library::NamedSet& set = library::namedSets[i];
    const double patterns = static_cast<double>(tables[i].patterns.size());
    const double image = openTimes[2 * i] / patterns * 1e9;
    const double table = openTimes[2 * i + 1] / patterns * 1e9;
    perPattern.push_back(image);
    perPattern.push_back(table);
    std::printf("  %-10s %6zu patterns, %6zu image bytes: image %7.1f us (%5.1f ns a pattern), "
                "table %7.1f us (%5.1f ns a pattern): the image takes %.2fx the table's time\n",
                set.name, tables[i].patterns.size(), *set.imageLength, openTimes[2 * i] * 1e6, image,
                openTimes[2 * i + 1] * 1e6, table, openTimes[2 * i] / openTimes[2 * i + 1]);
  }
  std::printf("  de-1996 from its image: %.2fx the built-in set's ns a pattern from its image, %.2fx from the "
              "plug-in's table (target at most 2x)\n",
              perPattern[4] / perPattern[0], perPattern[4] / perPattern[1]);
  std::printf("  with the heap's pages kept: ");
  for (std::size_t i = 0; i < library::namedSetCount; ++i) {
    const double patterns = static_cast<double>(tables[i].patterns.size());
    std::printf("%s%s image %.1f us (%.1f ns a pattern), table %.1f us (%.1f)", i > 0 ? "; " : "",
                library::namedSets[i].name, warmTimes[2 * i] * 1e6, warmTimes[2 * i] / patterns * 1e9,
                warmTimes[2 * i + 1] * 1e6, warmTimes[2 * i + 1] / patterns * 1e9);
  }
  const double warmBuiltin = warmTimes[1] / static_cast<double>(tables[0].patterns.size());
  const double warmOwn = warmTimes[4] / static_cast<double>(tables[2].patterns.size());
  std::printf("\n  de-1996 from its image, pages kept: %.2fx the built-in set's ns a pattern from the plug-in's table\n",
              warmOwn / warmBuiltin);

  // Each packed image: unpacked alone, and unpacked and opened, beside its
  // image opened; heap pages kept as above.
  std::printf("\npacked images, median of %d interleaved rounds (pages kept)\n", rounds);
  std::vector<std::vector<unsigned char>> images;
  std::vector<std::vector<unsigned char>> packs;
  images.reserve(library::namedSetCount);
  packs.reserve(library::namedSetCount);
  std::vector<std::function<double()>> unpacks;
  for (const library::NamedSet& set : library::namedSets) {
    images.push_back(committedFile(std::string(set.name) + ".set"));
    packs.push_back(committedFile(std::string(set.name) + ".pack"));
    const std::vector<unsigned char>& image = images.back();
    const std::vector<unsigned char>& packed = packs.back();
    unpacks.push_back([&image, &packed] {
      std::vector<unsigned char> unpacked(image.size());
      const auto start = Clock::now();
      const PackProblem problem = unpackSetImage(packed.data(), packed.size(), unpacked.data(), unpacked.size());
      const double seconds = secondsSince(start);
      return problem == PackProblem::none && unpacked == image ? seconds : 1e9;
    });
    unpacks.push_back([&packed] { return openImageBytes(packed); });
    unpacks.push_back([&image] { return openImageBytes(image); });
  }
  const std::vector<double> unpackTimes = interleavedMedians(rounds, unpacks);
  for (std::size_t i = 0; i < library::namedSetCount; ++i) {
    const double* t = &unpackTimes[3 * i];
    std::printf("  %-10s %6zu packed bytes (%.2fx the image's): unpack %7.1f us, unpack and open %7.1f us, "
                "open the image %7.1f us: unpack and open take %.2fx the image's time\n",
                library::namedSets[i].name, packs[i].size(),
                static_cast<double>(packs[i].size()) / static_cast<double>(images[i].size()), t[0] * 1e6, t[1] * 1e6,
                t[2] * 1e6, t[1] / t[2]);
    if (t[0] >= 1e9 || t[1] >= 1e9 || t[2] >= 1e9) {
      std::fprintf(stderr, "set_open_benchmark: %s.pack does not unpack to its image\n", library::namedSets[i].name);
      return 1;
    }
  }

  // The tool and libhyphen as whole processes, on the same 1 KB.
  const std::string prose = bench::proseOfLength(bench::readProse(SYLLABIX_FORTUNES_DIR), 1024);
  char textPath[] = "/tmp/set_open_benchmark_XXXXXX";
  const int textFile = mkstemp(textPath);
  if (textFile < 0 || write(textFile, prose.data(), prose.size()) != static_cast<ssize_t>(prose.size())) {
    std::fprintf(stderr, "set_open_benchmark: cannot write the text\n");
    return 1;
  }
  close(textFile);
  const std::vector<std::string> tool = {SYLLABIX_CLI, "--set", "de-1996", "-e", "latin-1"};
  const std::vector<std::string> peer = {SYLLABIX_LIBHYPHEN_PROCESS, SYLLABIX_DE_1996_DICTIONARY};
  std::string toolOutput;
  std::string peerOutput;
  const bool ran = runProcess(tool, textPath, true, toolOutput) && runProcess(peer, textPath, true, peerOutput);
  const bool same = ran && toolOutput == peerOutput && toolOutput != prose;
  std::printf("\nwhole processes on 1 KB of prose with de-1996, the same output: %s\n", same ? "yes" : "NO");
  if (!same) {
    std::remove(textPath);
    return 1;
  }
  const int processRounds = checkOnly ? 3 : 101;
  std::string unused;
  const std::vector<double> processes = interleavedMedians(processRounds, {
      [&] {
        const auto start = Clock::now();
        return runProcess(tool, textPath, false, unused) ? secondsSince(start) : 1e9;
      },
      [&] {
        const auto start = Clock::now();
        return runProcess(peer, textPath, false, unused) ? secondsSince(start) : 1e9;
      },
      [&] {
        const auto start = Clock::now();
        return runProcess({"/bin/true"}, textPath, false, unused) ? secondsSince(start) : 1e9;
      },
  });
  std::remove(textPath);
  std::printf("  median of %d interleaved rounds: syllabix --set de-1996 %.0f us, libhyphen %.0f us, /bin/true %.0f us: "
              "libhyphen takes %.2fx the tool's time (target at least 8x)\n",
              processRounds, processes[0] * 1e6, processes[1] * 1e6, processes[2] * 1e6, processes[1] / processes[0]);
  return 0;
}
