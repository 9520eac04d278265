#pragma once
// A text that the values kept from it share (LazyValue): its characters, kept alive by whatever
// holds them. A body read from the socket is held in a buffer of its own, which no string
// zeroes before the reads fill it; a text built by hand is held in a string.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace openrpc::json {

using SharedText = std::shared_ptr<const std::string_view>;

// Shares the characters of `text`.
SharedText share_text(std::string text);
// Shares the first `size` bytes of `bytes`.
SharedText share_text(std::unique_ptr<char[]> bytes, std::size_t size);

}  // namespace openrpc::json
