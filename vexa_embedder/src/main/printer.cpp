/*
 * Streams checked JSON to an Output through a local adapter that forwards each run the compactor
 * yields, so no compacted copy is built here.
 */
#include "printer.hpp"

#include <openrpc/json/writer.hpp>

namespace vexa_cli {

void write_compact_json(std::string_view text, Output& out) {
  struct ToOutput final : openrpc::json::CompactRuns {
    explicit ToOutput(Output& to) : output(to) {}
    void piece(std::string_view run) override { output.write(run); }
    Output& output;
  } runs(out);
  openrpc::json::write_compact(text, runs);
}

void Printer::json_line(std::string_view text) const {
  write_compact_json(text, *out_);
  out_->write("\n");
}

}  // namespace vexa_cli
