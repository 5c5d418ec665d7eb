#include <boost/optional.hpp>
#include <boost/property_tree/ptree.hpp>
#include <string>

#include "impl.h"

// ptree::add() on the section's node appends a child with a copy of the key
// and the value, whether or not the key is present; the node's children are
// indexed by key as well as kept in order.
namespace {
using boost::property_tree::ptree;

// Stores a C text as the node's std::string value, without the stream
// translator that ptree would pick for a const char *.
struct TextTranslator {
  using internal_type = std::string;
  using external_type = const char *;
  boost::optional<std::string> put_value(const char *text) { return std::string(text); }
};

struct Store {
  ptree tree;
  ptree *section;
};
}  // namespace

static void *openPtree(const Texts &) {
  auto *store = new Store;
  store->section = &store->tree.add_child("section", ptree());
  return store;
}

static void fillPtree(void *store, const Texts &texts) {
  ptree &section = *static_cast<Store *>(store)->section;
  for (std::size_t i = 0; i < texts.count; ++i) {
    section.add(texts.names[i], texts.values[i], TextTranslator());
  }
}

static std::size_t countPtree(void *store) { return static_cast<Store *>(store)->section->size(); }

static void closePtree(void *store) { delete static_cast<Store *>(store); }

const Impl &ptreeImpl() {
  static const Impl impl{"ptree", openPtree, fillPtree, countPtree, closePtree, acceptsAll};
  return impl;
}
