#pragma once
// I/O failures of the commands (the `clear` prompt and its answer) as std::system_error whose
// text reads "{description} (os error {code})", e.g. "Broken pipe (os error 32)".

#include <system_error>

namespace vexa_cli::commands {

const std::error_category& os_error_category();

// The error for the errno value `code`.
std::system_error os_error(int code);

}  // namespace vexa_cli::commands
