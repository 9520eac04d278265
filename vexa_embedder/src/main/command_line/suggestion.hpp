#pragma once
// "Did you mean" for mistyped option and subcommand names: Jaro similarity above 0.7.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexa_cli {

// Jaro similarity of two texts, counted in Unicode scalar values: 1 for equal, 0 for nothing
// in common.
double jaro_similarity(std::string_view a, std::string_view b);

// The candidates more similar than 0.7 to `typed`, least similar first (equal scores keep the
// order of `candidates`).
std::vector<std::string_view> similar_names(std::string_view typed,
                                            std::span<const std::string_view> candidates);

}  // namespace vexa_cli
