#!/usr/bin/env python3
"""Runs a command N times and prints the median user+system cpu time (ms) and the largest peak
RSS (MB) of its runs: measure.py N COMMAND..."""
import os
import resource
import statistics
import subprocess
import sys

runs = int(sys.argv[1])
cpu, rss = [], []
for _ in range(runs):
    pid = os.fork()
    if pid == 0:
        fd = os.open(os.devnull, os.O_WRONLY)
        os.dup2(fd, 1)
        os.execvp(sys.argv[2], sys.argv[2:])
    _, status, usage = os.wait4(pid, 0)
    cpu.append((usage.ru_utime + usage.ru_stime) * 1000)
    rss.append(usage.ru_maxrss / 1024)
print(f"{statistics.median(cpu):.1f} {max(rss):.1f}")
