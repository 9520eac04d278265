#pragma once
// The command-line grammar as data: one table drives the parser, the help screens, the usage
// lines and the suggestions, so they cannot drift apart.

#include <array>
#include <span>
#include <string_view>

namespace vexa_cli::grammar {

enum class ValueKind { Flag, Text, Integer };

struct OptionSpec {
  char short_name;              // '\0' when there is none
  std::string_view long_name;   // without the leading "--"
  std::string_view value_name;  // empty for flags
  ValueKind kind;
  std::string_view help;
  std::string_view default_value;  // shown as [default: ...]; empty when there is none
  bool computed_default = false;   // the default is the server socket of the environment
};

struct PositionalSpec {
  std::string_view value_name;
  std::string_view help;
};

struct CommandSpec {
  std::string_view name;  // empty for the program itself
  std::string_view help;
  std::span<const PositionalSpec> positionals;
  std::span<const OptionSpec> options;  // its own options, before the global ones
};

inline constexpr std::string_view kProgramName = "vexa_embedder";
inline constexpr std::string_view kAbout =
    "Vexa Embedder CLI - Interact with the embedder server and manage its lifecycle";

inline constexpr OptionSpec kStart{
    '\0', "start", "", ValueKind::Flag, "Register all components with vexa_proc and start them",
    ""};
inline constexpr OptionSpec kStop{
    '\0', "stop", "", ValueKind::Flag, "Stop all components via vexa_proc", ""};
inline constexpr OptionSpec kServer{
    's', "server", "SERVER", ValueKind::Text, "Server Unix socket path", "", true};
inline constexpr OptionSpec kNamespace{
    'n', "namespace", "NAMESPACE", ValueKind::Text, "Namespace to use (default: \"default\")", ""};
inline constexpr OptionSpec kHelp{'h', "help", "", ValueKind::Flag, "Print help", ""};

// Accepted before and after the subcommand name.
inline constexpr std::array<OptionSpec, 2> kGlobalOptions{kServer, kNamespace};
// Accepted only before the subcommand name.
inline constexpr std::array<OptionSpec, 2> kProgramOnlyOptions{kStart, kStop};

namespace detail {
inline constexpr std::array<PositionalSpec, 1> kText{{{"TEXT", "Text to embed"}}};
inline constexpr std::array<PositionalSpec, 1> kQuery{{{"QUERY", "Search query"}}};
inline constexpr std::array<PositionalSpec, 2> kIdText{
    {{"ID", "Document ID"}, {"TEXT", "Document text"}}};
inline constexpr std::array<PositionalSpec, 1> kId{{{"ID", "Document ID"}}};
inline constexpr std::array<PositionalSpec, 2> kQueryDocs{
    {{"QUERY", "Query text"},
     {"DOCS", "Documents as JSON array: [{\"id\": \"...\", \"text\": \"...\"}]"}}};
inline constexpr std::array<PositionalSpec, 1> kName{{{"NAME", "Namespace name"}}};

inline constexpr std::array<OptionSpec, 1> kTopK{
    {{'k', "top-k", "TOP_K", ValueKind::Integer, "Number of results", "10"}}};
inline constexpr std::array<OptionSpec, 1> kForce{
    {{'f', "force", "", ValueKind::Flag, "Skip confirmation", ""}}};
inline constexpr std::array<OptionSpec, 1> kCount{
    {{'c', "count", "COUNT", ValueKind::Integer, "Number of documents to load", "10000"}}};
inline constexpr std::array<OptionSpec, 1> kBenchTopK{
    {{'k', "top-k", "TOP_K", ValueKind::Integer, "Number of results per query", "10"}}};
}  // namespace detail

// In the order of the Commands alternatives; command_fields.hpp checks it when it compiles.
inline constexpr std::array<CommandSpec, 16> kSubcommands{{
    {"health", "Check server health", {}, {}},
    {"stats", "Get server statistics", {}, {}},
    {"embed", "Embed text (standalone, not tied to namespace)", detail::kText, {}},
    {"search", "Search for documents", detail::kQuery, detail::kTopK},
    {"add", "Add a document", detail::kIdText, {}},
    {"delete", "Delete a document", detail::kId, {}},
    {"count", "Get document count", {}, {}},
    {"clear", "Clear all documents", {}, detail::kForce},
    {"rerank", "Rerank documents (uses reranker model)", detail::kQueryDocs, detail::kTopK},
    {"corpus-download", "Download TriviaQA corpus", {}, {}},
    {"corpus-stats", "Get corpus statistics", {}, {}},
    {"corpus-load", "Load corpus into index (uses namespace's quality level)", {}, detail::kCount},
    {"benchmark", "Run benchmark (uses namespace's quality level)", {}, detail::kBenchTopK},
    {"ns-list", "List all namespaces", {}, {}},
    {"ns-create", "Create a namespace", detail::kName, {}},
    {"ns-delete", "Delete a namespace", detail::kName, {}},
}};

inline constexpr std::string_view kHelpCommandName = "help";
inline constexpr std::string_view kHelpCommandHelp =
    "Print this message or the help of the given subcommand(s)";
// The words `help` takes, as its usage line and help screen show them.
inline constexpr std::string_view kHelpCommandArguments = "[COMMAND]...";
inline constexpr std::string_view kHelpCommandArgumentsHelp = "Print help for the subcommand(s)";

}  // namespace vexa_cli::grammar
