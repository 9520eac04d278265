#pragma once
// The parsed command line: program options plus at most one subcommand with its arguments.
//
// Each subcommand's struct names its grammar entry and lists the fields that the entry fills,
// as the records list their JSON fields:
//
//   struct Search {
//     std::string query;
//     std::int64_t top_k = 10;
//     static constexpr std::string_view command_name = "search";
//     static constexpr auto fields() { return std::tuple{&Search::query, &Search::top_k}; }
//   };
//
// fields() holds one field per positional argument of the entry, in their order, then one per
// option of its own, in the order of the grammar. A field's type gives the kind of its argument
// (std::string for text, std::int64_t for an integer, bool for a flag) and its initial value is
// the grammar's default. The parser checks all of this against the grammar when it compiles.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

namespace vexa_cli {

struct Health {
  static constexpr std::string_view command_name = "health";
  static constexpr auto fields() { return std::tuple{}; }
  bool operator==(const Health&) const = default;
};
struct Stats {
  static constexpr std::string_view command_name = "stats";
  static constexpr auto fields() { return std::tuple{}; }
  bool operator==(const Stats&) const = default;
};
struct Embed {
  std::string text;
  static constexpr std::string_view command_name = "embed";
  static constexpr auto fields() { return std::tuple{&Embed::text}; }
  bool operator==(const Embed&) const = default;
};
struct Search {
  std::string query;
  std::int64_t top_k = 10;
  static constexpr std::string_view command_name = "search";
  static constexpr auto fields() { return std::tuple{&Search::query, &Search::top_k}; }
  bool operator==(const Search&) const = default;
};
struct Add {
  std::string id;
  std::string text;
  static constexpr std::string_view command_name = "add";
  static constexpr auto fields() { return std::tuple{&Add::id, &Add::text}; }
  bool operator==(const Add&) const = default;
};
struct Delete {
  std::string id;
  static constexpr std::string_view command_name = "delete";
  static constexpr auto fields() { return std::tuple{&Delete::id}; }
  bool operator==(const Delete&) const = default;
};
struct Count {
  static constexpr std::string_view command_name = "count";
  static constexpr auto fields() { return std::tuple{}; }
  bool operator==(const Count&) const = default;
};
struct Clear {
  bool force = false;
  static constexpr std::string_view command_name = "clear";
  static constexpr auto fields() { return std::tuple{&Clear::force}; }
  bool operator==(const Clear&) const = default;
};
struct Rerank {
  std::string query;
  std::string docs;  // raw command-line text; the command reads it as JSON
  std::int64_t top_k = 10;
  static constexpr std::string_view command_name = "rerank";
  static constexpr auto fields() {
    return std::tuple{&Rerank::query, &Rerank::docs, &Rerank::top_k};
  }
  bool operator==(const Rerank&) const = default;
};
struct CorpusDownload {
  static constexpr std::string_view command_name = "corpus-download";
  static constexpr auto fields() { return std::tuple{}; }
  bool operator==(const CorpusDownload&) const = default;
};
struct CorpusStats {
  static constexpr std::string_view command_name = "corpus-stats";
  static constexpr auto fields() { return std::tuple{}; }
  bool operator==(const CorpusStats&) const = default;
};
struct CorpusLoad {
  std::int64_t count = 10000;
  static constexpr std::string_view command_name = "corpus-load";
  static constexpr auto fields() { return std::tuple{&CorpusLoad::count}; }
  bool operator==(const CorpusLoad&) const = default;
};
struct Benchmark {
  std::int64_t top_k = 10;
  static constexpr std::string_view command_name = "benchmark";
  static constexpr auto fields() { return std::tuple{&Benchmark::top_k}; }
  bool operator==(const Benchmark&) const = default;
};
struct NamespaceList {
  static constexpr std::string_view command_name = "ns-list";
  static constexpr auto fields() { return std::tuple{}; }
  bool operator==(const NamespaceList&) const = default;
};
struct NamespaceCreate {
  std::string name;
  static constexpr std::string_view command_name = "ns-create";
  static constexpr auto fields() { return std::tuple{&NamespaceCreate::name}; }
  bool operator==(const NamespaceCreate&) const = default;
};
struct NamespaceDelete {
  std::string name;
  static constexpr std::string_view command_name = "ns-delete";
  static constexpr auto fields() { return std::tuple{&NamespaceDelete::name}; }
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
  // The fields that the program's options fill: those of kProgramOnlyOptions, then those of
  // kGlobalOptions, in the order of their tables.
  static constexpr auto fields() {
    return std::tuple{&Cli::start, &Cli::stop, &Cli::server, &Cli::namespace_};
  }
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
