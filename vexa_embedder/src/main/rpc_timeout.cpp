/*
 * Turns a decimal number of seconds into a call limit in whole nanoseconds, using integers only.
 * Unset, empty and zero values give the default CallLimit, and malformed text throws an
 * ErrorReport.
 */
#include <vexa_embedder/main/rpc_timeout.hpp>

#include <openrpc/json/utf8.hpp>
#include "error_report.hpp"

#include <cstdint>
#include <utility>

namespace vexa_cli {
namespace {

using std::chrono::nanoseconds;

constexpr std::int64_t kNanosPerSecond = 1'000'000'000;
// Far beyond any wait, and far from the clock's overflow.
constexpr std::int64_t kLongestSeconds = 1'000'000'000;

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

ErrorReport invalid(std::string_view value) {
  return ErrorReport{"invalid " + std::string(kRpcTimeoutVariable) + " '" +
                     openrpc::json::to_utf8_lossy(value) + "': expected a number of seconds"};
}

}  // namespace

openrpc::CallLimit rpc_call_limit(const std::optional<std::string>& value) {
  if (!value || value->empty()) return {};
  const std::string_view text = *value;
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // Digits are required on both sides of a dot, so ".5" and "5." are refused, and so are signs and
  // spaces.
  if (!all_digits(whole) || (dot != std::string_view::npos && !all_digits(fraction))) {
    throw invalid(text);
  }

  std::string shown(text);
  shown += 's';
  std::int64_t seconds = 0;
  for (char c : whole) {
    seconds = seconds * 10 + (c - '0');
    // Larger values are capped, not refused. Testing after each digit keeps `seconds` from
    // overflowing, and the cap of 10^18 nanoseconds fits 64 bits.
    if (seconds > kLongestSeconds) {
      return {nanoseconds(kLongestSeconds * kNanosPerSecond), std::move(shown)};
    }
  }
  // Nanoseconds from the first nine decimals; a non-zero digit past them rounds up, so that
  // no positive value becomes "no limit".
  std::int64_t nanos = 0;
  // The worth of the next decimal place: for "1.5" it drops to 100,000,000, `nanos` becomes
  // 500,000,000 and the duration 1,500,000,000.
  std::int64_t scale = kNanosPerSecond;
  bool rest = false;
  for (char c : fraction) {
    if (scale > 1) {
      scale /= 10;
      nanos += (c - '0') * scale;
    } else if (c != '0') {
      rest = true;
    }
  }
  if (rest) ++nanos;
  const nanoseconds duration(seconds * kNanosPerSecond + nanos);
  if (duration.count() == 0) return {};
  return {duration, std::move(shown)};
}

}  // namespace vexa_cli
