/*
 * Matches a program's arguments against registered options and writes each value straight into the
 * variable the caller bound to it. The add functions only record a pointer to that variable, so it
 * must outlive the parsing, and registration has to come first. Parsing walks the words once from
 * left to right, looks each up by name and hands its value to one conversion step that either
 * writes or reports an error. The help screen is built from the same option list.
 */
#include "command_line.hpp"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <utility>

namespace standins {

namespace {
constexpr unsigned kLargestPort = 65535;
}  // namespace

CommandLine::CommandLine(std::string description) : description_(std::move(description)) {}

void CommandLine::add_option(const std::string& name, std::string& value, const std::string& help) {
  // The current value is copied for --help and its address kept for parsing, so a later change to
  // the variable does not alter the default shown.
  options_.push_back({name, "TEXT", help, value, &value, nullptr});
}

void CommandLine::add_option_without_default(const std::string& name, std::string& value,
                                             const std::string& help) {
  options_.push_back({name, "TEXT", help, std::nullopt, &value, nullptr});
}

void CommandLine::add_port_option(const std::string& name, unsigned& value,
                                  const std::string& help) {
  options_.push_back({name, "PORT", help, std::to_string(value), nullptr, &value});
}

// The pointer leads into `options_` and holds only until another option is added; parsing compares
// these addresses to spot repeats.
const CommandLine::Option* CommandLine::find(std::string_view name) const {
  const auto found = std::find_if(options_.begin(), options_.end(),
                                  [&](const Option& o) { return o.name == name; });
  return found == options_.end() ? nullptr : &*found;
}

std::optional<std::string> CommandLine::store(const Option& option, const std::string& value) {
  if (option.text) {
    *option.text = value;
    return std::nullopt;
  }
  unsigned port = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, port);
  // The whole value must be digits: "80x" stops before the end, "-1" and " 80" do not parse, and
  // "70000" parses but exceeds the largest port. The variable is written only after these checks,
  // so a refused value leaves it as it was.
  if (value.empty() || error != std::errc{} || stop != end || port > kLargestPort) {
    return "invalid value '" + value + "' for " + option.name +
           ": expected a port number from 0 to " + std::to_string(kLargestPort);
  }
  *option.port = port;
  return std::nullopt;
}

std::string CommandLine::help(std::string_view program) const {
  std::vector<std::pair<std::string, std::string>> rows{{"-h, --help", "Print this help and exit"}};
  for (const Option& option : options_) {
    std::string text = option.help;
    if (option.shown_default) text += " [default: " + *option.shown_default + "]";
    rows.emplace_back(option.name + " <" + option.value_name + ">", std::move(text));
  }
  std::size_t width = 0;
  for (const auto& row : rows) width = std::max(width, row.first.size());
  std::string out =
      description_ + "\n\nUsage: " + std::string{program} + " [OPTIONS]\n\nOptions:\n";
  for (const auto& [left, right] : rows) {
    out += "  ";
    out += left;
    // Pads to the widest left column plus two: beside "--port <PORT>" (13 characters), "-h,
    // --help" (10) gets 5 spaces.
    out.append(width - left.size() + 2, ' ');
    out += right;
    out += '\n';
  }
  return out;
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  return parse(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}

std::optional<int> CommandLine::parse(const std::vector<std::string>& args, std::ostream& out,
                                      std::ostream& err) {
  const std::string program = args.empty() || args.front().empty() ? "standin" : args.front();
  const auto usage_error = [&](const std::string& message) {
    err << program << ": " << message << "\nRun with --help for more information.\n";
    return 2;
  };
  std::vector<const Option*> given;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view word = args[i];
    // Checked in order of appearance: --help ahead of a bad word still ends with status 0, while
    // behind one it is never reached.
    if (word == "-h" || word == "--help") {
      out << help(program);
      return 0;
    }
    // Only the first "=" splits, so "--name=a=b" gives "a=b". Without one, `equals` is npos and
    // the substr below yields the whole word.
    const auto equals = word.find('=');
    const Option* option = word.starts_with("--") ? find(word.substr(0, equals)) : nullptr;
    if (!option) return usage_error("unexpected argument '" + std::string{word} + "'");
    if (std::find(given.begin(), given.end(), option) != given.end()) {
      return usage_error(option->name + " was given more than once");
    }
    given.push_back(option);
    std::string value;
    if (equals != std::string_view::npos) {
      value = word.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next word is taken whatever it looks like, even "--help", and the loop does not see it
      // again.
      value = args[++i];
    } else {
      return usage_error(option->name + " needs a value <" + option->value_name + ">");
    }
    if (auto fault = store(*option, value)) return usage_error(*fault);
  }
  return std::nullopt;
}

}  // namespace standins
