// Buffered standard output: when bytes reach the descriptor, and what happens when they cannot.

#include <vexa_embedder/main/output.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace vexa_cli {
namespace {

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_end = fds[0];
    write_end = fds[1];
  }
  ~Pipe() {
    close_read();
    if (write_end >= 0) ::close(write_end);
  }
  void close_read() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  // What is in the pipe now, without waiting.
  std::string available() const {
    const int flags = ::fcntl(read_end, F_GETFL);
    ::fcntl(read_end, F_SETFL, flags | O_NONBLOCK);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(read_end, buffer, sizeof buffer)) > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    }
    ::fcntl(read_end, F_SETFL, flags);
    return out;
  }
};

TEST(Output, HoldsTextUntilFlushed) {
  Pipe pipe;
  Output out(pipe.write_end);
  out.write("first line\n");
  out.write("second line\n");
  EXPECT_EQ(pipe.available(), "");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(pipe.available(), "first line\nsecond line\n");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(pipe.available(), "");
}

TEST(Output, WritesWhatIsLeftWhenDestroyed) {
  Pipe pipe;
  {
    Output out(pipe.write_end);
    out.write("at exit\n");
  }
  EXPECT_EQ(pipe.available(), "at exit\n");
}

TEST(Output, PrintsALongReportCompletely) {
  char path[] = "/tmp/output_test_XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::unlink(path);
  const std::string line = "  namespace-name (123 docs, 4567 bytes)\n";
  {
    Output out(fd);
    for (int i = 0; i < 200000; ++i) out.write(line);
    // Buffered: the report reaches the file in a few large writes, not one per line.
    EXPECT_LT(::lseek(fd, 0, SEEK_END), static_cast<off_t>(line.size() * 200000));
    EXPECT_TRUE(out.flush());
  }
  EXPECT_EQ(::lseek(fd, 0, SEEK_END), static_cast<off_t>(line.size() * 200000));
  ::close(fd);
}

TEST(Output, DropsOutputQuietlyOnceTheReaderHasGone) {
  std::signal(SIGPIPE, SIG_IGN);
  Pipe pipe;
  pipe.close_read();
  Output out(pipe.write_end);
  out.write("lost\n");
  errno = 0;
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(errno, EPIPE);
  EXPECT_EQ(out.failure(), 0);  // not a failure to report
  // Enough to trigger automatic flushes: all of it is dropped without another attempt.
  for (int i = 0; i < 10000; ++i) out.write("more text that nobody reads\n");
  errno = 0;
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(errno, EPIPE);
  EXPECT_EQ(out.failure(), 0);
}

TEST(Output, RemembersOtherWriteFailures) {
  Output out(-1);
  out.write("text\n");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(out.failure(), EBADF);
  out.write("after\n");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(errno, EBADF);
}

// A long report gets a wider pipe (as wide as this machine lets a process ask for, up to 1 MiB),
// so that it hands over in few turns; a short one leaves the pipe as it was.
TEST(Output, WidensThePipeOfALongReport) {
  int allowed = 1024 * 1024;
  if (FILE* max = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    if (std::fscanf(max, "%d", &allowed) != 1) allowed = 1024 * 1024;
    std::fclose(max);
  }
  Pipe short_report;
  const int before = ::fcntl(short_report.write_end, F_GETPIPE_SZ);
  {
    Output out(short_report.write_end);
    out.write("Namespace 'a' created.\n");
  }
  EXPECT_EQ(::fcntl(short_report.write_end, F_GETPIPE_SZ), before);
  EXPECT_EQ(short_report.available(), "Namespace 'a' created.\n");

  Pipe long_report;
  const std::string text(64 * 1024, 'x');  // fits a pipe of the default size too
  {
    Output out(long_report.write_end);
    out.write(text);
  }
  EXPECT_GE(::fcntl(long_report.write_end, F_GETPIPE_SZ), std::min(allowed, 1024 * 1024));
  EXPECT_EQ(long_report.available(), text);
}

}  // namespace
}  // namespace vexa_cli
