/*
 * Turns the output variable's value into a format: unset, empty and the text word give text, the
 * JSON word gives JSON, and other values throw an ErrorReport.
 */
#include <vexa_embedder/main/output_format.hpp>

#include <openrpc/json/utf8.hpp>
#include "error_report.hpp"

namespace vexa_cli {

OutputFormat output_format(const std::optional<std::string>& value) {
  if (!value || value->empty() || *value == kTextOutput) return OutputFormat::Text;
  if (*value == kJsonOutput) return OutputFormat::Json;
  std::string message = "invalid ";
  message.append(kOutputVariable).append(" '").append(openrpc::json::to_utf8_lossy(*value));
  message.append("': expected ").append(kTextOutput).append(" or ").append(kJsonOutput);
  throw ErrorReport{std::move(message)};
}

}  // namespace vexa_cli
