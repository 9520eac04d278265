#include <vexa_embedder/cli/commands/views.hpp>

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

namespace {

// The ranked hit of the element at p in the text [first, last), and the element's end.
template <bool Wide>
RankedHit ranked_hit_at(const char*& p, const char* first, const char* last, std::string& scratch) {
  namespace walk = checked::walk;
  if (*p != '{') {
    p = walk::value_end<Wide>(p, first, last);
    return {"?", 0.0};
  }
  std::optional<std::string_view> id;
  std::optional<std::string_view> score;
  auto pick = [&](std::string_view key, std::string_view member) {
    if (key == "id") {
      id = member;
    } else if (key == "score") {
      score = member;
    }
  };
  p = walk::members<Wide>(p, first, last, pick);
  const std::optional<std::string_view> shown_id =
      id ? checked::string(*id, scratch) : std::nullopt;
  const std::optional<double> shown_score = score ? checked::number(*score) : std::nullopt;
  return {shown_id.value_or("?"), shown_score.value_or(0.0)};
}

}  // namespace

RankedHits::RankedHits(std::string_view list)
    : p_(checked::walk::skip_ws(list.data() + 1)),
      first_(list.data()),
      last_(list.data() + list.size()) {}

bool RankedHits::next(RankedHit& hit) {
  if (*p_ == ']' && p_ + 1 == last_) return false;
  const char* p = p_;
  hit = last_ - first_ >= 16 ? ranked_hit_at<true>(p, first_, last_, scratch_)
                             : ranked_hit_at<false>(p, first_, last_, scratch_);
  p = checked::walk::skip_ws(p);
  p_ = *p == ',' ? checked::walk::skip_ws(p + 1) : p;
  return true;
}

}  // namespace vexa_cli::views
