#pragma once
// The parsed command line: program options plus at most one subcommand with its arguments.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vexa_cli {

struct Health {
  bool operator==(const Health&) const = default;
};
struct Stats {
  bool operator==(const Stats&) const = default;
};
struct Embed {
  std::string text;
  bool operator==(const Embed&) const = default;
};
struct Search {
  std::string query;
  std::int64_t top_k = 10;
  bool operator==(const Search&) const = default;
};
struct Add {
  std::string id;
  std::string text;
  bool operator==(const Add&) const = default;
};
struct Delete {
  std::string id;
  bool operator==(const Delete&) const = default;
};
struct Count {
  bool operator==(const Count&) const = default;
};
struct Clear {
  bool force = false;
  bool operator==(const Clear&) const = default;
};
struct Rerank {
  std::string query;
  std::string docs;  // raw command-line text; the command reads it as JSON
  std::int64_t top_k = 10;
  bool operator==(const Rerank&) const = default;
};
struct CorpusDownload {
  bool operator==(const CorpusDownload&) const = default;
};
struct CorpusStats {
  bool operator==(const CorpusStats&) const = default;
};
struct CorpusLoad {
  std::int64_t count = 10000;
  bool operator==(const CorpusLoad&) const = default;
};
struct Benchmark {
  std::int64_t top_k = 10;
  bool operator==(const Benchmark&) const = default;
};
struct NamespaceList {
  bool operator==(const NamespaceList&) const = default;
};
struct NamespaceCreate {
  std::string name;
  bool operator==(const NamespaceCreate&) const = default;
};
struct NamespaceDelete {
  std::string name;
  bool operator==(const NamespaceDelete&) const = default;
};

// One alternative per subcommand, in the order of the help screen.
using Commands = std::variant<Health, Stats, Embed, Search, Add, Delete, Count, Clear, Rerank,
                              CorpusDownload, CorpusStats, CorpusLoad, Benchmark, NamespaceList,
                              NamespaceCreate, NamespaceDelete>;

struct Cli {
  bool start = false;
  bool stop = false;
  std::string server;                     // always set: the option or its computed default
  std::optional<std::string> namespace_;  // absent when --namespace was not given
  std::optional<Commands> command;        // absent when no subcommand was given
  bool operator==(const Cli&) const = default;
};

// Help and usage errors end the invocation: `text` goes to standard output for status 0 and to
// standard error otherwise.
struct ParseExit {
  int status = 0;
  std::string text;
};

using ParseOutcome = std::variant<Cli, ParseExit>;

// `args` is the whole argument vector, program name first (it names the program in usage lines).
ParseOutcome parse_command_line(const std::vector<std::string>& args,
                                std::string_view default_server);

// {socket dir}/vexa_embedder/rpc.sock, the socket dir being VEXA_SOCKET_DIR when set and valid
// UTF-8, else {HOME or /root}/vexa/var/sockets. Null means unset.
std::string default_server_socket(const char* socket_dir, const char* home);

// default_server_socket() of this process's environment, computed on first use.
const std::string& default_server();

}  // namespace vexa_cli
