#pragma once
// Where the built program lies, for the tests that run it whole; the build passes the path in.

#include <string>

namespace vexa_cli::testing {

inline std::string vexa_embedder_path() {
  return VEXA_EMBEDDER_BIN;
}

}  // namespace vexa_cli::testing
