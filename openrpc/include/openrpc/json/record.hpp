#pragma once
// Records: plain structs that list their JSON fields once, in wire order, and are written and
// read by one generic mechanism.
//
//   struct IndexCountOutput {
//     std::optional<std::int64_t> count;
//     std::optional<std::string> namespace_;
//     static constexpr std::string_view record_name = "IndexCountOutput";
//     static constexpr auto fields() {
//       return std::tuple{field("count", &IndexCountOutput::count),
//                         field("namespace", &IndexCountOutput::namespace_)};
//     }
//   };
//
// Writing: keys in the order of fields(); a std::optional field that is empty is left out.
// A std::optional<std::optional<T>> field has three states: left out, null, or a value.
// Reading: keys matched exactly, unknown keys skipped, a known key given twice fails with
// "duplicate field `x`", a missing non-optional field fails with "missing field `x`", and a
// null optional field is absent. The value of an unknown key is checked as any value is, unless
// the record declares `static constexpr bool ignore_unknown_values = true`: then only its
// syntax is (Reader::ignore_value).

#include <openrpc/json/lazy_value.hpp>
#include <openrpc/json/reader.hpp>
#include <openrpc/json/writer.hpp>

#include <boost/json/value.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace openrpc::json {

template <class Owner, class T>
struct Field {
  std::string_view key;
  T Owner::*member;
};

template <class Owner, class T>
constexpr Field<Owner, T> field(std::string_view key, T Owner::*member) {
  return {key, member};
}

template <class T>
concept Record = requires {
  T::fields();
  { T::record_name } -> std::convertible_to<std::string_view>;
};

template <class T>
struct Codec;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// ---- scalars -------------------------------------------------------------------------------

template <>
struct Codec<bool> {
  static void write(std::string& out, bool v) { out += v ? "true" : "false"; }
  static bool read(Reader& r) { return r.read_bool(); }
};

template <>
struct Codec<std::int64_t> {
  static void write(std::string& out, std::int64_t v) { write_i64(out, v); }
  static std::int64_t read(Reader& r) { return r.read_i64(); }
};

template <>
struct Codec<std::uint64_t> {
  static void write(std::string& out, std::uint64_t v) { write_u64(out, v); }
  static std::uint64_t read(Reader& r) { return r.read_u64(); }
};

template <>
struct Codec<double> {
  static void write(std::string& out, double v) { write_double(out, v); }
  static double read(Reader& r) { return r.read_f64(); }
};

template <>
struct Codec<std::string> {
  static void write(std::string& out, const std::string& v) { write_string(out, v); }
  static std::string read(Reader& r) { return r.read_string(); }
};

// Any JSON value, carried unchanged.
template <>
struct Codec<boost::json::value> {
  static void write(std::string& out, const boost::json::value& v) { write_value(out, v); }
  static boost::json::value read(Reader& r) { return r.read_value(); }
};

// Any JSON value, checked in full and kept as its text.
template <>
struct Codec<LazyValue> {
  static void write(std::string& out, const LazyValue& v) { out += v.text(); }
  static LazyValue read(Reader& r) {
    r.peek();
    const std::size_t start = r.offset();
    r.skip_value();
    return keep(r, r.text().substr(start, r.offset() - start));
  }
  // Shares the reader's text, and what a check noted of it, where it has an owner; else copies
  // the value's text.
  static LazyValue keep(Reader& r, std::string_view text) {
    if (r.owner()) return LazyValue(r.owner(), text, r.check_to_keep());
    SharedText copy = share_text(std::string(text));
    return LazyValue(copy, *copy);
  }
};

// An array of any JSON values, checked in full and kept as its text.
template <>
struct Codec<LazyValues> {
  static void write(std::string& out, const LazyValues& v) { out += v.text(); }
  static LazyValues read(Reader& r) {
    if (r.peek() != '[') r.fail_invalid_type("a sequence");
    const std::size_t start = r.offset();
    r.skip_value();
    const LazyValue kept = Codec<LazyValue>::keep(r, r.text().substr(start, r.offset() - start));
    return LazyValues(kept.owner(), kept.text(), kept.check());
  }
};

// ---- containers ----------------------------------------------------------------------------

// Inside a value, an empty optional is null; at field level it is left out (see write_record).
template <class T>
struct Codec<std::optional<T>> {
  static void write(std::string& out, const std::optional<T>& v) {
    if (v) {
      Codec<T>::write(out, *v);
    } else {
      out += "null";
    }
  }
  static std::optional<T> read(Reader& r) {
    if (r.read_null()) return std::nullopt;
    return Codec<T>::read(r);
  }
};

template <class T>
struct Codec<std::vector<T>> {
  static void write(std::string& out, const std::vector<T>& v) {
    out += '[';
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ',';
      Codec<T>::write(out, v[i]);
    }
    out += ']';
  }
  static std::vector<T> read(Reader& r) {
    if (r.peek() != '[') r.fail_invalid_type("a sequence");
    std::vector<T> out;
    r.begin_array();
    while (r.next_element()) out.push_back(Codec<T>::read(r));
    return out;
  }
};

template <>
struct Codec<std::map<std::string, std::string>> {
  using Map = std::map<std::string, std::string>;
  static void write(std::string& out, const Map& m) {
    out += '{';
    bool first = true;
    for (const auto& [k, v] : m) {
      if (!first) out += ',';
      first = false;
      write_string(out, k);
      out += ':';
      write_string(out, v);
    }
    out += '}';
  }
  static Map read(Reader& r) {
    if (r.peek() != '{') r.fail_invalid_type("a map");
    Map out;
    r.begin_object();
    std::string_view key;
    while (r.next_key(key)) {
      std::string k(key);
      r.object_colon();
      out[std::move(k)] = r.read_string();
    }
    return out;
  }
};

// ---- records -------------------------------------------------------------------------------

template <Record T>
void write_record(std::string& out, const T& record) {
  out += '{';
  bool first = true;
  std::apply(
      [&](const auto&... f) {
        [[maybe_unused]] auto one = [&](const auto& fld) {
          const auto& v = record.*(fld.member);
          using V = std::remove_cvref_t<decltype(v)>;
          if constexpr (IsOptional<V>::value) {
            if (!v) return;
          }
          if (!first) out += ',';
          first = false;
          write_string(out, fld.key);
          out += ':';
          if constexpr (IsOptional<V>::value) {
            Codec<typename V::value_type>::write(out, *v);
          } else {
            Codec<V>::write(out, v);
          }
        };
        (one(f), ...);
      },
      T::fields());
  out += '}';
}

template <class T>
concept IgnoresUnknownValues = requires {
  requires T::ignore_unknown_values;
};

template <Record T>
T read_record(Reader& r) {
  static constexpr std::size_t n = std::tuple_size_v<decltype(T::fields())>;
  if (r.peek() != '{') {
    r.fail_invalid_type(std::string("struct ") + std::string(T::record_name));
  }
  T out{};
  std::array<bool, n> seen{};
  r.begin_object();
  std::string_view key;
  while (r.next_key(key)) {
    bool known = false;
    std::size_t index = 0;
    std::apply(
        [&](const auto&... f) {
          [[maybe_unused]] auto one = [&](const auto& fld) {
            if (!known && fld.key == key) {
              known = true;
              if (seen[index]) r.fail_here("duplicate field `" + std::string(fld.key) + "`");
              seen[index] = true;
              r.object_colon();
              using V = std::remove_cvref_t<decltype(out.*(fld.member))>;
              out.*(fld.member) = Codec<V>::read(r);
            }
            ++index;
          };
          (one(f), ...);
        },
        T::fields());
    if (!known) {
      r.object_colon();
      if constexpr (IgnoresUnknownValues<T>) {
        r.ignore_value();
      } else {
        r.skip_value();
      }
    }
  }
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        [[maybe_unused]] auto one = [&](const auto& fld) {
          using V = std::remove_cvref_t<decltype(out.*(fld.member))>;
          if constexpr (!IsOptional<V>::value) {
            if (!seen[index]) r.fail_here("missing field `" + std::string(fld.key) + "`");
          }
          ++index;
        };
        (one(f), ...);
      },
      T::fields());
  return out;
}

template <Record T>
struct Codec<T> {
  static void write(std::string& out, const T& v) { write_record(out, v); }
  static T read(Reader& r) { return read_record<T>(r); }
};

// ---- whole texts ---------------------------------------------------------------------------

template <class T>
std::string to_json(const T& v) {
  std::string out;
  Codec<T>::write(out, v);
  return out;
}

// Reads one T from the whole text; anything but white space after it is a fault.
template <class T>
T from_json(std::string_view text) {
  Reader r(text);
  T v = Codec<T>::read(r);
  r.expect_end();
  return v;
}

}  // namespace openrpc::json
