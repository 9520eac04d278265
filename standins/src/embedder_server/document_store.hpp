#pragma once
// Namespaces of embedded documents, held in memory. The "default" namespace always exists.

#include "hashed_embedder.hpp"

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standins {

struct Document {
  std::string id;
  std::string text;
  boost::json::value metadata;  // null when the document has none
  Vector vector;

  // What the document occupies: its texts and its vector.
  std::size_t bytes() const;
};

struct Hit {
  const Document* document;
  double score;
};

// Only documents whose metadata holds every key with the same string value pass.
using Filters = std::map<std::string, std::string>;

class Namespace {
 public:
  explicit Namespace(std::int64_t quality_level) : quality_level_(quality_level) {}

  // Adds or replaces by id; true when the id was new.
  bool put(Document document);
  bool remove(const std::string& id);
  std::size_t clear();

  std::size_t size() const { return documents_.size(); }
  std::size_t storage_bytes() const;
  std::int64_t quality_level() const { return quality_level_; }
  const std::map<std::string, Document>& documents() const { return documents_; }

  // The best `limit` documents by cosine similarity, best first; ties by id.
  std::vector<Hit> search(const Vector& query, std::size_t limit,
                          const Filters* filters = nullptr) const;

 private:
  std::int64_t quality_level_;
  std::map<std::string, Document> documents_;
};

class DocumentStore {
 public:
  static constexpr std::string_view kDefaultNamespace = "default";
  static constexpr std::int64_t kQualityLevel = 1;

  DocumentStore();

  // Nullptr when missing.
  Namespace* find(std::string_view name);
  const Namespace* find(std::string_view name) const;
  // The namespace, created when missing.
  Namespace& obtain(const std::string& name);
  // False when it already existed.
  bool create(const std::string& name);
  // The number of documents it held, or nothing when it did not exist.
  std::optional<std::size_t> remove(const std::string& name);

  const std::map<std::string, Namespace, std::less<>>& namespaces() const { return namespaces_; }
  std::size_t total_documents() const;

 private:
  std::map<std::string, Namespace, std::less<>> namespaces_;
};

// Names are 1 to 64 letters, digits, '-', '_' or '.'.
bool valid_namespace_name(std::string_view name);

}  // namespace standins
