/*
 * Turns JSON values into compact text, with no white space between tokens, by appending to the
 * caller's string. write_value picks a writer by kind and recurses through arrays and objects.
 * Finite doubles are first split into shortest digits and an exponent, then laid out plainly or
 * scientifically. format_plain_double shares that split but never uses an exponent.
 */
#include <openrpc/json/writer.hpp>

#include "strings.hpp"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace openrpc::json {

namespace {

// The shortest round-trip digits of a finite, non-zero-signed value and its decimal exponent:
// value = 0.d1d2d3... * 10^(exponent+1), i.e. d1.d2d3... * 10^exponent.
struct Decimal {
  bool negative;
  std::string digits;
  int exponent;
};

// Reads the parts back out of the scientific form of to_chars: -1.5e-07 gives negative, "15" and
// -7; zero gives "0" and 0. The value must be finite, since the search for 'e' relies on an
// exponent being there; both callers rule out the rest first.
Decimal decompose(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  Decimal d{false, {}, 0};
  std::size_t i = 0;
  if (s[i] == '-') {
    d.negative = true;
    ++i;
  }
  std::size_t e = s.find('e');
  for (; i < e; ++i) {
    if (s[i] != '.') d.digits += s[i];
  }
  d.exponent = std::atoi(std::string(s.substr(e + 1)).c_str());
  return d;
}

// Digits placed around the decimal point without an exponent; ".0" when no fraction is left.
void append_plain(std::string& out, const Decimal& d) {
  if (d.negative) out += '-';
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent >= 0) {
    // Digits before the point: "15" with exponent 3 needs 4, so two zeros are added for 1500.0,
    // while "1234" with exponent 1 splits into 12.34.
    const int int_len = d.exponent + 1;
    if (n <= int_len) {
      out += d.digits;
      out.append(static_cast<std::size_t>(int_len - n), '0');
      out += ".0";
    } else {
      out.append(d.digits, 0, static_cast<std::size_t>(int_len));
      out += '.';
      out.append(d.digits, static_cast<std::size_t>(int_len));
    }
  } else {
    out += "0.";
    // The zeros between the point and the first digit: "15" with exponent -3 takes two, giving
    // 0.0015.
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += d.digits;
  }
}

}  // namespace

// Copies unescaped stretches whole; `run` is the start of the bytes not yet copied. Bytes from
// 0x80 on pass through unchanged and unchecked, so the output is valid UTF-8 only if `s` is.
void write_string(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
    if (const char letter = escape_letter(static_cast<char>(c))) {
      out += '\\';
      out += letter;
      continue;
    }
    out += "\\u00";
    out += hex[c >> 4];
    out += hex[c & 0xF];
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

void write_i64(std::string& out, std::int64_t v) {
  // The longest 64-bit values take 20 characters, sign included, so to_chars cannot run out of
  // room.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void write_u64(std::string& out, std::uint64_t v) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, res.ptr);
}

void write_double(std::string& out, double v) {
  // JSON has no spelling for NaN or the infinities.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  Decimal d = decompose(v);
  // Plain notation for exponents -5..15, scientific (1e16, 1.5e-7) outside.
  if (d.exponent >= -5 && d.exponent <= 15) {
    append_plain(out, d);
    return;
  }
  if (d.negative) out += '-';
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  out += 'e';
  // Written as an integer, the exponent loses the plus sign and zero padding that to_chars gives
  // it.
  write_i64(out, d.exponent);
}

void write_value(std::string& out, const boost::json::value& v) {
  switch (v.kind()) {
    case boost::json::kind::null:
      out += "null";
      return;
    case boost::json::kind::bool_:
      out += v.get_bool() ? "true" : "false";
      return;
    case boost::json::kind::int64:
      write_i64(out, v.get_int64());
      return;
    case boost::json::kind::uint64:
      write_u64(out, v.get_uint64());
      return;
    case boost::json::kind::double_:
      // A whole double such as 1.0 keeps its ".0", which tells it from the integer 1.
      write_double(out, v.get_double());
      return;
    case boost::json::kind::string:
      write_string(out, v.get_string());
      return;
    case boost::json::kind::array: {
      out += '[';
      bool first = true;
      for (const auto& e : v.get_array()) {
        if (!first) out += ',';
        first = false;
        write_value(out, e);
      }
      out += ']';
      return;
    }
    case boost::json::kind::object: {
      out += '{';
      bool first = true;
      for (const auto& m : v.get_object()) {
        if (!first) out += ',';
        first = false;
        write_string(out, m.key());
        out += ':';
        write_value(out, m.value());
      }
      out += '}';
      return;
    }
  }
}

std::string to_string(const boost::json::value& v) {
  std::string out;
  write_value(out, v);
  return out;
}

// Non-finite values become words here, not null, and large ones are written out in full: 1e300
// gives 301 digits before ".0".
std::string format_plain_double(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  std::string out;
  append_plain(out, decompose(v));
  return out;
}

}  // namespace openrpc::json
