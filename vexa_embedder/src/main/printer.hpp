#pragma once
// Where a command prints, and in which form. The answer goes to standard output: the text
// report, or with VEXA_OUTPUT=json the result's own JSON. The lines around it (the progress line
// before a long call, the `clear` prompt and "Cancelled.") go beside it: to standard output with
// the reports, to standard error with JSON, so that standard output then holds JSON only.
// Passed by value: it only points at the outputs, which outlive every command.

#include <vexa_embedder/main/output.hpp>
#include <vexa_embedder/main/output_format.hpp>

#include <string_view>

namespace vexa_cli {

class Printer {
 public:
  // The text reports, everything on `out`.
  Printer(Output& out)  // NOLINT(google-explicit-constructor): an Output prints text reports
      : Printer(out, out, OutputFormat::Text) {}
  Printer(Output& out, Output& err, OutputFormat format)
      : out_(&out), err_(&err), format_(format) {}

  bool json() const { return format_ == OutputFormat::Json; }
  Output& answer() const { return *out_; }
  Output& aside() const { return json() ? *err_ : *out_; }
  // `text`, one checked JSON value, compact on a line of its own (write_compact_json).
  void json_line(std::string_view text) const;

 private:
  Output* out_;
  Output* err_;
  OutputFormat format_;
};

// Writes `text`, checked JSON, to `out` without the white space outside its strings: every other
// byte (strings, numbers as the peer wrote them) stays as it is. The runs between white space
// go out as they stand in `text`, so a text without such white space is written in one piece,
// uncopied.
void write_compact_json(std::string_view text, Output& out);

}  // namespace vexa_cli
