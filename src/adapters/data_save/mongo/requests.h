// The requests the stores send, each on one collection handle, with the
// client's results in the form the stores log them. A request given a
// document that could not be built (BsonDoc::error) is not sent and answers
// that error. Used by one thread at a time, like the handle they take.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adapters/data_save/mongo/bson_doc.h"
#include "adapters/data_save/mongo/client.h"
#include "lib_util/error.h"
#include "lib_util/record/record.h"

namespace data_save::mongo {

// Result of an update or replace: written "{matched modified upserted id}".
struct UpdateResult {
  int64_t MatchedCount = 0;
  int64_t ModifiedCount = 0;
  int64_t UpsertedCount = 0;
  std::string UpsertedID;  // relaxed JSON of the upserted _id, empty when none
};
std::string LogText(const UpdateResult& r, bool plus);

// Result of a delete: written "{deleted}".
struct DeleteResult {
  int64_t DeletedCount = 0;
};
std::string LogText(const DeleteResult& r, bool plus);

lib_util::Result<UpdateResult> ReplaceOne(const Collection& c,
                                          const BsonDoc& filter,
                                          const BsonDoc& replacement,
                                          bool upsert);
lib_util::Result<UpdateResult> UpdateOne(const Collection& c,
                                         const BsonDoc& filter,
                                         const BsonDoc& update,
                                         bool upsert);
lib_util::Result<UpdateResult> UpdateMany(const Collection& c,
                                          const BsonDoc& filter,
                                          const BsonDoc& update);
lib_util::Result<DeleteResult> DeleteOne(const Collection& c, const BsonDoc& filter);
lib_util::Result<DeleteResult> DeleteMany(const Collection& c, const BsonDoc& filter);
lib_util::Result<int64_t> CountDocuments(const Collection& c, const BsonDoc& filter);
lib_util::Error InsertOne(const Collection& c, const BsonDoc& doc);
// createIndexes with the one index `spec` ({"key": ..., "name": ...}). The
// error is the driver's text alone (ToError), without the server's address.
lib_util::Error CreateIndex(const Collection& c, const BsonDoc& spec);
// Drops the collection; the driver's error (ToError), e.g. when it does not exist.
lib_util::Error Drop(const Collection& c);

// Result of an insert: written "&{id}", the relaxed JSON of the new "_id".
struct InsertResult {
  std::string InsertedID;
};
std::string LogText(const InsertResult& r, bool plus);
// insertOne that also answers the document's "_id": the one it carries, or a
// new ObjectId put in front of its keys (what the server would add).
lib_util::Result<InsertResult> InsertOneWithId(const Collection& c, const BsonDoc& doc);

// findOne: the first document the server returns for the filter (no sort).
// Answers lib_util::ErrNoDocuments() when nothing matches, or the request's error.
lib_util::Result<BsonDoc> FindOne(const Collection& c, const BsonDoc& filter);

// findOne read into a record (strict): the no-document error leaves `rec` as
// it is; a document that does not read keeps the fields read before the
// failing key and answers the reading's error.
template <class R>
lib_util::Error FindOneInto(const Collection& c, const BsonDoc& filter, R& rec) {
  auto [doc, err] = FindOne(c, filter);
  if (err) return err;
  return lib_util::record::FromBson(doc.view(), rec);
}

// A find whose first answer has been received: `find_error` is the failure of
// the request itself (no document came back, or a filter that could not be
// built and was not sent), later failures show on reading.
class FindCursor {
 public:
  FindCursor(const Collection& c, const BsonDoc& filter, const BsonDoc* opts);
  // The same for an aggregation: `pipeline` is {"pipeline": [stage, ...]};
  // find_error() is then the failure of the aggregate request.
  static FindCursor Aggregate(const Collection& c, const BsonDoc& pipeline);
  const lib_util::Error& find_error() const { return find_error_; }

  // Reads every remaining document into records. Stops at the first document
  // that does not read (its error answered, records before it kept) or at a
  // cursor failure.
  template <class R>
  lib_util::Result<std::vector<R>> ReadAll() {
    std::vector<R> out;
    if (find_error_) return {out, find_error_};
    for (DocView doc = first_; doc != nullptr; doc = cursor_.Next()) {
      // Read in place: a record is large, and moving it in would copy most of it.
      if (auto err = lib_util::record::FromBson(doc, out.emplace_back())) {
        out.pop_back();
        return {std::move(out), err};
      }
    }
    return {std::move(out), cursor_.Err()};
  }

  // Calls `f(DocView)` on every remaining document, in cursor order;
  // answers the find's or the cursor's error (empty when every document came).
  template <class F>
  lib_util::Error ForEach(F&& f) {
    if (find_error_) return find_error_;
    for (DocView doc = first_; doc != nullptr; doc = cursor_.Next()) f(doc);
    return cursor_.Err();
  }

 private:
  // With `unbuilt` set, opens nothing and answers that error. Otherwise opens
  // the cursor and reads its first answer, opening it again when the first
  // attempt sent nothing (see RetryIfNothingSent).
  FindCursor(const std::function<Cursor()>& open, lib_util::Error unbuilt);
  Cursor cursor_;
  DocView first_ = nullptr;
  lib_util::Error find_error_;
};

// The find of a read that may not fail: a failed request (find_error) is
// logged at fatal level and ends the process; otherwise the cursor answers
// as FindCursor's.
FindCursor FindOrExit(const Collection& c, const BsonDoc& filter, const BsonDoc* opts = nullptr);
// Every document `filter` matches, read into records (ReadAll) through
// FindOrExit; a filter that could not be built is not sent and its error is
// answered.
template <class R>
lib_util::Result<std::vector<R>> ReadAllOrExit(const Collection& c, const BsonDoc& filter) {
  if (filter.error()) return {{}, filter.error()};
  return FindOrExit(c, filter).ReadAll<R>();
}

// {"$and": [{target_key: target}, {time_key: {"$gt": after}}]}: a unit's
// documents stamped after an instant.
BsonDoc TargetAfter(std::string_view target_key,
                    const std::string& target,
                    std::string_view time_key,
                    lib_util::Instant after);

// The record as a document.
template <class R>
lib_util::Result<BsonDoc> ToDoc(const R& rec) {
  BsonDoc doc;
  auto err = lib_util::record::ToBson(rec, doc.get());
  return {std::move(doc), err};
}

}  // namespace data_save::mongo
