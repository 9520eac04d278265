#pragma once
// The port the embedding daemon listens on.

#include <vexa_proc_sdk/paths/environment.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vexa_cli {

inline constexpr std::uint16_t kDefaultEmbedderdPort = 8092;

// An unsigned 16-bit decimal number: an optional "+", then digits only, at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view text);

// VEXA_EMBEDDERD_PORT when it is a port number, else 8092.
std::uint16_t embedderd_port(const vexa_proc_sdk::EnvLookup& env);

}  // namespace vexa_cli
