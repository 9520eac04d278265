#pragma once
// Buffered standard output. Reports are written into the buffer and reach the file descriptor
// when it fills, on flush(), and at exit; a pipe that a long report goes to is given room for
// more of it. When the reader has gone away (EPIPE) further output
// is dropped silently, so `vexa_embedder ns-list | head -1` ends quietly.

#include <string>
#include <string_view>

namespace vexa_cli {

class Output {
 public:
  explicit Output(int fd = 1) : fd_(fd) {}
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void write(std::string_view text);
  // Writes out the buffer. Returns false when the write failed (errno tells why); a closed
  // reader counts as a failure here too, after which output is dropped.
  bool flush();
  // The errno of the first failed write other than a closed reader, 0 when there was none.
  // Output is dropped after such a failure too; the entry point reports it.
  int failure() const { return failure_; }
  int descriptor() const { return fd_; }

 private:
  // Writes `text` to the descriptor, recording a failure as flush() describes.
  bool write_through(std::string_view text);

  int fd_;
  std::string buffer_;
  bool reader_gone_ = false;
  int failure_ = 0;
  bool widened_ = false;  // a pipe behind the descriptor was given room for a long report
};

}  // namespace vexa_cli
