// A C++ program built against the installed library through find_package.
#include <iostream>

#include <syllabix/syllabix.hpp>

int main() {
  auto set = syllabix::PatternSet::named("de-1996");
  if (!set) {
    std::cerr << set.error().message << '\n';
    return 1;
  }
  auto text = set->hyphenate("Kinder€Hunde und Silbentrennung", "+");
  auto missing = syllabix::PatternSet::fromFile("/nonexistent/set.pat");
  std::cout << syllabix::version() << ' ' << text.value() << '\n' << missing.error().message << '\n';
  return text.ok() && !missing.ok() ? 0 : 1;
}
