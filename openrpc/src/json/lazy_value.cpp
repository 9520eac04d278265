#include <openrpc/json/lazy_value.hpp>

#include <openrpc/json/reader.hpp>
#include <openrpc/json/writer.hpp>

#include "walk.hpp"

namespace openrpc::json {

namespace {

std::shared_ptr<const std::string> null_text() {
  static const auto text = std::make_shared<const std::string>("null");
  return text;
}

std::shared_ptr<const std::string> empty_array_text() {
  static const auto text = std::make_shared<const std::string>("[]");
  return text;
}

}  // namespace

LazyValue::LazyValue() : owner_(null_text()), text_(*owner_) {}

LazyValue::LazyValue(const boost::json::value& tree)
    : owner_(std::make_shared<const std::string>(to_string(tree))), text_(*owner_) {}

boost::json::value LazyValue::to_value() const {
  return parse(text_);
}

LazyValues::LazyValues() : owner_(empty_array_text()), text_(*owner_) {}

LazyValues::LazyValues(const std::vector<boost::json::value>& trees) {
  auto text = std::make_shared<std::string>("[");
  for (const auto& tree : trees) {
    if (text->size() > 1) *text += ',';
    write_value(*text, tree);
  }
  *text += ']';
  text_ = *text;
  owner_ = std::move(text);
}

LazyValues::Iterator::Iterator(const char* first, const char* last, checked::Noted noted)
    : first_(first), last_(last), noted_(noted) {
  arrive(checked::walk::skip_ws(first + 1));
}

LazyValues::Iterator& LazyValues::Iterator::operator++() {
  const char* p = checked::walk::skip_ws(end_);
  arrive(*p == ',' ? checked::walk::skip_ws(p + 1) : p);
  return *this;
}

void LazyValues::Iterator::arrive(const char* p) {
  at_ = p;
  if (*p == ']' && p + 1 == last_) return;
  end_ = last_ - first_ >= 16 ? checked::walk::value_end<true>(p, first_, last_, noted_)
                              : checked::walk::value_end<false>(p, first_, last_, noted_);
}

}  // namespace openrpc::json
