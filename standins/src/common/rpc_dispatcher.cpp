/*
 * Turns one JSON-RPC request body into one response body. The envelope is checked step by step,
 * the method is looked up in a map filled beforehand, and its result or fault is wrapped as JSON
 * text. Methods return finished JSON, which goes into the response unparsed.
 */
#include "rpc_dispatcher.hpp"

#include <openrpc/json/writer.hpp>

#include <boost/json/object.hpp>

#include <exception>
#include <optional>
#include <utility>

namespace standins {
namespace {

// `result` is spliced in as it stands and must already be valid JSON: "[1]" with id 7 gives
// {"jsonrpc":"2.0","result":[1],"id":7}. Error messages, by contrast, are plain text and get
// escaped.
std::string result_response(const std::string& result, const boost::json::value& id) {
  std::string out = R"({"jsonrpc":"2.0","result":)";
  out += result;
  out += R"(,"id":)";
  openrpc::json::write_value(out, id);
  out += '}';
  return out;
}

std::string error_response(std::int64_t code, std::string_view message,
                           const boost::json::value& id) {
  std::string out = R"({"jsonrpc":"2.0","error":{"code":)";
  openrpc::json::write_i64(out, code);
  out += R"(,"message":)";
  openrpc::json::write_string(out, message);
  out += R"(},"id":)";
  openrpc::json::write_value(out, id);
  out += '}';
  return out;
}

}  // namespace

void RpcDispatcher::add(std::string name, Method method) {
  // Adding a name a second time replaces the earlier method.
  methods_[std::move(name)] = std::move(method);
}

void RpcDispatcher::add_sync(std::string name, SyncMethod method) {
  // The lambda is a coroutine that reaches `method` through its closure, which lives in the map,
  // so an entry must not be replaced while its call is running.
  add(std::move(name),
      [method = std::move(method)](boost::json::value params)
          -> boost::asio::awaitable<std::string> { co_return method(params); });
}

boost::asio::awaitable<std::string> RpcDispatcher::handle(std::string body) const {
  const boost::json::value null_id;
  boost::json::value request;
  try {
    request = openrpc::json::parse(body);
  } catch (const openrpc::json::JsonError& e) {
    co_return error_response(RpcFault::kParseError, std::string("Parse error: ") + e.what(),
                             null_id);
  }
  if (!request.is_object()) {
    co_return error_response(RpcFault::kInvalidRequest, "Invalid Request: not an object", null_id);
  }
  const boost::json::object& envelope = request.get_object();
  // Read before the remaining checks so that their errors can carry it: {"id":7} fails on
  // "jsonrpc", and the reply still names id 7. Faults found earlier answer with a null id.
  boost::json::value id;
  if (const auto* found = envelope.if_contains("id")) {
    if (!found->is_null() && !found->is_string() && !found->is_number()) {
      co_return error_response(RpcFault::kInvalidRequest, "Invalid Request: bad id", null_id);
    }
    id = *found;
  }
  const auto* version = envelope.if_contains("jsonrpc");
  if (!version || !version->is_string() || version->get_string() != "2.0") {
    co_return error_response(RpcFault::kInvalidRequest, "Invalid Request: jsonrpc must be \"2.0\"",
                             id);
  }
  const auto* method_name = envelope.if_contains("method");
  if (!method_name || !method_name->is_string()) {
    co_return error_response(RpcFault::kInvalidRequest, "Invalid Request: method must be a string",
                             id);
  }
  // Absent or null params become an empty object, so a method is always handed an object;
  // positional params in an array are refused.
  boost::json::value params = boost::json::object();
  if (const auto* found = envelope.if_contains("params"); found && !found->is_null()) {
    if (!found->is_object()) {
      co_return error_response(RpcFault::kInvalidParams, "Invalid params: params must be an object",
                               id);
    }
    params = *found;
  }
  const auto method = methods_.find(std::string_view(method_name->get_string()));
  if (method == methods_.end()) {
    co_return error_response(RpcFault::kMethodNotFound, "Method not found", id);
  }

  // The fault is taken out of the handler first: co_await is not allowed inside one.
  std::optional<std::pair<std::int64_t, std::string>> fault;
  std::string result;
  // RpcFault derives from std::exception, so its handler must come first; in the other order each
  // refusal would lose its own code and go out as an internal error.
  try {
    result = co_await method->second(std::move(params));
  } catch (const RpcFault& e) {
    fault.emplace(e.code(), e.what());
  } catch (const std::exception& e) {
    fault.emplace(RpcFault::kInternalError, std::string("Internal error: ") + e.what());
  }
  if (fault) co_return error_response(fault->first, fault->second, id);
  co_return result_response(result, id);
}

}  // namespace standins
