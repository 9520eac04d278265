/*
 * Starts programs by fork and exec, translates signal names, and probes whether a socket accepts
 * connections. spawn_process prepares the arguments, environment and descriptors before forking,
 * since the child may not allocate memory; exec_child then only rearranges what it inherited. A
 * close-on-exec pipe links the two: end of file tells the parent that the exec went through, and
 * an errno value tells it why not.
 */
#include "child_process.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace standins {
namespace {

struct SignalName {
  std::string_view name;
  int number;
};

// Names are stored without "SIG", which signal_number strips before the lookup.
constexpr SignalName kSignals[] = {{"HUP", SIGHUP},   {"INT", SIGINT},   {"QUIT", SIGQUIT},
                                   {"KILL", SIGKILL}, {"USR1", SIGUSR1}, {"USR2", SIGUSR2},
                                   {"TERM", SIGTERM}};

// Never returns: runs in the forked child, where only async-signal-safe calls are allowed.
[[noreturn]] void exec_child(char* const* argv, char* const* envp, const char* dir, int log_fd,
                             int null_fd, int error_fd, pid_t parent) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the parent died between fork and prctl, its death signal will not come any more, so the
  // child gives up instead of running unsupervised.
  if (::getppid() != parent) ::_exit(127);
  // The blocked-signal mask survives exec; without this reset the program could start with SIGTERM
  // blocked.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Ignored signals stay ignored across exec, so the defaults are restored explicitly.
  for (const int s : {SIGTERM, SIGINT, SIGCHLD, SIGPIPE, SIGHUP}) ::signal(s, SIG_DFL);
  ::dup2(null_fd, 0);
  ::dup2(log_fd, 1);
  ::dup2(log_fd, 2);
  // Nothing of this process (listening sockets, event descriptors) leaks into the program.
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    // Fallback for when close_range fails, for example on a kernel without it. The error pipe is
    // spared because it must still carry errno, and it is close-on-exec already.
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != error_fd) ::close(fd);
    }
  }
  int err = 0;
  // A failed chdir takes the same way back as a failed exec, so the program never runs in the
  // wrong directory.
  if (dir && ::chdir(dir) != 0) {
    err = errno;
  } else {
    ::execve(argv[0], argv, envp);
    err = errno;
  }
  [[maybe_unused]] auto written = ::write(error_fd, &err, sizeof err);
  ::_exit(127);
}

}  // namespace

// Returns once the exec has succeeded or failed, not merely after the fork, so a returned pid
// means that the program image was loaded.
pid_t spawn_process(const SpawnRequest& request) {
  if (request.argv.empty()) throw std::runtime_error("nothing to run");
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry(*e);
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    // emplace keeps the first of duplicate names, whereas the loop over request.env below assigns
    // and so overrides: an inherited MODE=a with a requested MODE=b gives MODE=b.
    env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
  }
  for (const auto& [key, value] : request.env) env[key] = value;
  std::vector<std::string> env_lines;
  env_lines.reserve(env.size());
  for (const auto& [key, value] : env) {
    std::string line = key;
    line += '=';
    line += value;
    env_lines.push_back(std::move(line));
  }
  // Holds pointers into env_lines, which must not change from here until the fork. The closing
  // null marks the end of the array for execve.
  std::vector<char*> envp;
  envp.reserve(env_lines.size() + 1);
  for (auto& line : env_lines) envp.push_back(line.data());
  envp.push_back(nullptr);
  // A copy, because execve wants pointers to non-const characters and the request is const.
  std::vector<std::string> args = request.argv;
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const int log_fd =
      ::open(request.log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log_fd < 0) {
    throw std::runtime_error("cannot open log " + request.log_path + ": " + std::strerror(errno));
  }
  const int null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int error_pipe[2];
  // If /dev/null could not be opened, the pipe is never created, so the cleanup has only log_fd
  // and perhaps null_fd to close.
  if (null_fd < 0 || ::pipe2(error_pipe, O_CLOEXEC) != 0) {
    // Saved first, because close may overwrite errno.
    const int err = errno;
    ::close(log_fd);
    if (null_fd >= 0) ::close(null_fd);
    throw std::runtime_error(std::string("cannot prepare the child: ") + std::strerror(err));
  }
  // Taken before the fork so that the child can compare it with getppid().
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    exec_child(argv.data(), envp.data(), request.dir ? request.dir->c_str() : nullptr, log_fd,
               null_fd, error_pipe[1], parent);
  }
  // Kept before the closes can change it. The parent must also drop its own write end of the pipe,
  // or the read below would never see end of file.
  const int fork_errno = errno;
  ::close(error_pipe[1]);
  ::close(log_fd);
  ::close(null_fd);
  if (pid < 0) {
    ::close(error_pipe[0]);
    throw std::runtime_error(std::string("fork failed: ") + std::strerror(fork_errno));
  }
  // The pipe closes on a successful exec; otherwise the child wrote its errno first.
  int child_errno = 0;
  ssize_t got;
  // A signal may interrupt the wait, which says nothing about the child, so the read is repeated.
  do {
    got = ::read(error_pipe[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  ::close(error_pipe[0]);
  // A full int means that chdir or execve failed; a read of 0 bytes means that the exec closed the
  // pipe.
  if (got == static_cast<ssize_t>(sizeof child_errno)) {
    // The child has exited; the reaper collects it.
    throw std::runtime_error("cannot run " + request.argv[0] + ": " + std::strerror(child_errno));
  }
  return pid;
}

std::optional<int> signal_number(std::string_view name) {
  if (name.substr(0, 3) == "SIG") name.remove_prefix(3);
  for (const auto& s : kSignals) {
    if (s.name == name) return s.number;
  }
  // At most two digits, so stoi cannot overflow. "15" and "SIG15" both give 15, while "0" and
  // "100" give nothing.
  if (!name.empty() && name.size() <= 2 &&
      name.find_first_not_of("0123456789") == std::string_view::npos) {
    const int n = std::stoi(std::string(name));
    if (n > 0 && n < NSIG) return n;
  }
  return std::nullopt;
}

bool unix_socket_accepts(const std::string& path) {
  sockaddr_un address{};
  // A path must leave room in sun_path for its terminating null, which the memcpy below copies
  // along.
  if (path.empty() || path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // Only the connection itself counts; it is closed without a byte being sent.
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

bool loopback_port_accepts(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address go into the structure in network byte order.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace standins
