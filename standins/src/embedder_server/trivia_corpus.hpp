#pragma once
// The evaluation corpus: trivia questions, each with the passage that answers it. The
// "download" copies the bundled file (one JSON object per line) into the service's store file;
// nothing is fetched over the network.

#include <openrpc/json/record.hpp>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace standins {

struct CorpusEntry {
  std::string id;
  std::string question;
  std::string answer;
  std::string passage;

  static constexpr std::string_view record_name = "CorpusEntry";
  static constexpr auto fields() {
    return std::tuple{openrpc::json::field("id", &CorpusEntry::id),
                      openrpc::json::field("question", &CorpusEntry::question),
                      openrpc::json::field("answer", &CorpusEntry::answer),
                      openrpc::json::field("passage", &CorpusEntry::passage)};
  }
};

// One entry per non-empty line. Throws std::runtime_error naming the line of a fault.
std::vector<CorpusEntry> parse_corpus(const std::string& text);

class TriviaCorpus {
 public:
  struct DownloadReport {
    std::int64_t copy_us;
    std::int64_t parse_us;
  };

  TriviaCorpus(std::string source_path, std::string db_path)
      : source_path_(std::move(source_path)), db_path_(std::move(db_path)) {}

  // Copies the bundled file into the store file and reads it. Throws std::runtime_error.
  DownloadReport download();

  // The stored entries; a store file left by an earlier run is read on first use.
  // Empty when nothing was downloaded.
  const std::vector<CorpusEntry>& entries();
  // The size of the store file, 0 when there is none.
  std::int64_t size_bytes() const;
  const std::string& db_path() const { return db_path_; }

 private:
  std::string source_path_;
  std::string db_path_;
  std::vector<CorpusEntry> entries_;
  bool read_ = false;
};

}  // namespace standins
