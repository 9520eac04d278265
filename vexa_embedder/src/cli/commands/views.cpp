#include "cli/commands/views.hpp"

#include <boost/json/object.hpp>

#include <charconv>

namespace vexa_cli::views {

const boost::json::value* member(const boost::json::value& v, std::string_view key) {
  const boost::json::object* object = v.if_object();
  if (object == nullptr) return nullptr;
  return object->if_contains(key);
}

std::optional<std::int64_t> integer(const boost::json::value* v) {
  // The JSON reader keeps every integer that fits int64 as int64, and only those.
  if (v == nullptr || !v->is_int64()) return std::nullopt;
  return v->get_int64();
}

std::optional<double> number(const boost::json::value* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_double()) return v->get_double();
  if (v->is_int64()) return static_cast<double>(v->get_int64());
  if (v->is_uint64()) return static_cast<double>(v->get_uint64());
  return std::nullopt;
}

std::optional<std::string_view> text(const boost::json::value* v) {
  if (v == nullptr || !v->is_string()) return std::nullopt;
  const boost::json::string& s = v->get_string();
  return std::string_view(s.data(), s.size());
}

void append_fixed(std::string& out, double v, int decimals) {
  // The largest double has 309 digits before the point; reports use at most 4 decimals.
  char buffer[340];
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  out.append(buffer, end);
}

void append_padded(std::string& out, std::int64_t v, int width) {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  for (auto length = end - buffer; length < width; ++length) out += ' ';
  out.append(buffer, end);
}

std::string fixed(double v, int decimals) {
  std::string out;
  append_fixed(out, v, decimals);
  return out;
}

void append_ranked_line(std::string& out, std::size_t rank, std::string_view id, double score) {
  append_padded(out, static_cast<std::int64_t>(rank), 2);
  out += ". ";
  out += id;
  out += " (score: ";
  append_fixed(out, score, 4);
  out += ")\n";
}

void append_ranked_hit(std::string& out, std::size_t rank, const boost::json::value& hit) {
  append_ranked_line(out, rank, text(hit, "id").value_or("?"), number(hit, "score").value_or(0.0));
}

}  // namespace vexa_cli::views
