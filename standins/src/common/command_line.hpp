#pragma once
// The stand-ins' command lines: named options that take one value each ("--name value" or
// "--name=value"), -h/--help, and nothing else.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standins {

class CommandLine {
 public:
  explicit CommandLine(std::string description);

  // An option whose current value --help shows as its default.
  void add_option(const std::string& name, std::string& value, const std::string& help);
  // An option without a default shown in --help.
  void add_option_without_default(const std::string& name, std::string& value,
                                  const std::string& help);
  // A TCP port number (0 to 65535) whose current value --help shows as its default.
  void add_port_option(const std::string& name, unsigned& value, const std::string& help);

  // Parses the command line into the options' variables. After --help (printed on standard
  // output, status 0) or a usage error (on standard error, status 2) it returns the status main
  // should exit with.
  std::optional<int> parse(int argc, char** argv);
  // The same, writing to `out` and `err`.
  std::optional<int> parse(const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err);

  // The help screen; it names the program as `program`.
  std::string help(std::string_view program) const;

 private:
  struct Option {
    std::string name;  // with the leading "--"
    std::string value_name;
    std::string help;
    std::optional<std::string> shown_default;
    std::string* text = nullptr;  // exactly one of `text` and `port` is set
    unsigned* port = nullptr;
  };

  const Option* find(std::string_view name) const;
  // The error, if `value` does not fit `option`.
  static std::optional<std::string> store(const Option& option, const std::string& value);

  std::string description_;
  std::vector<Option> options_;
};

}  // namespace standins
