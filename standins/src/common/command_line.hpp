#pragma once
// The stand-ins' command lines. CLI11 is compiled here once rather than in every main: its
// header costs each file that includes it about ten seconds of compilation.

#include <memory>
#include <optional>
#include <string>

namespace CLI {
class App;
}  // namespace CLI

namespace standins {

class CommandLine {
 public:
  explicit CommandLine(std::string description);
  ~CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // An option whose current value --help shows as its default.
  void add_option(const std::string& name, std::string& value, const std::string& help);
  // An option without a default shown in --help.
  void add_option_without_default(const std::string& name, std::string& value,
                                  const std::string& help);
  // A TCP port number (0 to 65535) whose current value --help shows as its default.
  void add_port_option(const std::string& name, unsigned& value, const std::string& help);

  // Parses the command line into the options' variables. After --help or a parse error, which
  // it reports the way CLI11 does, it returns the status main should exit with.
  std::optional<int> parse(int argc, char** argv);

 private:
  std::unique_ptr<CLI::App> app_;
};

}  // namespace standins
