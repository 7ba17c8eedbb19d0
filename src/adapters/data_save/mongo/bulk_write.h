// A bulk write on one collection: operations are added one by one and sent
// together by Execute, whose reply is read once, here, into BulkReply.
//
// A bulk holds one kind of operation (inserts or replaces): the driver sends
// each run of one kind as a request of its own, so a failure before the
// second run would look like one before anything was sent (NothingSent)
// although the first run was applied. Every operation's document fits the
// server's 16 MiB limit, checked when it is added: the driver would refuse
// a larger one only while sending, with no index, after the operations
// before it may have been applied.
//
// A BulkWrite owns the driver's bulk operation (freed on destruction,
// move-only) and belongs to one thread at a time; the client of the
// collection it was made from must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "adapters/data_save/mongo/bson_doc.h"
#include "adapters/data_save/mongo/client.h"
#include "adapters/data_save/mongo/owned.h"
#include "lib_util/error.h"

namespace data_save::mongo {

// One operation of a bulk that the server refused.
struct BulkWriteError {
  int64_t index = -1;   // the operation's position in the bulk (-1 if not named)
  lib_util::Error err;  // the server's code and message, as a single request answers
};

// What the server answered to a bulk write, whole or in part.
struct BulkReply {
  int64_t inserted = 0;
  int64_t matched = 0;
  int64_t modified = 0;
  int64_t upserted = 0;
  int64_t deleted = 0;
  // The refused operations, in the reply's order. An ordered bulk stops at
  // its first one: the operations before it were applied, none after it.
  std::vector<BulkWriteError> write_errors;
  // Position in the bulk -> relaxed JSON of the _id an upsert inserted.
  std::map<int64_t, std::string> upserted_ids;
  // How many write-concern errors the server reported, and the first one
  // (the server's code and message; empty when none): the operations were
  // applied but not acknowledged as the write concern asks.
  size_t write_concern_errors = 0;
  lib_util::Error write_concern_error;
};

// The largest document the server stores (its maxBsonObjectSize).
inline constexpr size_t kMaxDocumentBytes = 16 * 1024 * 1024;

class BulkWrite {
 public:
  // `ordered`: the server applies the operations in order and stops at the
  // first one it refuses; otherwise it tries every one.
  BulkWrite(const Collection& c, bool ordered);
  // A moved-from bulk holds no operation.
  BulkWrite(BulkWrite&&) = default;
  BulkWrite& operator=(BulkWrite&&) = default;
  BulkWrite(const BulkWrite&) = delete;
  BulkWrite& operator=(const BulkWrite&) = delete;

  // Adds a replaceOne (an upsert when `upsert`). Empty when added; otherwise
  // why not (a document that could not be built, a replacement over
  // kMaxDocumentBytes, a bulk of inserts, or the driver's refusal, e.g. a
  // replacement holding an operator), and the bulk is as before.
  lib_util::Error ReplaceOne(const BsonDoc& filter, const BsonDoc& replacement, bool upsert);
  // Adds an insertOne. Without `validate` the client does not check the
  // document's keys and leaves that to the server. Answers as ReplaceOne (a
  // document over kMaxDocumentBytes with the "_id" the driver adds to one
  // that has none, or a bulk of replaces, is refused).
  lib_util::Error InsertOne(const BsonDoc& doc, bool validate = true);
  // The same for a document read in place (e.g. from a file), added without
  // a copy of it being made here.
  lib_util::Error InsertOne(DocView doc, bool validate = true);

  // The number of operations added (none once moved from).
  size_t size() const { return bulk_ ? size_ : 0; }

  // Sends the operations, once. Answers the reply and, when not every
  // operation was applied and acknowledged, the request's error (the first
  // write error's text, a write-concern error's, or the connection's, as the
  // collection words it). A reply that names an operation the bulk does not
  // have is not used: an empty reply and an error. A bulk without operations
  // sends nothing and answers an empty reply without error.
  lib_util::Result<BulkReply> Execute();
  // True when Execute failed before anything was sent (see NothingSent in
  // client.h): the same operations may be sent again in a new bulk.
  bool NothingSent() const { return nothing_sent_; }

  // The parsed form of the reply document of a bulk of `operations`
  // operations (exposed for tests). A write error or an upsert whose index
  // is missing or outside [0, operations) makes the reply unusable: answered
  // as an empty reply and an error that says so.
  static lib_util::Result<BulkReply> Parse(const BsonDoc& reply, size_t operations);

 private:
  enum class Kind { kNone, kInsert, kReplace };
  // Empty when an operation of `kind` may join the bulk; otherwise why not.
  lib_util::Error Admit(Kind kind) const;

  DriverPtr<mongoc_bulk_operation_t, mongoc_bulk_operation_destroy> bulk_;
  std::string server_;
  size_t size_ = 0;
  Kind kind_ = Kind::kNone;
  bool nothing_sent_ = false;
};

}  // namespace data_save::mongo
