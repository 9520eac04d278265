#include <vexa_embedder/cli/commands/views.hpp>

#include <openrpc/json/checked.hpp>

#include <cstring>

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

namespace {

namespace walk = checked::walk;
using Strings = openrpc::json::StringScan<true>;

// The closing quote of the string whose characters start at p; `escaped` is set when the string
// has a backslash.
[[gnu::always_inline]] inline const char* closing_quote(Strings& strings, const char* p,
                                                        const char* last, bool& escaped) {
  while (true) {
    p = strings.skip(p, last);
    if (*p == '"') return p;
    escaped = true;
    p += 2;  // the backslash and the character it escapes
  }
}

// Which of the keys of a ranked line a key is.
enum class Key { Other, Id, Score };

// The key whose text starts at the quote at p, with `close` set to its closing quote. The keys of
// a ranked line are most often written as they are, so those are compared as bytes first; the
// bytes read are inside the list, as a key is followed by at least a colon, a value and the
// object's and the list's closing brackets.
[[gnu::always_inline]] inline Key key_at(Strings& strings, const char* p, const char* last,
                                         const char*& close) {
  if (p[1] == 'i' && p[2] == 'd' && p[3] == '"') {
    close = p + 3;
    return Key::Id;
  }
  if (p[1] == 's' && std::memcmp(p + 2, "core\"", 5) == 0) {
    close = p + 6;
    return Key::Score;
  }
  bool escaped = false;
  close = closing_quote(strings, p + 1, last, escaped);
  if (!escaped) return Key::Other;  // other bytes, so other characters
  const std::string characters = walk::unescaped({p, static_cast<std::size_t>(close + 1 - p)});
  return characters == "id" ? Key::Id : characters == "score" ? Key::Score : Key::Other;
}

// The ranked hit of the element at p in the text [first, last), with p moved past the element.
// The last "id" and "score" of an object count; their values are read once the object ends.
template <bool Wide>
RankedHit ranked_hit_at(const char*& p, const char* first, const char* last, Strings& strings,
                        std::string& scratch) {
  if (*p != '{') {
    p = walk::value_end<Wide>(p, first, last);
    return {"?", {}};
  }
  const char* id = nullptr;
  const char* id_end = nullptr;
  bool id_escaped = false;
  std::string_view score;
  p = walk::skip_ws(p + 1);
  while (*p != '}') {
    const char* close;
    const Key key = key_at(strings, p, last, close);
    p = close + 1;
    p = walk::skip_ws(walk::skip_ws(p) + 1);  // past the colon
    const char* const value = p;
    if (*p == '"') {
      bool escaped = false;
      p = closing_quote(strings, p + 1, last, escaped) + 1;
      if (key == Key::Id) {
        id = value;
        id_end = p;
        id_escaped = escaped;
      } else if (key == Key::Score) {
        score = {};
      }
    } else {
      p = walk::value_end<Wide>(p, first, last);
      const bool is_number = *value == '-' || static_cast<unsigned>(*value - '0') < 10;
      if (key == Key::Id) {
        id = nullptr;
      } else if (key == Key::Score) {
        score = is_number ? std::string_view(value, static_cast<std::size_t>(p - value))
                          : std::string_view();
      }
    }
    p = walk::skip_ws(p);
    if (*p == ',') p = walk::skip_ws(p + 1);
  }
  ++p;
  if (!id) return {"?", score};
  if (!id_escaped)
    return {std::string_view(id + 1, static_cast<std::size_t>(id_end - id - 2)), score};
  scratch = walk::unescaped({id, static_cast<std::size_t>(id_end - id)});
  return {scratch, score};
}

}  // namespace

RankedHits::RankedHits(std::string_view list)
    : p_(checked::walk::skip_ws(list.data() + 1)),
      first_(list.data()),
      last_(list.data() + list.size()) {}

bool RankedHits::next(RankedHit& hit) {
  if (*p_ == ']' && p_ + 1 == last_) return false;
  const char* p = p_;
  hit = last_ - first_ >= 16 ? ranked_hit_at<true>(p, first_, last_, strings_, scratch_)
                             : ranked_hit_at<false>(p, first_, last_, strings_, scratch_);
  p = checked::walk::skip_ws(p);
  p_ = *p == ',' ? checked::walk::skip_ws(p + 1) : p;
  return true;
}

}  // namespace vexa_cli::views
