/*
 * Starts and stops the service through the process manager. The self_ functions open the
 * connection and hand the factory to the matching step function, which waits for the manager's
 * result and only then prints success. Starting builds the definition from the executable's
 * directory and the environment, while stopping needs just the service name. A step that throws
 * ends the coroutine before its success line.
 */
#include "lifecycle.hpp"

#include <openrpc/json/writer.hpp>
#include <vexa_embedder/main/lifecycle/service_name.hpp>
#include <vexa_proc_sdk/factory/factory_builder.hpp>
#include "embedder_service.hpp"
#include "executable_directory.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace vexa_cli {
namespace {

// The waits' progress lines go beside the answer, as every command's progress lines do: with
// JSON on standard error, so that someone watching a long start still sees it move.
vexa_proc_sdk::ProgressSink to(Printer out) {
  // The Printer is copied into the sink, so the sink does not depend on the caller's parameter.
  return [out](std::string_view line) { out.aside().write(line); };
}

// {"service":"vexa_embedder","{done}":true, ...}: `rest` holds the members after those.
void json_outcome(Printer out, std::string_view done, const std::string& rest) {
  std::string text = "{\"service\":";
  openrpc::json::write_string(text, kServiceName);
  // `done` and `rest` go in unescaped, so `rest` must be empty or ready JSON members with a
  // leading comma: "started" with `,"pid":42` ends as `"started":true,"pid":42}`.
  text.append(",\"").append(done).append("\":true").append(rest).append("}");
  out.json_line(text);
}

}  // namespace

boost::asio::awaitable<void> self_start(Printer out, openrpc::CallLimit limit) {
  // Connect first: without a process manager nothing else matters.
  vexa_proc_sdk::VexaProcFactory factory =
      co_await vexa_proc_sdk::vexa_proc_factory(std::move(limit));
  // Awaited here because the step holds a reference to `factory`, which lives in this coroutine's
  // frame and must outlast it.
  co_await start_embedder_service(factory, out);
}

boost::asio::awaitable<void> self_stop(Printer out, openrpc::CallLimit limit) {
  vexa_proc_sdk::VexaProcFactory factory =
      co_await vexa_proc_sdk::vexa_proc_factory(std::move(limit));
  co_await stop_embedder_service(factory, out);
}

boost::asio::awaitable<void> start_embedder_service(vexa_proc_sdk::VexaProcFactory& factory,
                                                    Printer out) {
  const std::string program_dir = executable_directory();
  const EmbedderSettings settings = embedder_settings(vexa_proc_sdk::process_environment());
  vexa_proc_sdk::ServiceBuildResult definition = embedder_service_definition(program_dir, settings);
  std::string name(kServiceName);
  vexa_proc_sdk::ProgressSink sink = to(out);
  const vexa_proc_sdk::ServiceStatusOutput running = co_await factory.restart_service(
      std::move(name), std::move(definition), kStartTimeoutSecs, std::move(sink));
  if (!out.json()) {
    out.answer().write(std::string(kServiceName) + " started successfully\n");
  } else {
    json_outcome(out, "started",
                 running.pid ? ",\"pid\":" + std::to_string(*running.pid) : std::string());
  }
}

boost::asio::awaitable<void> stop_embedder_service(vexa_proc_sdk::VexaProcFactory& factory,
                                                   Printer out) {
  std::string name(kServiceName);
  vexa_proc_sdk::ProgressSink sink = to(out);
  const vexa_proc_sdk::StopOutcome outcome =
      co_await factory.stop_service(std::move(name), kStopTimeoutSecs, std::move(sink));
  if (!out.json()) {
    out.answer().write(std::string(kServiceName) + " stopped successfully\n");
  } else {
    // A service that was already stopped counts as success; only the JSON form tells the two cases
    // apart.
    const bool already = outcome == vexa_proc_sdk::StopOutcome::AlreadyStopped;
    json_outcome(out, "stopped",
                 std::string(",\"already_stopped\":") + (already ? "true" : "false"));
  }
}

}  // namespace vexa_cli
