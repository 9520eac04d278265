// Writes the man page and the three shell completion scripts of vexa_embedder:
//   vexa_embedder_docs OUT_DIR VERSION DATE

#include "documents.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Closing before the test matters: the stream buffers its output, so a full disk may show up only
// when close() flushes. An open that failed leaves the stream in the same failed state, so this
// one check covers opening, writing and closing.
bool write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  if (!out) {
    std::fprintf(stderr, "vexa_embedder_docs: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vexa_embedder_docs OUT_DIR VERSION DATE\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  // The error code is not examined here; without a usable directory the first write_file fails and
  // reports the path.
  std::filesystem::create_directories(dir, ec);
  using vexa_packaging::bash_completion;
  // The && chain stops at the first file that fails, leaving those already written in place.
  const bool ok = write_file(dir / "vexa_embedder.1", vexa_packaging::man_page(argv[2], argv[3])) &&
                  write_file(dir / "vexa_embedder.bash", bash_completion()) &&
                  write_file(dir / "_vexa_embedder", vexa_packaging::zsh_completion()) &&
                  write_file(dir / "vexa_embedder.fish", vexa_packaging::fish_completion());
  return ok ? 0 : 1;
}
