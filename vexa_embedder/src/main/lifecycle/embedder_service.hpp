#pragma once
// The vexa_embedder service as the process manager is told about it: its definition with three
// actions, one per program.

#include <vexa_embedder/main/lifecycle/service_name.hpp>
#include <vexa_proc_sdk/builders/service_build_result.hpp>
#include "embedder_settings.hpp"

#include <string_view>

namespace vexa_cli {

// The service with its actions vexa_embedderd, vexa_embedder_server and vexa_embedder_ui,
// whose programs lie in `program_dir`.
vexa_proc_sdk::ServiceBuildResult embedder_service_definition(std::string_view program_dir,
                                                              const EmbedderSettings& settings);

}  // namespace vexa_cli
