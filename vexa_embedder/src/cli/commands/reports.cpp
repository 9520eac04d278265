#include <vexa_embedder/cli/commands/reports.hpp>

#include <openrpc/json/writer.hpp>
#include "number_format.hpp"
#include "views.hpp"

#include <algorithm>
#include <optional>

namespace vexa_cli::reports {

namespace {

using number_format::append_fixed;
using number_format::append_integer;

// Shown when a result carries no namespace.
constexpr std::string_view kDefaultNamespace = "default";

// Appends `label` padded with spaces to `width` characters, so that the values line up.
void label(std::string& out, std::string_view text, std::size_t width) {
  // A label of `width` or more characters is written whole with no space after it, so a report's
  // width must exceed its longest label. "Models loaded:" has 14 characters, so at width 19 it
  // gets 5 spaces.
  out += text;
  if (text.size() < width) out.append(width - text.size(), ' ');
}

// The unit follows the number directly and so brings its own leading space, as " ms" does.
void integer_line(std::string& out, std::string_view name, std::size_t width, std::int64_t v,
                  std::string_view unit = "") {
  label(out, name, width);
  append_integer(out, v);
  out += unit;
  out += '\n';
}

void text_line(std::string& out, std::string_view name, std::size_t width, std::string_view v) {
  label(out, name, width);
  out += v;
  out += '\n';
}

// `decimals` must stay within the 20 that append_fixed allows. A size of 1.5 with 2 decimals and "
// MB" ends the line with "1.50 MB".
void fixed_line(std::string& out, std::string_view name, std::size_t width, double v, int decimals,
                std::string_view unit = "") {
  label(out, name, width);
  append_fixed(out, v, decimals);
  out += unit;
  out += '\n';
}

// The view points into `ns` or at the constant, so the result must outlive it. Only an absent
// namespace is replaced; an empty one is shown empty.
std::string_view namespace_or_default(const std::optional<std::string>& ns) {
  return ns ? std::string_view(*ns) : kDefaultNamespace;
}

}  // namespace

// ---- health and statistics -------------------------------------------------------------------

std::string render_health(const sdk::HealthOutput& result) {
  constexpr std::size_t w = 19;
  std::string out;
  text_line(out, "Status:", w, result.status ? std::string_view(*result.status) : "unknown");
  // An absent flag reads as false, here and for the reranker.
  text_line(out, "Models loaded:", w, result.models_loaded.value_or(false) ? "true" : "false");
  text_line(out, "Reranker:", w,
            result.reranker_available.value_or(false) ? "available" : "not available");
  integer_line(out, "Documents:", w, result.doc_count.value_or(0));
  return out;
}

std::string render_stats(const sdk::StatsOutput& result) {
  constexpr std::size_t w = 19;
  std::string out;
  // Written without padding, so this value follows its label after one space and does not line up
  // with those below.
  out += "Namespace: ";
  out += namespace_or_default(result.namespace_);
  out += '\n';
  // This heading appears whenever the object is present, even if neither count is found in it.
  if (result.documents) {
    out += "Documents:\n";
    if (auto v = views::integer(*result.documents, "in_memory")) {
      // The indent counts towards the width: "  In memory:" takes 12 of the 19 characters, leaving
      // 7 spaces.
      integer_line(out, "  In memory:", w, *v);
    }
    if (auto v = views::integer(*result.documents, "in_storage")) {
      integer_line(out, "  In storage:", w, *v);
    }
  }
  // The blank lines between sections do not depend on the sections: with no memory, storage or
  // config figures, the report ends in three blank lines.
  out += '\n';
  // The object is dereferenced only when present, and the heading is written only once the number
  // is found, so no empty Memory section appears. Storage and Config work the same way.
  if (auto v = result.memory ? views::number(*result.memory, "vectors_mb") : std::nullopt) {
    out += "Memory:\n";
    fixed_line(out, "  Vectors:", w, *v, 2, " MB");
  }
  out += '\n';
  if (auto v = result.storage ? views::number(*result.storage, "db_mb") : std::nullopt) {
    out += "Storage:\n";
    fixed_line(out, "  DB file:", w, *v, 2, " MB");
  }
  out += '\n';
  if (auto v = result.config ? views::integer(*result.config, "embed_dim") : std::nullopt) {
    out += "Config:\n";
    integer_line(out, "  Embed dim:", w, *v);
  }
  return out;
}

// ---- documents -------------------------------------------------------------------------------

std::string render_add(const sdk::IndexAddOutput& result) {
  std::string out = "Document added to namespace '";
  out += namespace_or_default(result.namespace_);
  out += "'. Total documents: ";
  // A missing total is shown as 0.
  append_integer(out, result.total.value_or(0));
  out += '\n';
  return out;
}

// The id is the one the caller asked to delete; the result supplies only the outcome and the
// namespace. An absent `deleted` reads as not found.
std::string render_delete(std::string_view id, const sdk::IndexDeleteOutput& result) {
  std::string out = "Document '";
  out += id;
  out +=
      result.deleted.value_or(false) ? "' deleted from namespace '" : "' not found in namespace '";
  out += namespace_or_default(result.namespace_);
  out += "'.\n";
  return out;
}

std::string render_count(const sdk::IndexCountOutput& result) {
  std::string out = "Document count in '";
  out += namespace_or_default(result.namespace_);
  out += "': ";
  append_integer(out, result.count.value_or(0));
  out += '\n';
  return out;
}

std::string render_clear(const sdk::IndexClearOutput& result) {
  std::string out = "Index cleared for namespace '";
  out += namespace_or_default(result.namespace_);
  out += "'.\n";
  return out;
}

// ---- search and rerank -----------------------------------------------------------------------

namespace {

// A long list reaches the sink in pieces of at least this many bytes, each of whole lines, so
// that it never sits whole in memory.
constexpr std::size_t kPieceBytes = 64 * 1024;

// `heading`, then a line for each element.
void write_ranked(std::string heading, const sdk::LazyValues& elements, const Sink& sink) {
  // `text` is used as a raw buffer: its size is the room available, and `used` counts the bytes
  // written so far, starting with the heading.
  std::string text = std::move(heading);
  std::size_t used = text.size();
  // Taking at least the capacity means the resize never cuts off a long heading. Because a piece
  // is sent once it reaches kPieceBytes, the extra 64 bytes let a line with an id of up to 64
  // bytes always fit without growing the buffer.
  text.resize(std::max(text.capacity(), kPieceBytes + 64 + number_format::kRankedLineExtra));
  number_format::RankText rank(1);
  views::RankedHits hits(elements.text());
  views::RankedHit hit;
  while (hits.next(hit)) {
    // write_ranked_line checks no bounds, so the most the line can take is reserved before it is
    // called.
    const std::size_t room = hit.id.size() + number_format::kRankedLineExtra;
    if (text.size() - used < room) text.resize(used + room);
    // The new length is the returned end minus the start of the buffer. data() is read after the
    // resize, which may have moved the buffer.
    used = static_cast<std::size_t>(
        number_format::write_ranked_line(text.data() + used, rank, hit.id, hit.score) -
        text.data());
    // The rank is not reset when a piece is sent, so the numbering runs on through the whole list.
    rank.next();
    // Checked only after a complete line, which keeps lines whole across pieces. Setting `used` to
    // 0 overwrites the same buffer, so the sink must be done with the view when it returns.
    if (used >= kPieceBytes) {
      sink(std::string_view(text.data(), used));
      used = 0;
    }
  }
  // Sends the rest. For an empty list this is the heading alone; if the last line has just
  // completed a piece, it is an empty view.
  sink(std::string_view(text.data(), used));
}

}  // namespace

void write_search(std::string_view query, const sdk::SearchOutput& result, const Sink& sink) {
  // Absent and empty hits are treated alike: one fixed line, with no heading.
  if (!result.hits || result.hits->empty()) {
    sink("No results found.\n");
    return;
  }
  std::string out = "Results for: \"";
  out += query;
  out += "\" (namespace: ";
  out += namespace_or_default(result.namespace_);
  out += ")\n\n";
  write_ranked(std::move(out), *result.hits, sink);
}

// Unlike a search, an empty list still prints its heading. The result itself serves as the list of
// elements.
void write_rerank(std::string_view query, const sdk::RerankOutput& result, const Sink& sink) {
  std::string out = "Reranked results for: \"";
  out += query;
  out += "\"\n\n";
  write_ranked(std::move(out), result, sink);
}

// ---- embedding and namespaces ----------------------------------------------------------------

std::string render_embed(const sdk::EmbedOutput& result) {
  constexpr std::size_t w = 13;
  std::string out;
  text_line(out, "Precision:", w, result.precision ? std::string_view(*result.precision) : "?");
  integer_line(out, "Dimensions:", w, result.dimensions.value_or(0));
  // Without an embedding the report ends after the two lines above.
  if (!result.embeddings || result.embeddings->empty()) return out;
  // `values` is empty when the first embedding has no such member; the report then stops before
  // the heading of the values.
  std::optional<std::string_view> values = result.embeddings->front().member("values");
  auto shown = values ? openrpc::json::checked::first_elements(*values, 10) : std::nullopt;
  if (!shown) return out;
  out += "First 10 values:\n";
  for (std::size_t i = 0; i < shown->size(); ++i) {
    out += "  [";
    // Padding the index to two characters keeps the brackets aligned: " 0", and "10" would still
    // fit.
    number_format::append_padded(out, static_cast<std::int64_t>(i), 2);
    out += "] ";
    // Written as the value's tree is: numbers in their shortest form (1E2 gives 100.0).
    openrpc::json::write_value(out, openrpc::json::parse((*shown)[i]));
    out += '\n';
  }
  return out;
}

// Each entry is the JSON text of one namespace, searched by key for every field shown. An entry
// named "docs" with 3 documents and 120 bytes gives "  docs (3 docs, 120 bytes)".
std::string render_namespace_list(const sdk::NamespaceListOutput& result) {
  if (!result.namespaces || result.namespaces->empty()) return "No namespaces found.\n";
  std::string out = "Namespaces:\n";
  for (const std::string_view entry : *result.namespaces) {
    out += "  ";
    out += views::text(entry, "name").value_or("?");
    out += " (";
    append_integer(out, views::integer(entry, "doc_count").value_or(0));
    out += " docs, ";
    append_integer(out, views::integer(entry, "storage_bytes").value_or(0));
    out += " bytes)\n";
  }
  return out;
}

std::string render_namespace_create(std::string_view name,
                                    const sdk::NamespaceCreateOutput& result) {
  std::string out = "Namespace '";
  // The name the service reports takes precedence over the one that was asked for.
  out += result.name ? std::string_view(*result.name) : name;
  // An absent `created` reads as false and so reports that the namespace already exists.
  out += result.created.value_or(false) ? "' created.\n" : "' already exists.\n";
  return out;
}

std::string render_namespace_delete(std::string_view name,
                                    const sdk::NamespaceDeleteOutput& result) {
  std::string out = "Namespace '";
  out += result.name ? std::string_view(*result.name) : name;
  // The number of removed documents is shown only for a deletion that took place; an absent flag
  // counts as not found.
  if (result.deleted.value_or(false)) {
    out += "' deleted (";
    append_integer(out, result.docs_removed.value_or(0));
    out += " docs removed).\n";
  } else {
    out += "' not found.\n";
  }
  return out;
}

// ---- corpus ----------------------------------------------------------------------------------

std::string render_corpus_download(const sdk::CorpusDownloadOutput& result) {
  constexpr std::size_t w = 13;
  std::string out;
  text_line(out, "Status:", w, result.status ? std::string_view(*result.status) : "?");
  integer_line(out, "Count:", w, result.count.value_or(0));
  text_line(out, "DB path:", w, result.db_path ? std::string_view(*result.db_path) : "?");
  // Each timing line depends on its own key, so one may appear without the other.
  if (result.timing) {
    if (auto v = views::integer(*result.timing, "download_ms")) {
      integer_line(out, "Download:", w, *v, " ms");
    }
    if (auto v = views::integer(*result.timing, "parse_ms")) {
      integer_line(out, "Parse:", w, *v, " ms");
    }
  }
  return out;
}

std::string render_corpus_stats(const sdk::CorpusStatsOutput& result) {
  constexpr std::size_t w = 13;
  std::string out;
  integer_line(out, "Count:", w, result.count.value_or(0));
  text_line(out, "DB path:", w, result.db_path ? std::string_view(*result.db_path) : "?");
  // A missing size is shown as "0.00 MB".
  fixed_line(out, "Size:", w, result.size_mb.value_or(0.0), 2, " MB");
  return out;
}

std::string corpus_load_progress(std::int64_t count) {
  std::string out = "Loading corpus (";
  append_integer(out, count);
  out += " documents)...\n";
  return out;
}

std::string render_corpus_load(const sdk::CorpusLoadOutput& result) {
  constexpr std::size_t w = 17;
  // Starts with a blank line, which sets the report apart from the progress line printed before
  // the call.
  std::string out = "\n";
  text_line(out, "Namespace:", w, namespace_or_default(result.namespace_));
  integer_line(out, "Loaded:", w, result.loaded.value_or(0));
  // Written by hand because a 'Q' stands between the padding and the number; a missing level gives
  // "Q0".
  label(out, "Quality:", w);
  out += 'Q';
  append_integer(out, result.quality_level.value_or(0));
  out += '\n';
  if (result.timing) {
    if (auto v = views::integer(*result.timing, "embed_ms")) {
      integer_line(out, "Embed time:", w, *v, " ms");
    }
    if (auto v = views::integer(*result.timing, "index_ms")) {
      integer_line(out, "Index time:", w, *v, " ms");
    }
    if (auto v = views::integer(*result.timing, "store_ms")) {
      integer_line(out, "Store time:", w, *v, " ms");
    }
  }
  // The two figures are independent of each other and of the timings; a missing one drops only its
  // own line.
  if (result.performance) {
    if (auto v = views::integer(*result.performance, "docs_per_second")) {
      integer_line(out, "Docs/second:", w, *v);
    }
    if (auto v = views::number(*result.performance, "ms_per_doc")) {
      fixed_line(out, "Ms/doc:", w, *v, 2);
    }
  }
  return out;
}

// ---- benchmark -------------------------------------------------------------------------------

std::string benchmark_progress(std::int64_t top_k) {
  std::string out = "Running benchmark (top_k=";
  append_integer(out, top_k);
  out += ")...\n";
  return out;
}

namespace {

// "  {query} -> {id} ({score:.3}) ({total_us} us)\n", with "?", "none" and 0 as fallbacks.
void append_query_line(std::string& out, std::string_view entry) {
  // An entry with query "cats", top result "d1" scored 0.5 and a total of 42 gives "  cats -> d1
  // (0.500) (42 us)".
  out += "  ";
  out += views::text(entry, "query").value_or("?");
  out += " -> ";
  std::optional<std::string_view> top = views::member(entry, "top_result");
  // `top` holds the nested object's text, so the id and the score are looked up inside it only
  // when it exists.
  std::optional<std::string> id = top ? views::text(*top, "id") : std::nullopt;
  std::optional<double> score = top ? views::number(*top, "score") : std::nullopt;
  // Both are needed: a top result with an id but no score is shown as "none".
  if (id && score) {
    out += *id;
    out += " (";
    append_fixed(out, *score, 3);
    out += ')';
  } else {
    out += "none";
  }
  out += " (";
  append_integer(out, views::integer(entry, "total_us").value_or(0));
  out += " us)\n";
}

}  // namespace

std::string render_benchmark(const sdk::CorpusBenchmarkOutput& result) {
  constexpr std::size_t w = 17;
  std::string out = "\n";
  text_line(out, "Namespace:", w, namespace_or_default(result.namespace_));
  integer_line(out, "Queries:", w, result.queries.value_or(0));
  label(out, "Quality:", w);
  out += 'Q';
  append_integer(out, result.quality_level.value_or(0));
  out += "\n\nAverage times:\n";
  // The averages are shown with one decimal, and a missing one as "0.0 us", so all three lines are
  // always present.
  fixed_line(out, "  Embed:", w, result.avg_embed_us.value_or(0.0), 1, " us");
  fixed_line(out, "  Search:", w, result.avg_search_us.value_or(0.0), 1, " us");
  fixed_line(out, "  Total:", w, result.avg_total_us.value_or(0.0), 1, " us");
  out += '\n';
  // Absent results end the report before the heading, while a present but empty list leaves the
  // heading with nothing below it.
  if (!result.results) return out;
  out += "Per-query results:\n";
  for (const std::string_view entry : *result.results) {
    // Entries that are not JSON objects have no fields to look up and are skipped. front() needs a
    // non-empty text, which the text of a JSON value always is.
    if (entry.front() != '{') continue;
    append_query_line(out, entry);
  }
  return out;
}

}  // namespace vexa_cli::reports
