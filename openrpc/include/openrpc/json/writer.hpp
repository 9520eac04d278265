#pragma once
// Compact JSON output: no white space, only '"', '\\' and U+0000..U+001F escaped, doubles in
// their shortest round-trip form (1e16, 0.25, 2.0), non-finite doubles as null.

#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace openrpc::json {

void write_string(std::string& out, std::string_view s);
void write_i64(std::string& out, std::int64_t v);
void write_u64(std::string& out, std::uint64_t v);
void write_double(std::string& out, double v);
void write_value(std::string& out, const boost::json::value& v);

// The compact text of one value.
std::string to_string(const boost::json::value& v);

// Hands `piece` the runs of `text`, one checked JSON value, that lie between the white space
// outside its strings, in order: together they are the value compact, every other byte
// (strings, numbers as written) as it stands. A text without such white space is one run.
class CompactRuns {
 public:
  virtual void piece(std::string_view run) = 0;

 protected:
  ~CompactRuns() = default;
};
void write_compact(std::string_view text, CompactRuns& out);

// The shortest digits that read back to `v`, never in exponent form, always with a decimal
// point (1000.0, 0.00000015). Used where a number is quoted in a fault description.
std::string format_plain_double(double v);

}  // namespace openrpc::json
