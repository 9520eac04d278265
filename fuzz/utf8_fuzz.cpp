// The UTF-8 decoder and the checks built on it, against a reference made from the definition:
// the well-formed sequences are exactly the encodings of the scalar values (U+0000..U+10FFFF
// without the surrogates), and an invalid sequence takes its maximal subpart, the longest
// prefix of some well-formed sequence (at least one byte). Properties:
// - every step of decode_utf8 agrees with the reference (value, length, validity, truncation);
// - check_utf8 reports the first invalid step, and describe() words it;
// - to_utf8_lossy is always valid UTF-8, equals its input when that is valid, and puts one
//   U+FFFD in place of each maximal subpart;
// - the JSON reader accepts the bytes as a string's contents exactly when they are valid UTF-8
//   (the input's '"', '\\' and control bytes replaced first), and reads them unchanged.

#include <openrpc/json/reader.hpp>
#include <openrpc/json/utf8.hpp>
#include "fuzz_check.hpp"

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

namespace json = openrpc::json;
using vexa_fuzz::ExactCopy;

std::string encode(char32_t cp) {
  std::string out;
  json::append_utf8(out, cp);
  return out;
}

std::uint32_t key(std::string_view bytes, std::size_t at, std::size_t length) {
  std::uint32_t k = 0;
  for (std::size_t i = 0; i < length; ++i) k = (k << 8) | static_cast<unsigned char>(bytes[at + i]);
  return k;
}

// Every prefix of every well-formed sequence, by length, and the scalar value of each whole one.
struct Reference {
  std::bitset<1u << 8> prefix1;
  std::bitset<1u << 16> prefix2;
  std::unique_ptr<std::bitset<1u << 24>> prefix3 = std::make_unique<std::bitset<1u << 24>>();
  std::unordered_map<std::uint32_t, char32_t> whole[5];

  Reference() {
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const std::string s = encode(cp);
      prefix1.set(key(s, 0, 1));
      if (s.size() >= 2) prefix2.set(key(s, 0, 2));
      if (s.size() >= 3) prefix3->set(key(s, 0, 3));
      whole[s.size()].emplace(key(s, 0, s.size()), cp);
    }
  }

  bool is_prefix(std::string_view bytes, std::size_t at, std::size_t length) const {
    const std::uint32_t k = key(bytes, at, length);
    switch (length) {
      case 1:
        return prefix1.test(k);
      case 2:
        return prefix2.test(k);
      case 3:
        return prefix3->test(k);
      default:
        return whole[4].count(k) != 0;
    }
  }

  json::Utf8Step step(std::string_view bytes, std::size_t at) const {
    std::size_t longest = 0;
    for (std::size_t n = 1; n <= 4 && at + n <= bytes.size(); ++n) {
      if (!is_prefix(bytes, at, n)) break;
      longest = n;
    }
    if (longest > 0) {
      const auto found = whole[longest].find(key(bytes, at, longest));
      if (found != whole[longest].end()) return {found->second, longest, true, false};
      // A proper prefix: cut short by the end of the text, or by a byte that cannot follow.
      return {0, longest, false, at + longest == bytes.size()};
    }
    return {0, 1, false, false};
  }
};

const Reference& reference() {
  static const Reference r;
  return r;
}

std::string describe_step(const json::Utf8Step& s) {
  return "value " + std::to_string(static_cast<std::uint32_t>(s.value)) + " length " +
         std::to_string(s.length) + (s.valid ? " valid" : " invalid") +
         (s.truncated ? " truncated" : "");
}

void check_json_string(std::string_view bytes, bool valid) {
  std::string contents(bytes);
  for (char& c : contents) {
    if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = 'x';
  }
  // Replacing ASCII bytes keeps the verdict: they are whole sequences of their own.
  FUZZ_CHECK(json::is_valid_utf8(contents) == valid, "");
  const std::string text = '"' + contents + '"';
  const ExactCopy copy(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  try {
    const json::value v = json::parse(copy.view());
    FUZZ_CHECK(valid, "the reader accepted invalid UTF-8");
    FUZZ_CHECK(v.is_string() && v.get_string() == contents, "");
  } catch (const json::JsonError& e) {
    FUZZ_CHECK(!valid, e.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  reference();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ExactCopy copy(data, size);
  const std::string_view bytes = copy.view();
  const Reference& ref = reference();

  std::optional<json::Utf8Fault> first_fault;
  std::string repaired;
  for (std::size_t i = 0; i < bytes.size();) {
    const json::Utf8Step got = json::decode_utf8(bytes, i);
    const json::Utf8Step want = ref.step(bytes, i);
    FUZZ_CHECK(got.valid == want.valid && got.length == want.length && got.value == want.value &&
                   got.truncated == want.truncated,
               "at " + std::to_string(i) + ": " + describe_step(got) + ", expected " +
                   describe_step(want));
    if (got.valid) {
      repaired.append(bytes.substr(i, got.length));
    } else {
      repaired += "\xEF\xBF\xBD";
      if (!first_fault) {
        first_fault = json::Utf8Fault{
            i, got.truncated ? std::nullopt : std::optional<std::size_t>(got.length)};
      }
    }
    i += got.length;
  }

  const auto fault = json::check_utf8(bytes);
  FUZZ_CHECK(fault.has_value() == first_fault.has_value(), "");
  if (fault) {
    FUZZ_CHECK(
        fault->valid_up_to == first_fault->valid_up_to && fault->length == first_fault->length,
        json::describe(*fault));
    const std::string index = std::to_string(fault->valid_up_to);
    const std::string expected =
        fault->length ? "invalid utf-8 sequence of " + std::to_string(*fault->length) +
                            " bytes from index " + index
                      : "incomplete utf-8 byte sequence from index " + index;
    FUZZ_CHECK(json::describe(*fault) == expected, json::describe(*fault));
  }
  FUZZ_CHECK(json::is_valid_utf8(bytes) == !fault, "");

  const std::string lossy = json::to_utf8_lossy(bytes);
  FUZZ_CHECK(json::is_valid_utf8(lossy), "");
  FUZZ_CHECK(lossy == repaired, "");
  if (!fault) FUZZ_CHECK(lossy == bytes, "");

  check_json_string(bytes, !fault);
  return 0;
}
