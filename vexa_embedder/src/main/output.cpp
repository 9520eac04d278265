#include <vexa_embedder/main/output.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstddef>

namespace vexa_cli {

namespace {
// Large enough that a long report costs a handful of system calls.
constexpr std::size_t kFlushThreshold = 64 * 1024;
// A pipe holds 64 KiB by default: a long report written into one waits for the reader to be
// scheduled at every 64 KiB. Room for this much lets it hand over in far fewer turns (the most
// an unprivileged process may ask for by default).
constexpr int kLongReportPipe = 1024 * 1024;

// Gives the pipe behind `fd`, if it is one, room for a long report. Only a request: a pipe that
// cannot grow keeps its size.
void widen_pipe(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  if (::fcntl(fd, F_GETPIPE_SZ) < kLongReportPipe) ::fcntl(fd, F_SETPIPE_SZ, kLongReportPipe);
}
}  // namespace

Output::~Output() {
  flush();
}

void Output::write(std::string_view text) {
  if (reader_gone_ || failure_ != 0) return;
  if (buffer_.empty() && text.size() >= kFlushThreshold) {
    // A long piece goes out as it is, without a copy into the buffer.
    write_through(text);
    return;
  }
  buffer_.append(text);
  if (buffer_.size() >= kFlushThreshold) flush();
}

bool Output::flush() {
  if (reader_gone_) {
    errno = EPIPE;
    return false;
  }
  if (failure_ != 0) {
    errno = failure_;
    return false;
  }
  const bool written = write_through(buffer_);
  buffer_.clear();
  return written;
}

bool Output::write_through(std::string_view text) {
  if (!widened_ && text.size() >= kFlushThreshold) {
    widened_ = true;
    widen_pipe(fd_);
  }
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n >= 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A descriptor shared in non-blocking mode: wait until it takes more.
      pollfd ready{fd_, POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    const int error = errno;
    if (error == EPIPE) {
      reader_gone_ = true;
    } else {
      failure_ = error;
    }
    errno = error;
    return false;
  }
  return true;
}

}  // namespace vexa_cli
