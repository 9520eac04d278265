#include "../src/cli/commands/confirmation.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <system_error>
#include <thread>

namespace commands = vexa_cli::commands;

namespace {

TEST(ConfirmationTest, OnlyALoneYConfirms) {
  struct {
    std::string answer;
    bool confirms;
  } cases[] = {
      {"y\n", true},
      {"Y\n", true},
      {"y", true},
      {" y\t\n", true},
      {"\r\ny\r\n", true},
      {"\v\fY \n", true},
      // U+00A0, U+3000, U+2028, U+0085 and U+205F are white space as well.
      {"\xC2\xA0y\xE3\x80\x80\n", true},
      {"\xE2\x80\xA8Y\xC2\x85\xE2\x81\x9F", true},
      {"", false},
      {"\n", false},
      {"   \n", false},
      {"yes\n", false},
      {"n\n", false},
      {"N\n", false},
      {"y y\n", false},
      {"yy\n", false},
      {"y.\n", false},
      // Not white space: U+200B (zero width space), U+FEFF, a lone continuation byte.
      {"\xE2\x80\x8By\n", false},
      {"\xEF\xBB\xBFy\n", false},
      {"y\x85\n", false},
      {"\xC2y", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(commands::confirms(c.answer), c.confirms);
  }
}

TEST(ConfirmationTest, TrimKeepsInnerWhiteSpace) {
  EXPECT_EQ(commands::trim_white_space(" \t a \xC2\xA0 b \xE2\x80\x83\n"), "a \xC2\xA0 b");
  EXPECT_EQ(commands::trim_white_space("\xE2\x80\x80\xE2\x80\x8A"), "");
  EXPECT_EQ(commands::trim_white_space("\xE2\x80\x8B"), "\xE2\x80\x8B");
}

// A pipe holding `input`, closed for writing, so that reads see its end.
int pipe_with(const std::string& input) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(fds[1]);
  return fds[0];
}

TEST(ConfirmationTest, ReadsOneLineAndLeavesTheRest) {
  int fd = pipe_with("y\nsecond line\n");
  EXPECT_EQ(commands::read_answer_line(fd), "y\n");
  EXPECT_EQ(commands::read_answer_line(fd), "second line\n");
  EXPECT_EQ(commands::read_answer_line(fd), "");
  ::close(fd);
}

TEST(ConfirmationTest, EndOfInputEndsTheLine) {
  int fd = pipe_with(" Y");
  EXPECT_EQ(commands::read_answer_line(fd), " Y");
  ::close(fd);
}

TEST(ConfirmationTest, AnEmptyInputReadsAsEmpty) {
  int fd = pipe_with("");
  EXPECT_EQ(commands::read_answer_line(fd), "");
  ::close(fd);
}

// Only the end of input is an empty answer: a descriptor that cannot be read is a failure,
// not a declined confirmation.
TEST(ConfirmationTest, AReadFailureIsAnOsError) {
  int write_only[2];
  ASSERT_EQ(::pipe(write_only), 0);
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  // Opened last, so that its number is not taken again before the reads.
  int closed[2];
  ASSERT_EQ(::pipe(closed), 0);
  ::close(closed[0]);
  ::close(closed[1]);
  struct Case {
    const char* what;
    int fd;
    int error;
  };
  const Case cases[] = {
      {"a directory", directory, EISDIR},
      {"the write end of a pipe", write_only[1], EBADF},
      {"a closed descriptor", closed[0], EBADF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      commands::read_answer_line(c.fd);
      ADD_FAILURE() << "the read succeeded";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code(), std::error_code(c.error, std::generic_category()));
    }
  }
  ::close(directory);
  ::close(write_only[0]);
  ::close(write_only[1]);
}

// A non-blocking input is waited on: the answer written later is read, not EAGAIN.
TEST(ConfirmationTest, ANonBlockingInputWaitsForTheAnswer) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK), 0);
  std::thread writer([fd = fds[1]] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(::write(fd, "y", 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(::write(fd, "\nrest", 5), 5);
    ::close(fd);
  });
  EXPECT_EQ(commands::read_answer_line(fds[0]), "y\n");
  EXPECT_EQ(commands::read_answer_line(fds[0]), "rest");
  writer.join();
  ::close(fds[0]);
}

}  // namespace
