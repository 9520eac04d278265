/*
 * Takes the daemon's port from the environment and falls back to the default when the variable is
 * missing or does not parse.
 */
#include "embedderd_port.hpp"

#include <string>

namespace vexa_cli {

std::optional<std::uint16_t> parse_port(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so `value` never passes 655359 and cannot overflow: "65536" is
    // refused at its last digit.
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::uint16_t embedderd_port(const vexa_proc_sdk::EnvLookup& env) {
  const std::optional<std::string> text = vexa_proc_sdk::utf8_variable(env, "VEXA_EMBEDDERD_PORT");
  if (!text) return kDefaultEmbedderdPort;
  return parse_port(*text).value_or(kDefaultEmbedderdPort);
}

}  // namespace vexa_cli
