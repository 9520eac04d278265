#include <openrpc/json/shared_text.hpp>

#include <utility>

namespace openrpc::json {

namespace {

// The holder and the view of its characters in one block, which the view's pointer aliases.
template <class Holder>
struct Held {
  Holder holder;
  std::string_view text;
};

}  // namespace

SharedText share_text(std::string text) {
  auto held = std::make_shared<Held<std::string>>();
  held->holder = std::move(text);
  held->text = held->holder;
  const std::string_view* view = &held->text;
  return SharedText(std::move(held), view);
}

SharedText share_text(std::unique_ptr<char[]> bytes, std::size_t size) {
  auto held = std::make_shared<Held<std::unique_ptr<char[]>>>();
  held->holder = std::move(bytes);
  held->text = std::string_view(held->holder.get(), size);
  const std::string_view* view = &held->text;
  return SharedText(std::move(held), view);
}

}  // namespace openrpc::json
