#include "adapters/data_save/mongo/bulk_write.h"

namespace data_save::mongo {
namespace {

// Calls `f(item)` on each element of the array `key`, if there is one.
template <class F>
void ForEachItem(const bson_t* doc, const char* key, F&& f) {
  bson_iter_t it, arr;
  if (!bson_iter_init_find(&it, doc, key) || !BSON_ITER_HOLDS_ARRAY(&it) ||
      !bson_iter_recurse(&it, &arr)) {
    return;
  }
  while (bson_iter_next(&arr)) f(&arr);
}

BulkWriteError WriteErrorOf(const bson_iter_t* item) {
  BulkWriteError out;
  if (!BSON_ITER_HOLDS_DOCUMENT(item)) return out;
  int code = 0;
  std::string message;
  bson_iter_t field;
  bson_iter_recurse(item, &field);
  while (bson_iter_next(&field)) {
    std::string key = bson_iter_key(&field);
    if (key == "index") out.index = bson_iter_as_int64(&field);
    if (key == "code") code = static_cast<int>(bson_iter_as_int64(&field));
    if (key == "errmsg" && BSON_ITER_HOLDS_UTF8(&field)) message = bson_iter_utf8(&field, nullptr);
  }
  out.err = lib_util::Error(message, lib_util::Error::kServer, code);
  return out;
}

}  // namespace

BulkWrite::BulkWrite(const Collection& c, bool ordered) : server_(c.server()) {
  BsonDoc opts;
  opts.Bool("ordered", ordered);
  bulk_ = mongoc_collection_create_bulk_operation_with_opts(c.get(), opts.view());
}

BulkWrite::~BulkWrite() {
  if (bulk_) mongoc_bulk_operation_destroy(bulk_);
}

BulkWrite::BulkWrite(BulkWrite&& o) noexcept
    : bulk_(std::exchange(o.bulk_, nullptr)),
      server_(std::move(o.server_)),
      size_(std::exchange(o.size_, 0)),
      nothing_sent_(o.nothing_sent_) {}

BulkWrite& BulkWrite::operator=(BulkWrite&& o) noexcept {
  if (this != &o) {
    if (bulk_) mongoc_bulk_operation_destroy(bulk_);
    bulk_ = std::exchange(o.bulk_, nullptr);
    server_ = std::move(o.server_);
    size_ = std::exchange(o.size_, 0);
    nothing_sent_ = o.nothing_sent_;
  }
  return *this;
}

lib_util::Error BulkWrite::ReplaceOne(const BsonDoc& filter,
                                      const BsonDoc& replacement,
                                      bool upsert) {
  if (filter.error()) return filter.error();
  if (replacement.error()) return replacement.error();
  BsonDoc opts;
  if (upsert) opts.Bool("upsert", true);
  bson_error_t err;
  if (!mongoc_bulk_operation_replace_one_with_opts(
          bulk_, filter.view(), replacement.view(), opts.view(), &err)) {
    return ToError(err);
  }
  ++size_;
  return {};
}

lib_util::Error BulkWrite::InsertOne(const BsonDoc& doc, bool validate) {
  if (doc.error()) return doc.error();
  return InsertOne(doc.view(), validate);
}

lib_util::Error BulkWrite::InsertOne(DocView doc, bool validate) {
  BsonDoc opts;
  if (!validate) opts.Bool("validate", false);
  bson_error_t err;
  if (!mongoc_bulk_operation_insert_with_opts(bulk_, doc, opts.view(), &err)) {
    return ToError(err);
  }
  ++size_;
  return {};
}

std::pair<BulkReply, lib_util::Error> BulkWrite::Execute() {
  nothing_sent_ = false;
  if (size_ == 0) return {BulkReply{}, {}};
  BsonDoc reply;
  bson_error_t err;
  bool ok = mongoc_bulk_operation_execute(bulk_, reply.get(), &err) != 0;
  BulkReply parsed = Parse(reply);
  if (ok) return {std::move(parsed), {}};
  nothing_sent_ = mongo::NothingSent(err);
  return {std::move(parsed), mongo::ToError(err, server_)};
}

BulkReply BulkWrite::Parse(const BsonDoc& reply) {
  const bson_t* doc = reply.view();
  BulkReply r;
  r.inserted = IntOf(doc, "nInserted");
  r.matched = IntOf(doc, "nMatched");
  r.modified = IntOf(doc, "nModified");
  r.upserted = IntOf(doc, "nUpserted");
  r.deleted = IntOf(doc, "nRemoved");
  ForEachItem(doc, "writeErrors", [&](const bson_iter_t* item) {
    r.write_errors.push_back(WriteErrorOf(item));
  });
  ForEachItem(doc, "upserted", [&](const bson_iter_t* item) {
    if (!BSON_ITER_HOLDS_DOCUMENT(item)) return;
    int64_t index = -1;
    std::string id;
    bson_iter_t field;
    bson_iter_recurse(item, &field);
    while (bson_iter_next(&field)) {
      std::string key = bson_iter_key(&field);
      if (key == "index") index = bson_iter_as_int64(&field);
      if (key == "_id") id = ValueJson(&field);
    }
    r.upserted_ids[index] = id;
  });
  ForEachItem(doc, "writeConcernErrors", [&](const bson_iter_t*) { ++r.write_concern_errors; });
  return r;
}

}  // namespace data_save::mongo
