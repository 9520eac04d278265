#pragma once
// Reason phrases of the HTTP status code registry, for error texts and test answers.

#include <optional>
#include <string>
#include <string_view>

namespace openrpc {

// The registered reason phrase of `status` ("Not Found"), or none for a code without one.
std::optional<std::string_view> reason_phrase(int status);

// "{status} {reason}", with "<unknown status code>" for a code without a phrase.
std::string status_text(int status);

}  // namespace openrpc
