/*
 * Keeps JSON values as shared text with a view into it, parses a tree only on request, and steps
 * through a list by finding where each element ends.
 */
#include <openrpc/json/lazy_value.hpp>

#include <openrpc/json/reader.hpp>
#include <openrpc/json/writer.hpp>

#include "walk.hpp"

namespace openrpc::json {

namespace {

SharedText null_text() {
  static const auto text = share_text("null");
  return text;
}

SharedText empty_array_text() {
  static const auto text = share_text("[]");
  return text;
}

}  // namespace

LazyValue::LazyValue() : owner_(null_text()), text_(*owner_) {}

LazyValue::LazyValue(const boost::json::value& tree)
    : owner_(share_text(to_string(tree))), text_(*owner_) {}

boost::json::value LazyValue::to_value() const {
  return parse(text_);
}

LazyValues::LazyValues() : owner_(empty_array_text()), text_(*owner_) {}

LazyValues::LazyValues(const std::vector<boost::json::value>& trees) {
  std::string text = "[";
  for (const auto& tree : trees) {
    // A size of 1 means only the bracket is there, so no comma precedes the first element.
    if (text.size() > 1) text += ',';
    write_value(text, tree);
  }
  text += ']';
  owner_ = share_text(std::move(text));
  // Set after the move, so that the view points into the shared text and not the local string.
  text_ = *owner_;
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
  // At the list's closing bracket there is no element to measure, so end_ keeps its old value and
  // the iterator must not be advanced again.
  if (*p == ']' && p + 1 == last_) return;
  end_ = last_ - first_ >= 16 ? checked::walk::value_end<true>(p, first_, last_, noted_)
                              : checked::walk::value_end<false>(p, first_, last_, noted_);
}

}  // namespace openrpc::json
