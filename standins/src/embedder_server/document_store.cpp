/*
 * Keeps namespaces in one ordered map and the documents of each in another, keyed by id. Search is
 * a full scan that scores every document passing the filters and then orders only the part it
 * returns. A Hit points into the document map, so it must be used before that document is
 * replaced, removed or cleared.
 */
#include "document_store.hpp"

#include <boost/json/object.hpp>

#include <algorithm>

namespace standins {
namespace {

// Empty filters pass everything, even a document without metadata. Values must be JSON strings: a
// stored number 5 does not match the filter "5".
bool passes(const Document& document, const Filters& filters) {
  if (filters.empty()) return true;
  const auto* metadata = document.metadata.if_object();
  if (!metadata) return false;
  for (const auto& [key, wanted] : filters) {
    const auto* value = metadata->if_contains(key);
    if (!value || !value->is_string() || value->get_string() != wanted) return false;
  }
  return true;
}

}  // namespace

std::size_t Document::bytes() const {
  return id.size() + text.size() + vector.size() * sizeof(double);
}

bool Namespace::put(Document document) {
  // The map key is a copy of the document's own id, which keeps the two equal; search relies on
  // that for its tie-break.
  const auto [it, inserted] = documents_.insert_or_assign(document.id, std::move(document));
  (void)it;
  return inserted;
}

bool Namespace::remove(const std::string& id) {
  return documents_.erase(id) > 0;
}

std::size_t Namespace::clear() {
  const std::size_t removed = documents_.size();
  documents_.clear();
  return removed;
}

std::size_t Namespace::storage_bytes() const {
  std::size_t total = 0;
  for (const auto& [id, document] : documents_) total += document.bytes();
  return total;
}

std::vector<Hit> Namespace::search(const Vector& query, std::size_t limit,
                                   const Filters* filters) const {
  std::vector<Hit> hits;
  hits.reserve(documents_.size());
  for (const auto& [id, document] : documents_) {
    if (filters && !passes(document, *filters)) continue;
    hits.push_back({&document, dot(query, document.vector)});
  }
  // Ids are unique within a namespace, so equal scores still give the same order on every call.
  const auto better = [](const Hit& a, const Hit& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.document->id < b.document->id;
  };
  // Clipped because partial_sort needs a middle inside the range: limit 10 with 4 hits keeps 4,
  // and limit 0 keeps none.
  const std::size_t keep = std::min(limit, hits.size());
  std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(keep), hits.end(),
                    better);
  hits.resize(keep);
  return hits;
}

DocumentStore::DocumentStore() {
  create(std::string(kDefaultNamespace));
}

Namespace* DocumentStore::find(std::string_view name) {
  const auto it = namespaces_.find(name);
  return it == namespaces_.end() ? nullptr : &it->second;
}

const Namespace* DocumentStore::find(std::string_view name) const {
  const auto it = namespaces_.find(name);
  return it == namespaces_.end() ? nullptr : &it->second;
}

Namespace& DocumentStore::obtain(const std::string& name) {
  // try_emplace leaves an existing namespace and its documents untouched. The reference stays
  // valid while others are added, until this one is erased.
  return namespaces_.try_emplace(name, kQualityLevel).first->second;
}

bool DocumentStore::create(const std::string& name) {
  return namespaces_.try_emplace(name, kQualityLevel).second;
}

// Removes "default" too if asked; keeping that one is up to the caller, as namespace_delete does.
std::optional<std::size_t> DocumentStore::remove(const std::string& name) {
  const auto it = namespaces_.find(name);
  if (it == namespaces_.end()) return std::nullopt;
  const std::size_t removed = it->second.size();
  namespaces_.erase(it);
  return removed;
}

std::size_t DocumentStore::total_documents() const {
  std::size_t total = 0;
  for (const auto& [name, ns] : namespaces_) total += ns.size();
  return total;
}

bool valid_namespace_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

}  // namespace standins
