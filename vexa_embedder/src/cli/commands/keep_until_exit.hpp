#pragma once
// A large result is left to the end of the process instead of being freed: freeing it a piece
// at a time costs time that nobody waits for once the process is about to end. Only for a
// process that ends soon after, as one invocation of a command does.

#include <memory>
#include <utility>
#include <vector>

namespace vexa_cli::commands {

template <class T>
void keep_until_exit(T value) {
  // Never destroyed, and reachable to the end, so that a leak check does not count it.
  static auto* const kept = new std::vector<std::shared_ptr<const void>>;
  kept->push_back(std::make_shared<const T>(std::move(value)));
}

}  // namespace vexa_cli::commands
