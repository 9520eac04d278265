#include "views.hpp"

#include <openrpc/json/checked.hpp>

namespace vexa_cli::views {

namespace checked = openrpc::json::checked;

std::optional<std::string_view> member(std::string_view section, std::string_view key) {
  return checked::member(section, key);
}

std::optional<std::int64_t> integer(std::optional<std::string_view> v) {
  return v ? checked::integer(*v) : std::nullopt;
}

std::optional<double> number(std::optional<std::string_view> v) {
  return v ? checked::number(*v) : std::nullopt;
}

std::optional<std::string> text(std::optional<std::string_view> v) {
  if (!v) return std::nullopt;
  std::string scratch;
  auto s = checked::string(*v, scratch);
  if (!s) return std::nullopt;
  return std::string(*s);
}

}  // namespace vexa_cli::views
