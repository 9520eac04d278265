#include "common/command_line.hpp"

#include <CLI/CLI.hpp>

#include <utility>

namespace standins {

CommandLine::CommandLine(std::string description)
    : app_(std::make_unique<CLI::App>(std::move(description))) {}

CommandLine::~CommandLine() = default;

void CommandLine::add_option(const std::string& name, std::string& value, const std::string& help) {
  app_->add_option(name, value, help)->capture_default_str();
}

void CommandLine::add_option_without_default(const std::string& name, std::string& value,
                                             const std::string& help) {
  app_->add_option(name, value, help);
}

void CommandLine::add_port_option(const std::string& name, unsigned& value,
                                  const std::string& help) {
  app_->add_option(name, value, help)->capture_default_str()->check(CLI::Range(0u, 65535u));
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  try {
    app_->parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app_->exit(e);
  }
  return std::nullopt;
}

}  // namespace standins
