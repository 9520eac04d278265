/*
 * Takes both strings by value and moves them into the spec, without checking either for emptiness.
 */
#include <vexa_proc_sdk/builders/action_builder.hpp>

#include <utility>

namespace vexa_proc_sdk {

ActionSpec ActionBuilder::create(std::string name, std::string script) {
  ActionSpec spec;
  spec.name = std::move(name);
  spec.script = std::move(script);
  return spec;
}

}  // namespace vexa_proc_sdk
