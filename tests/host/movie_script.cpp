// The movie script's calls: read line by line, each call's arguments parsed
// into host values, the call made on one scripting instance.
#include "tests/host/movie_script.h"

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "frame/host/scripting_instance.h"
#include "tests/host/simulated_host.h"

namespace syllabix::simulated {
namespace {

// Parses the whole script into ScriptCall records first, then replays them in script order on one
// scripting instance, so a call sees whatever earlier calls left there. A call that can't be read,
// or has no expected result, stays in the list with an empty optional and becomes a failure line
// when its turn comes. The replay brings the module up step by step (form, host memory, create,
// interface object) and takes it down in reverse. Messages are cleared after a made call, so that
// each message is charged to the call that showed it.
constexpr std::int32_t methodHyphenate = 1;

// Strips CR too, because getline splits at LF alone: a script with CR LF endings would otherwise
// fail the test for the closing parenthesis.
std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// With position 0, rfind can match at the very start only and doesn't search the rest of the text.
bool startsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// `"text"`, the whole of TEXT, or nothing.
std::optional<std::string> stringLiteral(const std::string& text) {
  // The length comes first: a lone quote would be its own opening and closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  const std::string inside = text.substr(1, text.size() - 2);
  // `"a" & "b"` also starts and ends with a quote, but is an expression and not one literal.
  if (inside.find('"') != std::string::npos) return std::nullopt;
  return inside;
}

std::optional<std::int32_t> integerLiteral(const std::string& text) {
  // Nine digits reach 999999999 at most, which fits 32 bits, so stol can't overflow. A sign is
  // refused.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(std::stol(text));
}

// One argument as the host would pass it, added to ARGUMENTS; false when
// it is none of the forms above.
bool addArgument(const std::string& text, const std::string& moviePath, std::vector<Value>& arguments) {
  const std::string moviePathJoin = "the moviePath & ";
  if (std::optional<std::string> literal = stringLiteral(text)) {
    arguments.emplace_back(std::in_place_type<std::string>, *literal);
  } else if (std::optional<std::int32_t> integer = integerLiteral(text)) {
    arguments.emplace_back(std::in_place_type<std::int32_t>, *integer);
  } else if (startsWith(text, moviePathJoin)) {
    std::optional<std::string> name = stringLiteral(trimmed(text.substr(moviePathJoin.size())));
    if (!name) return false;
    arguments.emplace_back(std::in_place_type<std::string>, moviePath + *name);
  } else if (startsWith(text, "numToChar(") && text.back() == ')') {
    // Cuts the ten characters of the opening and the closing parenthesis: numToChar(173) has 14
    // characters, and substr(10, 3) leaves 173.
    std::optional<std::int32_t> code = integerLiteral(text.substr(10, text.size() - 11));
    if (!code || *code > 255) return false;
    // Count and character give a string of exactly one byte, even for code 0.
    arguments.emplace_back(std::in_place_type<std::string>, 1, static_cast<char>(*code));
  } else {
    return false;
  }
  return true;
}

// The arguments after the object, split at commas outside string literals.
std::optional<std::vector<Value>> callArguments(const std::string& inside, const std::string& moviePath) {
  // Starts with one empty piece, so that back() is valid from the first character on.
  std::vector<std::string> pieces(1);
  bool quoted = false;
  for (char c : inside) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  // An unclosed quote or a missing argument makes the call unreadable. The object is only compared
  // by name.
  if (quoted || pieces.size() < 2 || trimmed(pieces.front()) != "gSyllabix") return std::nullopt;
  std::vector<Value> arguments;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    if (!addArgument(trimmed(pieces[i]), moviePath, arguments)) return std::nullopt;
  }
  return arguments;
}

// Missing arguments and a missing expected result are kept apart, as each has its own failure
// line.
struct ScriptCall {
  std::size_t line;
  std::string text;
  std::optional<std::vector<Value>> arguments;
  std::optional<std::string> expected;
};

std::vector<ScriptCall> readCalls(const std::string& script, const std::string& moviePath) {
  std::vector<ScriptCall> calls;
  std::istringstream lines(script);
  std::string line;
  for (std::size_t number = 1; std::getline(lines, line); ++number) {
    line = trimmed(line);
    for (const char* start : {"put hyphenate(", "result = hyphenate("}) {
      if (!startsWith(line, start) || line.back() != ')') continue;
      const std::size_t open = line.find('(');
      // Takes what lies between the first parenthesis and the last character: in `put
      // hyphenate(a)` open is 13 and the size 16, which leaves one character.
      calls.push_back({number, line, callArguments(line.substr(open + 1, line.size() - open - 2), moviePath), {}});
    }
    // A comment that is no lone string leaves expected empty, so a later one can still fill it;
    // once filled it stays.
    if (startsWith(line, "--") && !calls.empty() && !calls.back().expected) {
      calls.back().expected = stringLiteral(trimmed(line.substr(2)));
    }
  }
  return calls;
}

std::string shown(const Value& value) {
  if (const std::string* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
  if (const std::int32_t* integer = std::get_if<std::int32_t>(&value)) return std::to_string(*integer);
  return "no value";
}

}  // namespace

std::vector<std::string> runMovieScript(const ModuleEntryPoints& module, MessageWatch& messages,
                                        const std::string& script, const std::string& moviePath) {
  std::vector<std::string> failures;
  const std::vector<ScriptCall> calls = readCalls(script, moviePath);
  if (calls.empty()) return {"the script makes no hyphenate call"};

  SimulatedHost host;
  std::uint32_t size = 0;
  CreateOp create = nullptr;
  DestroyOp destroy = nullptr;
  // A size below the header is refused, since the host writes the header into that memory.
  if (module.getClassForm(&scriptingClassId, &size, &create, &destroy) != statusOk || create == nullptr ||
      destroy == nullptr || size < sizeof(InstanceHeader)) {
    return {"the module gives no form of ScriptingClass"};
  }
  InstanceHeader* instance = host.newInstance(size);
  InterfaceObject* object = nullptr;
  if (create(instance) != statusOk ||
      module.getInterface(instance, &scriptingClassId, &scriptingInterfaceId, &object) != statusOk ||
      object == nullptr) {
    failures.push_back("new(xtra \"Syllabix\") fails");
  }
  messages.clear();
  for (const ScriptCall& call : calls) {
    const std::string where = "line " + std::to_string(call.line) + ", " + call.text;
    if (!call.arguments) {
      failures.push_back(where + ": arguments the script runner can't read");
      continue;
    }
    if (!call.expected) {
      failures.push_back(where + ": no comment \"-- \\\"RESULT\\\"\" after it");
      continue;
    }
    // Without an object the loop still runs, to report the calls that can't be read.
    if (object == nullptr) continue;
    SimulatedCall made(host, methodHyphenate, *call.arguments);
    const HostStatus status = object->ops.scripting->call(object, &made.record);
    const Value result = host.valueOf(made.record.result);
    if (status != statusOk || result != Value(*call.expected)) {
      failures.push_back(where + ": gives " + shown(result) + " (status " + std::to_string(status) +
                         "), the script shows \"" + *call.expected + "\"");
    }
    for (const std::string& message : messages.messages()) failures.push_back(where + ": message " + message);
    messages.clear();
  }
  // The interface object goes back before its instance is destroyed, and the memory goes last
  // because destroy works on it.
  if (object != nullptr) object->ops.scripting->release(object);
  destroy(instance);
  host.deleteInstance(instance);
  return failures;
}

}  // namespace syllabix::simulated
