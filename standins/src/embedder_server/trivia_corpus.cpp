/*
 * Keeps the trivia corpus as a store file on disk plus parsed entries in memory. A download reads
 * the bundled file, replaces the store file and swaps in the new entries, while entries() loads an
 * existing store file lazily. The read_ flag joins the two paths: once either has succeeded, the
 * entries in memory are served without touching the disk.
 */
#include "trivia_corpus.hpp"

#include "../common/stopwatch.hpp"

#include <sys/stat.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace standins {
namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Written beside the target and renamed over it, so a reader never sees half a file.
void write_file(const std::string& path, const std::string& text) {
  // Same directory as the target, because rename cannot cross file systems.
  const std::string temporary = path + ".tmp";
  {
    // The inner scope closes the stream before the rename below.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + temporary + ": " + std::strerror(errno));
    out << text;
    out.flush();
    if (!out) throw std::runtime_error("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot rename " + temporary + ": " + std::strerror(errno));
  }
}

}  // namespace

std::vector<CorpusEntry> parse_corpus(const std::string& text) {
  std::vector<CorpusEntry> entries;
  std::istringstream lines(text);
  std::string line;
  for (std::size_t number = 1; std::getline(lines, line); ++number) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      entries.push_back(openrpc::json::from_json<CorpusEntry>(line));
    } catch (const openrpc::json::JsonError& e) {
      throw std::runtime_error("corpus line " + std::to_string(number) + ": " + e.message());
    }
  }
  return entries;
}

TriviaCorpus::DownloadReport TriviaCorpus::download() {
  Stopwatch watch;
  const std::string text = read_file(source_path_);
  write_file(db_path_, text);
  const std::int64_t copy_us = watch.lap_us();
  // Parsed into a local first: if a line is faulty, the exception leaves entries_ and read_ as
  // they were.
  std::vector<CorpusEntry> entries = parse_corpus(text);
  const std::int64_t parse_us = watch.lap_us();
  entries_ = std::move(entries);
  read_ = true;
  return {copy_us, parse_us};
}

const std::vector<CorpusEntry>& TriviaCorpus::entries() {
  if (!read_) {
    struct stat info {};
    if (::stat(db_path_.c_str(), &info) == 0) entries_ = parse_corpus(read_file(db_path_));
    // Set even when there is no store file, so the absence is remembered and only download()
    // brings entries in later. A parse error throws before this line, and the next call tries
    // again.
    read_ = true;
  }
  return entries_;
}

std::int64_t TriviaCorpus::size_bytes() const {
  struct stat info {};
  // Asks the file system on each call, so the size does not depend on whether the entries have
  // been loaded.
  if (::stat(db_path_.c_str(), &info) != 0) return 0;
  return static_cast<std::int64_t>(info.st_size);
}

}  // namespace standins
