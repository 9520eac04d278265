#pragma once
// The elements of a checked JSON array in order, each with two of its members, in one walk over
// the array's text: for a long list of small objects (ranked hits) this reads each byte once.

#include <memory>
#include <string>
#include <string_view>

namespace openrpc::json::checked {

// What one element holds of the two keys: the characters of the string member `text_key` (none
// when the element is not an object, lacks the key or its value is not a string) and the text of
// the number member `number_key` (empty otherwise). The last member of a key counts.
struct ElementMembers {
  std::string_view text;
  std::string_view number;
};

class ElementWalk {
 public:
  // `list` is a checked JSON array; the keys are compared with the members' characters.
  // `absent_text` must outlive the walk.
  ElementWalk(std::string_view list, std::string text_key, std::string number_key,
              std::string_view absent_text);
  ~ElementWalk();
  ElementWalk(const ElementWalk&) = delete;
  ElementWalk& operator=(const ElementWalk&) = delete;

  // The next element's members (the text valid until the next call), or false past the last.
  bool next(ElementMembers& element);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace openrpc::json::checked
