#pragma once
// VEXA_OUTPUT: the form in which the commands print their answers.

#include <optional>
#include <string>
#include <string_view>

namespace vexa_cli {

inline constexpr const char* kOutputVariable = "VEXA_OUTPUT";
inline constexpr std::string_view kTextOutput = "text";
inline constexpr std::string_view kJsonOutput = "json";

enum class OutputFormat {
  Text,  // the fixed-layout reports
  Json,  // each answer's result as compact JSON on one line
};

// Unset, empty or "text": Text; "json": Json. Anything else throws ErrorReport
// "invalid VEXA_OUTPUT '{value}': expected text or json".
OutputFormat output_format(const std::optional<std::string>& value);

}  // namespace vexa_cli
