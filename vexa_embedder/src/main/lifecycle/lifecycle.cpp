#include "lifecycle.hpp"

#include <vexa_proc_sdk/factory/factory_builder.hpp>
#include "embedder_service.hpp"
#include "executable_directory.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace vexa_cli {
namespace {

vexa_proc_sdk::ProgressSink to(Output& out) {
  return [&out](std::string_view line) { out.write(line); };
}

}  // namespace

boost::asio::awaitable<void> self_start(Output& out, openrpc::CallLimit limit) {
  // Connect first: without a process manager nothing else matters.
  vexa_proc_sdk::VexaProcFactory factory =
      co_await vexa_proc_sdk::vexa_proc_factory(std::move(limit));
  co_await start_embedder_service(factory, out);
}

boost::asio::awaitable<void> self_stop(Output& out, openrpc::CallLimit limit) {
  vexa_proc_sdk::VexaProcFactory factory =
      co_await vexa_proc_sdk::vexa_proc_factory(std::move(limit));
  co_await stop_embedder_service(factory, out);
}

boost::asio::awaitable<void> start_embedder_service(vexa_proc_sdk::VexaProcFactory& factory,
                                                    Output& out) {
  const std::string program_dir = executable_directory();
  const EmbedderSettings settings = embedder_settings(vexa_proc_sdk::process_environment());
  vexa_proc_sdk::ServiceBuildResult definition = embedder_service_definition(program_dir, settings);
  std::string name(kServiceName);
  vexa_proc_sdk::ProgressSink sink = to(out);
  co_await factory.restart_service(std::move(name), std::move(definition), kStartTimeoutSecs,
                                   std::move(sink));
  out.write(std::string(kServiceName) + " started successfully\n");
}

boost::asio::awaitable<void> stop_embedder_service(vexa_proc_sdk::VexaProcFactory& factory,
                                                   Output& out) {
  std::string name(kServiceName);
  vexa_proc_sdk::ProgressSink sink = to(out);
  co_await factory.stop_service(std::move(name), kStopTimeoutSecs, std::move(sink));
  out.write(std::string(kServiceName) + " stopped successfully\n");
}

}  // namespace vexa_cli
