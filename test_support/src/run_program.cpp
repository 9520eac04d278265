#include <test_support/run_program.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

extern char** environ;

namespace test_support {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("run_program: " + what + ": " + std::strerror(errno));
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe2");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void close_read() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void close_write() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

std::vector<std::string> environment(const RunOptions& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    std::string name = text.substr(0, text.find('='));
    if (options.env.count(name) == 0) env.push_back(std::move(text));
  }
  for (const auto& [name, value] : options.env) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// SIGPIPE is blocked in this thread while the child's stdin is written, so that a child that
// exits without reading makes the write fail with EPIPE instead of killing the test.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SigpipeBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    timespec zero{0, 0};
    while (sigtimedwait(&set, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  const sigset_t& old_mask() const { return old_; }

 private:
  sigset_t old_;
};

}  // namespace

RunResult run_program(const std::string& path, const std::vector<std::string>& args,
                      const RunOptions& options) {
  SigpipeBlock sigpipe_block;
  Pipe in, out, err;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.input) {
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  // Sockets and files of the test process stay out of the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t default_signals;
  sigemptyset(&default_signals);
  sigaddset(&default_signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &default_signals);
  posix_spawnattr_setsigmask(&attr, &sigpipe_block.old_mask());
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> argv_strings{path};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<std::string> env_strings = environment(options);
  std::vector<char*> envp = pointers(env_strings);

  pid_t pid = -1;
  int spawn_error = ::posix_spawnp(&pid, path.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawn_error != 0) {
    errno = spawn_error;
    fail("posix_spawn " + path);
  }
  in.close_read();
  out.close_write();
  err.close_write();

  RunResult result;
  std::string_view input = options.input ? std::string_view(*options.input) : std::string_view();
  if (input.empty()) in.close_write();
  if (in.write >= 0) ::fcntl(in.write, F_SETFL, O_NONBLOCK);

  bool stdout_read_once = false;
  char buffer[64 * 1024];
  while (out.read >= 0 || err.read >= 0) {
    pollfd fds[3];
    nfds_t count = 0;
    int out_index = -1, err_index = -1, in_index = -1;
    if (out.read >= 0) {
      out_index = static_cast<int>(count);
      fds[count++] = {out.read, POLLIN, 0};
    }
    if (err.read >= 0) {
      err_index = static_cast<int>(count);
      fds[count++] = {err.read, POLLIN, 0};
    }
    if (in.write >= 0) {
      in_index = static_cast<int>(count);
      fds[count++] = {in.write, POLLOUT, 0};
    }
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    auto drain = [&](int index, Pipe& pipe, std::string& sink) {
      if (index < 0 || fds[index].revents == 0) return false;
      ssize_t n = ::read(pipe.read, buffer, sizeof buffer);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
      if (n <= 0) {
        pipe.close_read();
        return false;
      }
      sink.append(buffer, static_cast<std::size_t>(n));
      return true;
    };
    if (drain(out_index, out, result.out) && options.close_stdout_early && !stdout_read_once) {
      stdout_read_once = true;
      out.close_read();
    }
    drain(err_index, err, result.err);
    if (in_index >= 0 && fds[in_index].revents != 0) {
      ssize_t n = ::write(in.write, input.data(), input.size());
      if (n > 0) {
        input.remove_prefix(static_cast<std::size_t>(n));
        if (input.empty()) in.close_write();
      } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
        in.close_write();  // the child stopped reading
      }
    }
  }
  in.close_write();

  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  if (WIFEXITED(wait_status)) {
    result.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    result.status = 128 + WTERMSIG(wait_status);
  }
  return result;
}

}  // namespace test_support
