/*
 * Runs single requests on a collection: updates, deletes, counts, inserts, index creation, drops
 * and finds. Requests that take documents first ask Unbuilt, so that one with a refused append
 * never reaches the driver. Updates, deletes, counts and inserts then go through SendOnce, and
 * reads through OpenFirst; both repeat an attempt that failed before anything was sent. Replies
 * are read into small result structs whose LogText gives the form for log lines. A FindCursor
 * fetches its first document while it is constructed, so a failing query is known before reading
 * starts.
 */
#include "adapters/data_save/mongo/requests.h"

#include "lib_util/log/format.h"
#include "lib_util/log/logger.h"

namespace data_save::mongo {
namespace {

// Counts the reply lacks read as 0 and a missing id leaves UpsertedID as it was constructed, so
// the reply of a failed request can be read the same way.
UpdateResult UpdateResultOf(const BsonDoc& reply) {
  UpdateResult r;
  r.MatchedCount = IntOf(reply.view(), "matchedCount");
  r.ModifiedCount = IntOf(reply.view(), "modifiedCount");
  r.UpsertedCount = IntOf(reply.view(), "upsertedCount");
  bson_iter_t it;
  if (bson_iter_init_find(&it, reply.view(), "upsertedId")) r.UpsertedID = ValueJson(&it);
  return r;
}

// The error of the first of `docs` that could not be built: a request with
// such a document is not sent (a filter missing a condition would match
// more than asked).
lib_util::Error Unbuilt(std::initializer_list<const BsonDoc*> docs) {
  for (const BsonDoc* d : docs) {
    if (d->error()) return d->error();
  }
  return {};
}

// Opens `cursor` with `open` and answers its first document (null at the end
// or on error), opening it again when the first attempt sent nothing.
template <class Open>
DocView OpenFirst(const Open& open, Cursor& cursor) {
  // Assigning to `cursor` frees the one of a failed first attempt, and the caller can ask the last
  // one for Err(). A null document is also how an empty result looks, so NothingSent() decides
  // whether to open again. The document answered is a view into `cursor`, valid until its next
  // Next().
  return RetryIfNothingSent(
      [&] {
        cursor = open();
        return cursor.Next();
      },
      [&](DocView first) { return first == nullptr && cursor.NothingSent(); });
}

BsonDoc UpsertOpts(bool upsert) {
  BsonDoc opts;
  if (upsert) opts.Bool("upsert", true);
  return opts;
}

// The driver's replace_one, update_one and update_many.
using UpdateFn = bool (*)(mongoc_collection_t*,
                          const bson_t* filter,
                          const bson_t* change,
                          const bson_t* opts,
                          bson_t* reply,
                          bson_error_t* err);
// The driver's delete_one and delete_many.
using DeleteFn = bool (*)(mongoc_collection_t*,
                          const bson_t* filter,
                          const bson_t* opts,
                          bson_t* reply,
                          bson_error_t* err);

// Sends a replace or an update of the documents `filter` matches, with the
// driver's options `opts` (none when null), and reads the reply.
lib_util::Result<UpdateResult> SendUpdate(UpdateFn send,
                                          const Collection& c,
                                          const BsonDoc& filter,
                                          const BsonDoc& change,
                                          DocView opts) {
  if (auto unbuilt = Unbuilt({&filter, &change})) return {UpdateResult{}, unbuilt};
  BsonDoc reply;
  bson_error_t err;
  bool ok = SendOnce(
      [&] {
        // The driver initializes the reply without freeing what it held, so the first attempt's
        // reply is released before a second one.
        reply = BsonDoc();
        return send(c.get(), filter.view(), change.view(), opts, reply.get(), &err);
      },
      &err);
  // The counts go out beside the error, since an update of many documents may have changed some
  // before it failed.
  if (!ok) return {UpdateResultOf(reply), c.ToError(err)};
  return {UpdateResultOf(reply), {}};
}

// Sends a delete of the documents `filter` matches and reads the reply.
lib_util::Result<DeleteResult> SendDelete(DeleteFn send,
                                          const Collection& c,
                                          const BsonDoc& filter) {
  if (auto unbuilt = Unbuilt({&filter})) return {DeleteResult{}, unbuilt};
  BsonDoc reply;
  bson_error_t err;
  bool ok = SendOnce(
      [&] {
        reply = BsonDoc();
        return send(c.get(), filter.view(), nullptr, reply.get(), &err);
      },
      &err);
  DeleteResult r{IntOf(reply.view(), "deletedCount")};
  if (!ok) return {r, c.ToError(err)};
  return {r, {}};
}

}  // namespace

std::string LogText(const UpdateResult& r, bool plus) {
  std::string id = r.UpsertedID.empty() ? "<nil>" : r.UpsertedID;
  if (plus) {
    return lib_util::log::Format(
        "&{MatchedCount:%d ModifiedCount:%d UpsertedCount:%d UpsertedID:%s}",
        r.MatchedCount,
        r.ModifiedCount,
        r.UpsertedCount,
        id);
  }
  // One match, one change and no upsert give "&{1 1 0 <nil>}".
  return lib_util::log::Format(
      "&{%d %d %d %s}", r.MatchedCount, r.ModifiedCount, r.UpsertedCount, id);
}

std::string LogText(const DeleteResult& r, bool plus) {
  return (plus ? "&{DeletedCount:" : "&{") + std::to_string(r.DeletedCount) + "}";
}

lib_util::Result<UpdateResult> ReplaceOne(const Collection& c,
                                          const BsonDoc& filter,
                                          const BsonDoc& replacement,
                                          bool upsert) {
  // The temporary options document lives until the end of this full expression, so its view stays
  // valid throughout SendUpdate, a second attempt included.
  return SendUpdate(
      mongoc_collection_replace_one, c, filter, replacement, UpsertOpts(upsert).view());
}

lib_util::Result<UpdateResult> UpdateOne(const Collection& c,
                                         const BsonDoc& filter,
                                         const BsonDoc& update,
                                         bool upsert) {
  return SendUpdate(mongoc_collection_update_one, c, filter, update, UpsertOpts(upsert).view());
}

lib_util::Result<UpdateResult> UpdateMany(const Collection& c,
                                          const BsonDoc& filter,
                                          const BsonDoc& update) {
  return SendUpdate(mongoc_collection_update_many, c, filter, update, nullptr);
}

lib_util::Result<DeleteResult> DeleteOne(const Collection& c, const BsonDoc& filter) {
  return SendDelete(mongoc_collection_delete_one, c, filter);
}

lib_util::Result<DeleteResult> DeleteMany(const Collection& c, const BsonDoc& filter) {
  return SendDelete(mongoc_collection_delete_many, c, filter);
}

lib_util::Result<int64_t> CountDocuments(const Collection& c, const BsonDoc& filter) {
  if (auto unbuilt = Unbuilt({&filter})) return {0, unbuilt};
  bson_error_t err;
  int64_t n = -1;
  // The answer of SendOnce is not needed: the driver returns -1 on failure, so the sign of n tells
  // the outcome below.
  SendOnce(
      [&] {
        n = mongoc_collection_count_documents(
            c.get(), filter.view(), nullptr, nullptr, nullptr, &err);
        return n >= 0;
      },
      &err);
  if (n < 0) return {0, c.ToError(err)};
  return {n, {}};
}

// Builds {"$and": [{target_key: target}, {time_key: {"$gt": after}}]}. A document stamped exactly
// `after` does not match. A refused append in any part travels up through Doc and And into the
// result's error(), where the request that uses the filter finds it.
BsonDoc TargetAfter(std::string_view target_key,
                    const std::string& target,
                    std::string_view time_key,
                    lib_util::Instant after) {
  BsonDoc by_target, gt, by_time;
  by_target.Text(target_key, target);
  gt.Time("$gt", after);
  by_time.Doc(time_key, gt);
  return And({&by_target, &by_time});
}

lib_util::Error InsertOne(const Collection& c, const BsonDoc& doc) {
  if (auto unbuilt = Unbuilt({&doc})) return unbuilt;
  bson_error_t err;
  if (!SendOnce(
          [&] { return mongoc_collection_insert_one(c.get(), doc.view(), nullptr, nullptr, &err); },
          &err)) {
    return c.ToError(err);
  }
  return {};
}

lib_util::Error CreateIndex(const Collection& c, const BsonDoc& spec) {
  if (auto unbuilt = Unbuilt({&spec})) return unbuilt;
  BsonDoc cmd;
  // The command's name has to be the first key of the document, so "createIndexes" is appended
  // before "indexes". The server takes an array of specs; this sends an array of one.
  cmd.Text("createIndexes", c.Name()).Array("indexes", {&spec});
  bson_error_t err;
  BsonDoc reply;
  if (!mongoc_collection_write_command_with_opts(c.get(), cmd.view(), nullptr, reply.get(), &err)) {
    return ToError(err);
  }
  return {};
}

lib_util::Error Drop(const Collection& c) {
  bson_error_t err;
  if (!mongoc_collection_drop(c.get(), &err)) return ToError(err);
  return {};
}

// Both log forms are the same here, so the flag is ignored: "&{<nil>}" without an id, otherwise
// the id's JSON between the braces.
std::string LogText(const InsertResult& r, bool /*plus*/) {
  return "&{" + (r.InsertedID.empty() ? std::string("<nil>") : r.InsertedID) + "}";
}

lib_util::Result<InsertResult> InsertOneWithId(const Collection& c, const BsonDoc& doc) {
  // Checked here as well as in InsertOne, because with_id below takes over the elements of `doc`
  // but not its error.
  if (auto unbuilt = Unbuilt({&doc})) return {InsertResult{}, unbuilt};
  bson_iter_t it;
  if (bson_iter_init_find(&it, doc.view(), "_id")) {
    InsertResult r{ValueJson(&it)};
    if (auto err = InsertOne(c, doc)) return {InsertResult{}, err};
    return {r, {}};
  }
  // InsertOne hands back no reply, so an id generated by the driver would stay unknown to the
  // caller. The id is therefore made here and put in front, followed by the elements of `doc`.
  BsonDoc with_id;
  bson_oid_t oid;
  bson_oid_init(&oid, nullptr);
  BSON_APPEND_OID(with_id.get(), "_id", &oid);
  bson_concat(with_id.get(), doc.view());
  // The first search ran over `doc` and found nothing, so the iterator is set again, now on the
  // new document.
  bson_iter_init_find(&it, with_id.view(), "_id");
  InsertResult r{ValueJson(&it)};
  if (auto err = InsertOne(c, with_id)) return {InsertResult{}, err};
  return {r, {}};
}

lib_util::Result<BsonDoc> FindOne(const Collection& c, const BsonDoc& filter) {
  if (auto unbuilt = Unbuilt({&filter})) return {BsonDoc(), unbuilt};
  BsonDoc opts;
  // singleBatch makes the server close its cursor after the one batch, so none is left open there.
  opts.Int64("limit", 1).Bool("singleBatch", true);
  auto open = [&] {
    return Cursor(mongoc_collection_find_with_opts(c.get(), filter.view(), opts.view(), nullptr),
                  c.server());
  };
  Cursor cursor(nullptr);
  DocView first = OpenFirst(open, cursor);
  // Copied, because the view would end with the local cursor on return.
  if (first != nullptr) return {BsonDoc(first), lib_util::Error()};
  // A null first document means either a failure or no match. The error is asked for first, so
  // that a failed query is not answered as ErrNoDocuments.
  if (auto err = cursor.Err()) return {BsonDoc(), err};
  return {BsonDoc(), lib_util::ErrNoDocuments()};
}

namespace {
// The options of a find, with the batch size bounded: the server's default
// batches of up to 16 MB would otherwise be held whole while they are read.
BsonDoc FindOpts(const BsonDoc* opts) {
  // Works on a copy, so the caller's options stay unchanged. {"limit": 5} becomes {"limit": 5,
  // "batchSize": 1000}, while a batchSize the caller gave is kept.
  BsonDoc out = opts ? BsonDoc(opts->view()) : BsonDoc();
  bson_iter_t it;
  if (!bson_iter_init_find(&it, out.view(), "batchSize")) out.Int32("batchSize", 1000);
  return out;
}
}  // namespace

// The options sit in a shared_ptr because std::function needs a callable that can be copied, and a
// BsonDoc can only be moved. `c` and `filter` are captured by reference, which holds because
// `open` is used only during construction. Unbuilt looks at the caller's `opts`, since the copy
// made by FindOpts carries no error; without options the filter simply stands in twice.
FindCursor::FindCursor(const Collection& c, const BsonDoc& filter, const BsonDoc* opts)
    : FindCursor(
          [&, find_opts = std::make_shared<BsonDoc>(FindOpts(opts))] {
            return Cursor(mongoc_collection_find_with_opts(
                              c.get(), filter.view(), find_opts->view(), nullptr),
                          c.server());
          },
          Unbuilt({&filter, opts ? opts : &filter})) {}

// With an unbuilt document nothing is opened and cursor_ keeps its null handle. Otherwise a null
// first_ with an empty find_error_ means that the query succeeded and matched nothing.
FindCursor::FindCursor(const std::function<Cursor()>& open, lib_util::Error unbuilt)
    : cursor_(nullptr), find_error_(std::move(unbuilt)) {
  if (find_error_) return;
  first_ = OpenFirst(open, cursor_);
  if (!first_) find_error_ = cursor_.Err();
}

FindCursor FindOrExit(const Collection& c, const BsonDoc& filter, const BsonDoc* opts) {
  FindCursor cursor(c, filter, opts);
  // Only a failed query ends up here; an empty result has no find_error and is returned as a
  // normal cursor.
  if (cursor.find_error()) lib_util::log::FatalExit(cursor.find_error().message());
  return cursor;
}

// Passes no options, so the batch size set by FindOpts does not apply to a pipeline. As with a
// find, the captured references are used only while the cursor is constructed.
FindCursor FindCursor::Aggregate(const Collection& c, const BsonDoc& pipeline) {
  return FindCursor(
      [&] {
        return Cursor(mongoc_collection_aggregate(
                          c.get(), MONGOC_QUERY_NONE, pipeline.view(), nullptr, nullptr),
                      c.server());
      },
      Unbuilt({&pipeline}));
}

}  // namespace data_save::mongo
