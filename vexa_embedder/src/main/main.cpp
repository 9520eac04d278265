// Entry point: one invocation on a single-threaded event loop.

#include <openrpc/util/os_error.hpp>
#include <vexa_embedder/main/output.hpp>
#include "invocation.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/system_error.hpp>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Puts /dev/null on any of descriptors 0, 1 and 2 that the caller left closed. Otherwise the
// first descriptors this process opens (the event loop's, a socket) would take their numbers,
// and the results would be written into them or the answer to `clear` read from them.
void open_closed_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is taken, and the lower ones are open by now: this is `fd`.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
}

}  // namespace

// Only a failed allocation can leave main as an exception, and ending the process at once is the
// answer to that: reporting it would need memory too.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
  open_closed_standard_descriptors();
  // A reader that goes away shows up as EPIPE on write, which the output handles quietly.
  std::signal(SIGPIPE, SIG_IGN);

  std::optional<boost::asio::io_context> loop;
  int loop_error = 0;
  try {
    loop.emplace(1);
    // The loop makes its epoll, eventfd and timer descriptors on first use; a timer makes them
    // now, so that failing to get them is the loop's failure and not a command's.
    const boost::asio::steady_timer first_use(*loop);
  } catch (const boost::system::system_error& error) {
    loop_error = error.code().value();
  } catch (const std::system_error& error) {
    loop_error = error.code().value();
  }
  if (loop_error != 0) {
    const std::string text =
        "Failed building the Runtime: " + openrpc::os_error_text(loop_error) + "\n";
    [[maybe_unused]] const auto written = ::write(2, text.data(), text.size());
    std::abort();
  }

  vexa_cli::Output out(1);
  vexa_cli::Output err(2);
  std::exception_ptr failure;
  int status = 1;
  boost::asio::co_spawn(
      *loop, vexa_cli::run_invocation(std::vector<std::string>(argv, argv + argc), out, err),
      [&](std::exception_ptr e, int s) {
        failure = std::move(e);
        status = s;
      });
  loop->run();
  return vexa_cli::finish_invocation(failure, status, out, err);
}
