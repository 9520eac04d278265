// Times two commands in turn for the benchmark: A, B, A, B, ... Each run is one fork and exec
// of the command itself, waited for with wait4, so that its cpu time and peak RSS are those of
// the measured process and of nothing between (the runner is small and static: the few pages
// that the child holds of it before exec are all that is not the command's own). The command's
// standard output goes to a pipe that the runner reads and throws away, as `| less` or
// `> file` take a report; its standard input is /dev/null and its standard error is the
// runner's.
//
//   pair_runner [-p CPU] WARMUP PAIRS -- A-COMMAND... -- B-COMMAND...
//
// Runs WARMUP pairs that are not counted, then PAIRS pairs, and prints one line a counted run:
// "a|b WALL_NS CPU_NS PEAK_RSS_BYTES", wall time from fork to wait4, cpu time user plus system.
// With -p, the command runs pinned to processor CPU, as under `taskset -c CPU` (the runner and
// its reading of the pipe are not). A command that fails ends the runner with status 1.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

struct run {
  long long wall_ns, cpu_ns, rss_bytes;
};

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int run_once(char** command, int cpu, struct run* out) {
  int out_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return 0;
  long long start = now_ns();
  pid_t pid = fork();
  if (pid == 0) {
    if (cpu >= 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      CPU_SET(cpu, &set);
      if (sched_setaffinity(0, sizeof set, &set) != 0) _exit(126);
    }
    int in = open("/dev/null", O_RDONLY);
    if (in > 0) {
      dup2(in, 0);
      close(in);
    }
    dup2(out_pipe[1], 1);
    execv(command[0], command);
    _exit(127);
  }
  close(out_pipe[1]);
  if (pid < 0) return 0;
  static char sink[65536];
  for (;;) {
    ssize_t n = read(out_pipe[0], sink, sizeof sink);
    if (n == 0 || (n < 0 && errno != EINTR)) break;
  }
  close(out_pipe[0]);
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 0;
  out->wall_ns = now_ns() - start;
  out->cpu_ns = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000000LL +
                (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1000LL;
  out->rss_bytes = usage.ru_maxrss * 1024LL;  // Linux gives kibibytes
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "pair_runner: %s ended with status %d\n", command[0],
            WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
  }
  return 1;
}

static int usage(void) {
  fprintf(stderr, "usage: pair_runner [-p CPU] WARMUP PAIRS -- A-COMMAND... -- B-COMMAND...\n");
  return 2;
}

int main(int argc, char** argv) {
  int at = 1, cpu = -1;
  if (at + 1 < argc && strcmp(argv[at], "-p") == 0) {
    cpu = atoi(argv[at + 1]);
    at += 2;
  }
  if (at + 3 >= argc || strcmp(argv[at + 2], "--") != 0) return usage();
  int warmup = atoi(argv[at]), pairs = atoi(argv[at + 1]);
  char** a = argv + at + 3;
  char** b = a;
  while (*b != NULL && strcmp(*b, "--") != 0) ++b;
  if (*b == NULL || b == a || b[1] == NULL) return usage();
  *b++ = NULL;  // ends A's argument list
  for (int i = 0; i < warmup + pairs; ++i) {
    struct run ra, rb;
    if (!run_once(a, cpu, &ra) || !run_once(b, cpu, &rb)) return 1;
    if (i < warmup) continue;
    printf("a %lld %lld %lld\nb %lld %lld %lld\n", ra.wall_ns, ra.cpu_ns, ra.rss_bytes, rb.wall_ns,
           rb.cpu_ns, rb.rss_bytes);
  }
  return 0;
}
