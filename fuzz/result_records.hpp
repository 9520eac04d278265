#pragma once
// Every result record that a service or process-manager answer is decoded into, so that a
// target can pick one by a byte of its input: 'A' picks the first, 'B' the second, and so on,
// modulo the count.

#include <openrpc/json/record.hpp>
#include <vexa_embedder_sdk/lib/records.hpp>
#include <vexa_proc_sdk/openrpc_client/records.hpp>

#include <cstddef>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vexa_fuzz {

using ResultRecords =
    std::tuple<vexa_embedder_sdk::EmbedOutput, vexa_embedder_sdk::SearchOutput,
               vexa_embedder_sdk::RerankOutput, vexa_embedder_sdk::IndexAddOutput,
               vexa_embedder_sdk::IndexDeleteOutput, vexa_embedder_sdk::IndexClearOutput,
               vexa_embedder_sdk::IndexCountOutput, vexa_embedder_sdk::NamespaceCreateOutput,
               vexa_embedder_sdk::NamespaceDeleteOutput, vexa_embedder_sdk::NamespaceListOutput,
               vexa_embedder_sdk::StatsOutput, vexa_embedder_sdk::HealthOutput,
               vexa_embedder_sdk::CorpusDownloadOutput, vexa_embedder_sdk::CorpusStatsOutput,
               vexa_embedder_sdk::CorpusLoadOutput, vexa_embedder_sdk::CorpusBenchmarkOutput,
               vexa_proc_sdk::ServiceSetOutput, vexa_proc_sdk::ActionSetOutput,
               vexa_proc_sdk::ServiceRestartOutput, vexa_proc_sdk::ServiceStopOutput,
               vexa_proc_sdk::ServiceStatusOutput>;

constexpr std::size_t kResultRecordCount = std::tuple_size_v<ResultRecords>;

// Calls f(std::type_identity<R>{}) for the record that `selector` picks.
template <class F>
void with_result_record(unsigned char selector, F&& f) {
  const std::size_t index = static_cast<unsigned char>(selector - 'A') % kResultRecordCount;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((I == index ? (f(std::type_identity<std::tuple_element_t<I, ResultRecords>>{}), 0) : 0), ...);
  }
  (std::make_index_sequence<kResultRecordCount>{});
}

// A record that can be written back as JSON.
template <class R>
concept WritableRecord = requires(std::string& out, const R& r) {
  openrpc::json::Codec<R>::write(out, r);
};

}  // namespace vexa_fuzz
