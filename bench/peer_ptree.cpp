#include <boost/optional.hpp>
#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <sstream>
#include <string>

#include "impl.h"
#include "io_impl.h"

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

// Reading, formatting and look-up: read_ini() from a std::istringstream made
// beforehand (rewound before each read), write_ini() to a
// std::ostringstream, get_optional<std::string>() with a path made beforehand,
// which gives a copy of the value.
namespace {
struct PtreeText {
  std::ostringstream out;
  std::string copy;
};
}  // namespace

static void *prepareStream(const Corpus &corpus) { return new std::istringstream(corpus.text); }

static void *parsePtreeStream(void *input, const Corpus &) {
  auto *in = static_cast<std::istringstream *>(input);
  in->clear();
  in->seekg(0);
  auto *tree = new ptree;
  try {
    boost::property_tree::read_ini(*in, *tree);
  } catch (const boost::property_tree::ptree_error &) {
    delete tree;
    return nullptr;
  }
  return tree;
}

static void deleteStream(void *input) { delete static_cast<std::istringstream *>(input); }

static ptree::path_type pathOf(const char *section, const char *key) {
  return ptree::path_type(std::string(section) + "." + key, '.');
}

static bool checkPtree(void *store, const Corpus &corpus) {
  const auto *tree = static_cast<ptree *>(store);
  std::size_t held = 0;
  for (const auto &section : *tree) {
    held += section.second.size();
  }
  const boost::optional<std::string> last =
      tree->get_optional<std::string>(pathOf(corpus.sectionNames.back(), corpus.names.back()));
  return held == corpus.properties && last && *last == corpus.values.back();
}

static void closeTree(void *store) { delete static_cast<ptree *>(store); }

static void *loadPtree(const Corpus &corpus) {
  std::istringstream in(corpus.text);
  return parsePtreeStream(&in, corpus);
}

static void *formatPtree(void *store, std::size_t *length) {
  auto *text = new PtreeText;
  try {
    boost::property_tree::write_ini(text->out, *static_cast<ptree *>(store));
  } catch (const boost::property_tree::ptree_error &) {
    delete text;
    return nullptr;
  }
  *length = static_cast<std::size_t>(text->out.tellp());
  return text;
}

static const char *ptreeTextBytes(void *text) {
  auto *t = static_cast<PtreeText *>(text);
  t->copy = t->out.str();
  return t->copy.c_str();
}

static void releasePtreeText(void *text) { delete static_cast<PtreeText *>(text); }

static void *queryPtree(void *, const char *section, const char *key) {
  return new ptree::path_type(pathOf(section, key));
}

static std::size_t findPtree(void *store, void *query) {
  const boost::optional<std::string> value = static_cast<ptree *>(store)->get_optional<std::string>(
      *static_cast<ptree::path_type *>(query));
  return value ? 1 + value->size() : 0;
}

static void releasePtreeQuery(void *query) { delete static_cast<ptree::path_type *>(query); }

const ParseImpl &ptreeParse() {
  static const ParseImpl impl{"ptree",      prepareStream, parsePtreeStream,
                              deleteStream, checkPtree,    closeTree};
  return impl;
}

const FormatImpl &ptreeFormat() {
  static const FormatImpl impl{"ptree",        loadPtree,        formatPtree,
                               ptreeTextBytes, releasePtreeText, closeTree};
  return impl;
}

const FindImpl &ptreeFind() {
  static const FindImpl impl{"ptree",   loadPtree,         queryPtree,
                             findPtree, releasePtreeQuery, closeTree};
  return impl;
}
