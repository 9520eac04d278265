#pragma once
// The documents installed beside the executable, each rendered from the command-line grammar
// (main/command_line/grammar.hpp), so that none of them can drift from the help screen.

#include <string>
#include <string_view>

namespace vexa_packaging {

// The roff source of vexa_embedder(1).
std::string man_page(std::string_view version, std::string_view date);

std::string bash_completion();
std::string zsh_completion();
std::string fish_completion();

}  // namespace vexa_packaging
