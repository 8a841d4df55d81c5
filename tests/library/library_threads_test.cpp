// One pattern set shared by 8 threads without a lock: each thread
// hyphenates the whole word list, word by word and as one text, and every
// output must equal the one a single thread gave before. Built once more
// under ThreadSanitizer by the test command.
//
// library_threads_test WORD_LIST [WORDS]: the list's first WORDS words
// (all when not given).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "syllabix/syllabix.hpp"

namespace {

struct Output {
  std::string words;  // each word hyphenated alone, one a line
  std::string text;   // the whole list hyphenated as one text
  std::string error;
};

Output hyphenateAll(const syllabix::PatternSet& set, const std::vector<std::string>& words, const std::string& text,
                    syllabix::Minimums minimums) {
  Output output;
  for (const std::string& word : words) {
    const syllabix::Result<std::string> one = set.hyphenate(word, "-", minimums);
    if (!one.ok()) {
      output.error = one.error().message;
      return output;
    }
    output.words += one.value();
    output.words += '\n';
  }
  const syllabix::Result<std::string> whole = set.hyphenate(text, "\u00AD", minimums);
  if (!whole.ok()) output.error = whole.error().message;
  else output.text = whole.value();
  return output;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: library_threads_test WORD_LIST [WORDS]\n";
    return 2;
  }
  const std::size_t most = argc > 2 ? std::stoul(argv[2]) : SIZE_MAX;
  std::ifstream list(argv[1]);
  if (!list) {
    std::cerr << "can't read " << argv[1] << " (Debian package wngerman)\n";
    return 1;
  }
  std::vector<std::string> words;
  std::string text;
  for (std::string line; words.size() < most && std::getline(list, line);) {
    words.push_back(line);
    text += line;
    text += '\n';
  }
  syllabix::Result<syllabix::PatternSet> opened = syllabix::PatternSet::named("de-1996");
  if (!opened.ok()) {
    std::cerr << opened.error().message << '\n';
    return 1;
  }
  const syllabix::PatternSet& set = opened.value();
  const Output single = hyphenateAll(set, words, text, {2, 2});
  if (!single.error.empty()) {
    std::cerr << single.error << '\n';
    return 1;
  }
  constexpr int threadCount = 8;
  std::vector<Output> outputs(threadCount);
  std::vector<std::thread> threads;
  for (int i = 0; i < threadCount; ++i) {
    threads.emplace_back([&, i] { outputs[i] = hyphenateAll(set, words, text, {2, 2}); });
  }
  for (std::thread& thread : threads) thread.join();
  int failures = 0;
  for (int i = 0; i < threadCount; ++i) {
    if (outputs[i].words != single.words || outputs[i].text != single.text) {
      std::cerr << "thread " << i << " differs from one thread's output" << (outputs[i].error.empty() ? "" : ": ")
                << outputs[i].error << '\n';
      ++failures;
    }
  }
  std::cout << threadCount << " threads, " << words.size() << " words each: "
            << (failures == 0 ? "all alike" : "different") << '\n';
  return failures == 0 ? 0 : 1;
}
