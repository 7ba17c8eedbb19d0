/*
 * Collects inserts or replaces in one driver bulk and turns the server's single reply into a
 * BulkReply. An add is checked before it reaches the driver, and only an operation the driver took
 * raises size_ and fixes kind_. Execute hands the raw reply and size_ to Parse, which reads the
 * counts, walks the error and upsert arrays and rejects a reply whose indexes do not fit the bulk.
 * Execute then pairs the parsed reply with the request's error and notes whether anything was
 * sent.
 */
#include "adapters/data_save/mongo/bulk_write.h"

#include <optional>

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

// An item that is no document gives index -1 and an empty error; for a write error, Parse then
// takes the -1 as naming no operation.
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

// The bytes the document of an insert takes as sent: the driver puts an
// ObjectId "_id" (17 bytes: type, "_id\0", 12 bytes) in front of a document
// that has none.
size_t InsertedBytes(DocView doc) {
  bson_iter_t it;
  return doc->len + (bson_iter_init_find(&it, doc, "_id") ? 0 : 17);
}

lib_util::Error TooLarge(size_t bytes) {
  return lib_util::Error("document of " + std::to_string(bytes) + " bytes is over the " +
                         std::to_string(kMaxDocumentBytes) + "-byte limit of the server");
}

}  // namespace

BulkWrite::BulkWrite(const Collection& c, bool ordered) : server_(c.server()) {
  BsonDoc opts;
  opts.Bool("ordered", ordered);
  bulk_.reset(mongoc_collection_create_bulk_operation_with_opts(c.get(), opts.view()));
}

// kind_ stays kNone until the driver has taken an operation, so a refused first add leaves the
// bulk open to either kind.
lib_util::Error BulkWrite::Admit(Kind kind) const {
  if (kind_ == Kind::kNone || kind_ == kind) return {};
  return lib_util::Error(kind == Kind::kInsert
                             ? "an insert cannot join a bulk of replaces: one kind per bulk"
                             : "a replace cannot join a bulk of inserts: one kind per bulk");
}

lib_util::Error BulkWrite::ReplaceOne(const BsonDoc& filter,
                                      const BsonDoc& replacement,
                                      bool upsert) {
  if (auto err = Admit(Kind::kReplace)) return err;
  if (filter.error()) return filter.error();
  if (replacement.error()) return replacement.error();
  if (replacement.view()->len > kMaxDocumentBytes) return TooLarge(replacement.view()->len);
  BsonDoc opts;
  if (upsert) opts.Bool("upsert", true);
  bson_error_t err;
  if (!mongoc_bulk_operation_replace_one_with_opts(
          bulk_.get(), filter.view(), replacement.view(), opts.view(), &err)) {
    return ToError(err);
  }
  ++size_;
  kind_ = Kind::kReplace;
  return {};
}

lib_util::Error BulkWrite::InsertOne(const BsonDoc& doc, bool validate) {
  if (doc.error()) return doc.error();
  return InsertOne(doc.view(), validate);
}

lib_util::Error BulkWrite::InsertOne(DocView doc, bool validate) {
  if (auto err = Admit(Kind::kInsert)) return err;
  // A document of 16777199 bytes without "_id" comes to exactly 16777216 with the 17 added and
  // passes; one byte more is refused.
  if (size_t bytes = InsertedBytes(doc); bytes > kMaxDocumentBytes) return TooLarge(bytes);
  BsonDoc opts;
  if (!validate) opts.Bool("validate", false);
  bson_error_t err;
  if (!mongoc_bulk_operation_insert_with_opts(bulk_.get(), doc, opts.view(), &err)) {
    return ToError(err);
  }
  ++size_;
  kind_ = Kind::kInsert;
  return {};
}

lib_util::Result<BulkReply> BulkWrite::Execute() {
  nothing_sent_ = false;
  // Asks size() rather than size_: a moved-from bulk keeps its old size_ but has no driver handle
  // left to execute.
  if (size() == 0) return {BulkReply{}, {}};
  BsonDoc reply;
  bson_error_t err;
  // The driver answers the id of the server it used, or 0 on failure.
  bool ok = mongoc_bulk_operation_execute(bulk_.get(), reply.get(), &err) != 0;
  auto [parsed, unusable] = Parse(reply, size_);
  // An unusable reply takes precedence over the request's own outcome, even a success, and leaves
  // nothing_sent_ false.
  if (unusable) return {BulkReply{}, unusable};
  if (ok) return {std::move(parsed), {}};
  // Qualified because the member NothingSent() hides the free function of the same name.
  nothing_sent_ = mongo::NothingSent(err);
  return {std::move(parsed), mongo::ToError(err, server_)};
}

lib_util::Result<BulkReply> BulkWrite::Parse(const BsonDoc& reply, size_t operations) {
  const bson_t* doc = reply.view();
  BulkReply r;
  r.inserted = IntOf(doc, "nInserted");
  r.matched = IntOf(doc, "nMatched");
  r.modified = IntOf(doc, "nModified");
  r.upserted = IntOf(doc, "nUpserted");
  r.deleted = IntOf(doc, "nRemoved");
  // The first index the reply gives that names no operation of the bulk.
  std::optional<int64_t> stray;
  auto check = [&](int64_t index) {
    // In a bulk of 3, indexes 0 to 2 pass while 3 or -1 is stray; only the first stray one is kept
    // for the message.
    if (!stray && (index < 0 || static_cast<uint64_t>(index) >= operations)) stray = index;
  };
  ForEachItem(doc, "writeErrors", [&](const bson_iter_t* item) {
    r.write_errors.push_back(WriteErrorOf(item));
    check(r.write_errors.back().index);
  });
  ForEachItem(doc, "upserted", [&](const bson_iter_t* item) {
    // Stays -1 when the item gives no index, which check() then records as stray.
    int64_t index = -1;
    std::string id;
    if (BSON_ITER_HOLDS_DOCUMENT(item)) {
      bson_iter_t field;
      bson_iter_recurse(item, &field);
      while (bson_iter_next(&field)) {
        std::string key = bson_iter_key(&field);
        if (key == "index") index = bson_iter_as_int64(&field);
        if (key == "_id") id = ValueJson(&field);
      }
    }
    check(index);
    r.upserted_ids[index] = id;
  });
  ForEachItem(doc, "writeConcernErrors", [&](const bson_iter_t* item) {
    // The count is compared before it is raised, so only the first error is kept and later ones
    // are just counted.
    if (r.write_concern_errors++ == 0) r.write_concern_error = WriteErrorOf(item).err;
  });
  if (stray) {
    return {BulkReply{},
            lib_util::Error("the server's reply names operation " + std::to_string(*stray) +
                            " of a bulk of " + std::to_string(operations))};
  }
  return {std::move(r), {}};
}

}  // namespace data_save::mongo
