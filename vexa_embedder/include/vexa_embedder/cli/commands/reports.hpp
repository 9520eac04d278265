#pragma once
// The text reports of the service and corpus commands, one function per report. Each takes the
// decoded result (plus what the command line supplied) and returns the exact text to print (the
// long ones can also hand it over in pieces); every missing field shows its fixed fallback.

#include <vexa_embedder_sdk/lib/records.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vexa_cli::reports {

namespace sdk = vexa_embedder_sdk;

std::string render_health(const sdk::HealthOutput& result);
std::string render_stats(const sdk::StatsOutput& result);

std::string render_add(const sdk::IndexAddOutput& result);
// `id` is the identifier typed on the command line.
std::string render_delete(std::string_view id, const sdk::IndexDeleteOutput& result);
std::string render_count(const sdk::IndexCountOutput& result);
std::string render_clear(const sdk::IndexClearOutput& result);
inline constexpr std::string_view kClearPrompt =
    "Are you sure you want to clear all documents? [y/N] ";
inline constexpr std::string_view kCancelled = "Cancelled.\n";

// Receives a long report piece by piece, in order.
using Sink = std::function<void(std::string_view)>;

void write_search(std::string_view query, const sdk::SearchOutput& result, const Sink& sink);
void write_rerank(std::string_view query, const sdk::RerankOutput& result, const Sink& sink);

std::string render_embed(const sdk::EmbedOutput& result);
std::string render_namespace_list(const sdk::NamespaceListOutput& result);
// `name` is the name typed on the command line, shown when the result has none.
std::string render_namespace_create(std::string_view name,
                                    const sdk::NamespaceCreateOutput& result);
std::string render_namespace_delete(std::string_view name,
                                    const sdk::NamespaceDeleteOutput& result);

inline constexpr std::string_view kCorpusDownloadProgress = "Downloading TriviaQA corpus...\n";
std::string render_corpus_download(const sdk::CorpusDownloadOutput& result);
std::string render_corpus_stats(const sdk::CorpusStatsOutput& result);
std::string corpus_load_progress(std::int64_t count);
// Everything after the progress line, starting with its empty line.
std::string render_corpus_load(const sdk::CorpusLoadOutput& result);

std::string benchmark_progress(std::int64_t top_k);
// Everything after the progress line, starting with its empty line.
std::string render_benchmark(const sdk::CorpusBenchmarkOutput& result);

}  // namespace vexa_cli::reports
