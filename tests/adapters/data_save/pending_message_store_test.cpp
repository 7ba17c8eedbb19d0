/*
 * Tests saving, listing, counting and deleting pending messages, one at a time and in groups. Most
 * tests write through the fixture's ctx and then look at the collection through raw, so a result
 * is compared with what the server really holds. The grouped tests rely on position: errors[i]
 * answers msgs[i], whether that message was refused before sending, rejected by the server or
 * saved. The last test replaces the function that sends a request, to stage replies a healthy
 * server would not give.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "adapters/data_save/mongo/bulk_write.h"
#include "adapters/data_save/mongo/requests.h"
#include "adapters/data_save/pending_message_groups.h"
#include "lib_util/log/capture_sink.h"
#include "support/clock.h"
#include "support/error_matchers.h"
#include "support/store_fixture.h"

using test_support::IsOk;
using testing::Not;

namespace data_save_test {

namespace mongo = data_save::mongo;
using data_save::ExecuteBulk;
using data_save::GroupRequest;
using data_save::mongoCtx;
using data_save::SavePendingMessageGroups;
using test_support::StoreTest;
namespace {

using entities::PendingMessage;
using lib_util::Instant;
using lib_util::log::CaptureSink;
using lib_util::log::Level;
using test_support::BsonDoc;
using test_support::Keys;
using test_support::TypeOf;
using test_support::ValueJson;

using test_support::kTestTime;

class PendingStoreTest : public StoreTest {};

// Messages built without a time all share kTestTime, which matters once a unique index covers
// time_stamp.
PendingMessage Message(std::string id, std::string type, Instant ts = kTestTime) {
  PendingMessage m;
  m.Id = std::move(id);
  m.Type = std::move(type);
  m.TimeStamp = ts;
  return m;
}

TEST_F(PendingStoreTest, StoredShapeAndReplaceByIdWhateverTheType) {
  ASSERT_THAT(ctx->SavePendingMessage(Message("a1", "events")), IsOk());
  // Written behind the store's back with a flag and no time_stamp. Saving the same id must replace
  // the whole document, so the flag goes and the time appears; an update of single fields would
  // leave the flag behind.
  raw.Insert(db,
             "pending_message",
             BsonDoc().Text("id", "flagged").Text("type", "alerts").Bool("do_not_retry", true));
  ASSERT_THAT(ctx->SavePendingMessage(Message("a1", "alerts")), IsOk());
  ASSERT_THAT(ctx->SavePendingMessage(Message("flagged", "alerts")), IsOk());

  auto docs = raw.Find(db, "pending_message");
  ASSERT_EQ(docs.size(), 2u);
  for (const auto& d : docs) {
    // The exact key list also shows that a false DoNotRetry is not stored as a key; the save of f2
    // below shows that a true one is.
    EXPECT_EQ(Keys(d), (std::vector<std::string>{"_id", "id", "type", "time_stamp"}));
    EXPECT_EQ(ValueJson(d, "type"), "\"alerts\"");
    EXPECT_EQ(TypeOf(d, "time_stamp"), BSON_TYPE_DATE_TIME);
  }
  PendingMessage flagged = Message("f2", "alerts");
  flagged.DoNotRetry = true;
  ASSERT_THAT(ctx->SavePendingMessage(flagged), IsOk());
  auto f = raw.Find(db, "pending_message", BsonDoc().Text("id", "f2"));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(ValueJson(f[0], "do_not_retry"), "true");
}

TEST_F(PendingStoreTest, EmptyIdIsRefusedWithoutWriting) {
  CaptureSink sink;
  auto err = ctx->SavePendingMessage(Message("", "alerts"));
  EXPECT_EQ(err.message(), "trying to save an empty pending message");
  EXPECT_TRUE(sink.Has(Level::Error, "trying to save an empty pending message"));
  EXPECT_EQ(raw.Count(db, "pending_message"), 0);
}

// The collection gets 12000 plain alerts, 5 flagged alerts and 1 event. The list stops at 10000
// while its count gives every alert, 12000 + 5 = 12005. CountPendindMessages ignores the type: 5
// flagged, and 12000 + 1 = 12001 not flagged.
TEST_F(PendingStoreTest, ListingIsLimitedAndTheCountIsNot) {
  std::vector<BsonDoc> docs;
  for (int i = 0; i < 12000; ++i) {
    docs.emplace_back();
    docs.back()
        .Text("id", "m" + std::to_string(i))
        .Text("type", "alerts")
        .Time("time_stamp", kTestTime);
  }
  for (int i = 0; i < 5; ++i) {
    docs.emplace_back();
    docs.back()
        .Text("id", "f" + std::to_string(i))
        .Text("type", "alerts")
        .Bool("do_not_retry", true);
  }
  docs.emplace_back();
  docs.back().Text("id", "ev").Text("type", "events");
  raw.InsertMany(db, "pending_message", docs);

  auto [list, count, err] = ctx->ListPendingMessage("alerts");
  EXPECT_THAT(err, IsOk());
  EXPECT_EQ(list.size(), 10000u);
  EXPECT_EQ(count, 12005);
  // Flagged ids start with 'f', so this fails if one of them is listed, although the count
  // includes them.
  for (const auto& m : list) EXPECT_EQ(m.Id[0], 'm');
  EXPECT_EQ(ctx->CountPendindMessages(true), 5);
  EXPECT_EQ(ctx->CountPendindMessages(false), 12001);

  ASSERT_THAT(ctx->RemoveDoNotRetryFlag(), IsOk());
  EXPECT_EQ(ctx->CountPendindMessages(true), 0);
  // Clearing the flag moves the 5 over: 12001 + 5 = 12006.
  EXPECT_EQ(ctx->CountPendindMessages(false), 12006);
  // A second call finds no flag left to clear and must still succeed.
  EXPECT_THAT(ctx->RemoveDoNotRetryFlag(), IsOk());
}

TEST_F(PendingStoreTest, DeleteNeedsIdAndTypeAndAlwaysLogsThreeWarnings) {
  ASSERT_THAT(ctx->SavePendingMessage(Message("x", "alerts")), IsOk());
  // Created after the save, so that only the deletion's warnings are counted.
  CaptureSink sink;
  // The id exists under another type, so nothing is removed, yet the answer is still success.
  EXPECT_THAT(ctx->DeletePendingMessage("x", "events"), IsOk());
  EXPECT_EQ(raw.Count(db, "pending_message"), 1);
  auto warnings = sink.Messages(Level::Warn);
  ASSERT_EQ(warnings.size(), 3u);
  // The id and the type are joined without a separator.
  EXPECT_EQ(warnings[0], "Delete Pending Message: xevents");
  EXPECT_EQ(warnings[1], "After deleting:");
  EXPECT_THAT(ctx->DeletePendingMessage("x", "alerts"), IsOk());
  EXPECT_EQ(raw.Count(db, "pending_message"), 0);
}

}  // namespace
}  // namespace data_save_test

namespace data_save_test {
namespace {

class BatchSaveTest : public StoreTest {};

// Grouped saves answer exactly what single saves would, message by message.
TEST_F(BatchSaveTest, EachMessageKeepsItsOwnResultAcrossBatches) {
  // A second unique index makes one message of the group fail on the server.
  auto entry = static_cast<mongoCtx&>(*ctx).Client();
  {
    BsonDoc key, spec;
    key.Int32("time_stamp", 1);
    spec.Doc("key", key).Text("name", "time_stamp_1").Bool("unique", true);
    ASSERT_THAT(mongo::CreateIndex(entry.GetCollection(db, "pending_message"), spec), IsOk());
  }
  std::vector<PendingMessage> msgs;
  for (int i = 0; i < 2500; ++i) {
    // Each message gets its own second, otherwise the unique index would reject all but one of
    // them.
    msgs.push_back(Message("m" + std::to_string(i), "alerts", kTestTime + std::chrono::seconds(i)));
  }
  // The three special messages sit far apart in the 2500, so an error shifted by a grouping
  // mistake would land on the wrong index. The times before kTestTime keep 10 and 2000 clear of
  // the index, leaving 1500 as the one clash.
  msgs[10] = Message("", "alerts", kTestTime - std::chrono::hours(1));
  msgs[1500] = Message("clash", "alerts", kTestTime);                       // same time as m0
  msgs[2000] = Message("m5", "events", kTestTime - std::chrono::hours(2));  // m5 again
  CaptureSink sink;
  auto errors = ctx->SavePendingMessages(msgs);
  ASSERT_EQ(errors.size(), msgs.size());
  for (size_t i = 0; i < msgs.size(); ++i) {
    if (i == 10) {
      EXPECT_EQ(errors[i].message(), "trying to save an empty pending message");
    } else if (i == 1500) {
      EXPECT_TRUE(lib_util::IsDuplicateKey(errors[i])) << errors[i].message();
    } else {
      EXPECT_THAT(errors[i], IsOk()) << i << ": " << errors[i].message();
    }
  }
  // Three messages add no document: 10 is refused, 1500 is rejected and 2000 replaces m5.
  EXPECT_EQ(raw.Count(db, "pending_message"), 2500 - 3);
  auto m5 = raw.Find(db, "pending_message", BsonDoc().Text("id", "m5"));
  ASSERT_EQ(m5.size(), 1u);
  EXPECT_EQ(ValueJson(m5[0], "type"), "\"events\"") << "the later save of one id wins";
  // 2 * 2500 - 1 = 4999 lines, since the refused message has its first line but no result line.
  EXPECT_EQ(sink.Messages(Level::Debug).size(), 2 * msgs.size() - 1)
      << "one line before and one result line after each save (none after a refusal)";
}

TEST_F(BatchSaveTest, AnIdThatIsNotUtf8DisturbsNoOtherResult) {
  // An identifier that is not valid UTF-8 (an alarm source named in Latin-1)
  // is either refused with an error or saved; every other message is saved
  // and each result is its own.
  std::vector<PendingMessage> msgs;
  for (int i = 0; i < 6; ++i) {
    msgs.push_back(Message("m" + std::to_string(i), "alerts", kTestTime + std::chrono::seconds(i)));
  }
  // In UTF-8 the byte 0xe9 opens a three-byte sequence, and here nothing follows it.
  msgs[2].Id = "caf\xe9";
  auto errors = ctx->SavePendingMessages(msgs);
  ASSERT_EQ(errors.size(), msgs.size());
  for (size_t i = 0; i < msgs.size(); ++i) {
    if (i == 2) continue;
    EXPECT_THAT(errors[i], IsOk()) << i << ": " << errors[i].message();
    EXPECT_EQ(raw.Count(db, "pending_message", BsonDoc().Text("id", msgs[i].Id)), 1) << i;
  }
  const int64_t total = raw.Count(db, "pending_message");
  // Either outcome is accepted for the odd id, but the answer must match the collection: 5
  // documents if it reported an error, 6 if it reported success.
  EXPECT_EQ(total, errors[2] ? 5 : 6) << errors[2].message();
}

// An identifier that makes the message's document larger than the server
// stores: the bulk refuses to add it, which cuts its group's request short.
std::string OversizedId() { return std::string(mongo::kMaxDocumentBytes, 'x'); }

// A message the bulk refuses, then a request that fails for a lost server:
// the refused message gets its refusal and every other one the server's
// error, the messages after the refused one included.
TEST(BatchSave, UnreachableServerFailsEveryMessageAtOnce) {
  // Creating the pool must succeed with no server there, so the failure shows only when messages
  // are saved.
  auto [pool, err] =
      mongo::ClientPool::Create("mongodb://127.0.0.77:27017", std::chrono::milliseconds(200));
  ASSERT_THAT(err, IsOk());
  mongoCtx ctx("unreachable", pool);
  std::vector<PendingMessage> msgs;
  for (int i = 0; i < 2500; ++i) msgs.push_back(Message("m" + std::to_string(i), "alerts"));
  msgs[3].Id = OversizedId();
  auto errors = ctx.SavePendingMessages(msgs);
  ASSERT_EQ(errors.size(), msgs.size());
  for (size_t i = 0; i < errors.size(); ++i) {
    if (i == 3) {
      EXPECT_THAT(errors[i], Not(IsOk()));
      // The refusal is about the message itself, so it must not be mistaken for a lost server.
      EXPECT_FALSE(lib_util::IsUnreachable(errors[i])) << errors[i].message();
    } else {
      EXPECT_TRUE(lib_util::IsUnreachable(errors[i])) << i << ": " << errors[i].message();
    }
  }
}

// A message is answered saved only when a reply gives it as applied and
// acknowledged, whatever cuts its request short. Ten messages, the fifth
// refused when added: the first request carries m0..m3, the next m5..m9. The
// sender of each case answers for the server at the first request and sends
// the others to the test server.
TEST_F(BatchSaveTest, OnlyWhatTheServerAcknowledgedIsAnsweredSaved) {
  // The two connection errors share a domain and differ in code and text, so the letters built
  // below can tell them apart.
  const lib_util::Error lost = lib_util::Error::Driver(
      "Failed to read 4 bytes: socket error or timeout", lib_util::kDriverStreamDomain, 4);
  const lib_util::Error not_connected =
      lib_util::Error::Driver("Failed to connect to target host", lib_util::kDriverStreamDomain, 3);
  const lib_util::Error wce("waiting for replication timed out", lib_util::Error::kServer, 64);
  const lib_util::Error dup("E11000 duplicate key error", lib_util::Error::kServer, 11000);
  using Twist = std::function<GroupRequest(mongo::BulkWrite&)>;
  struct Case {
    std::string name;
    Twist first;       // answers the first request
    std::string want;  // per message: O saved, R refused when added, L lost, W the
                       // write-concern error, D the duplicate-key error, E the
                       // request's error for an unusable reply
    int requests;      // requests made
  } cases[] = {
      {"the server is lost after a refused add",
       [&](mongo::BulkWrite&) {
         // The false says the request may have been sent, so it is not repeated. m5..m9 are then
         // answered with the same error without a request of their own.
         return GroupRequest{{}, lost, false};
       },
       "LLLLRLLLLL",
       1},
      {"a write-concern error",
       [&](mongo::BulkWrite& b) {
         // The request really runs and only its reply is altered, so m0..m3 are stored yet must
         // not be answered saved.
         GroupRequest r = ExecuteBulk(b);
         r.reply.write_concern_errors = 1;
         r.reply.write_concern_error = wce;
         r.err = wce;
         return r;
       },
       "WWWWROOOOO",
       2},
      {"a write error and a write-concern error",
       [&](mongo::BulkWrite& b) {
         GroupRequest r = ExecuteBulk(b);
         // Index 2 is m2, which gets D. m0 and m1 come before it and get the write-concern error,
         // while m3 comes after it, counts as not attempted and is sent again. That makes three
         // requests: m0..m3, m3 alone, then m5..m9.
         r.reply.write_errors = {{2, dup}};
         r.reply.write_concern_errors = 1;
         r.reply.write_concern_error = wce;
         r.err = dup;
         return r;
       },
       "WWDOROOOOO",
       3},
      {"a write error at an index of no message sent",
       [&](mongo::BulkWrite& b) {
         GroupRequest r = ExecuteBulk(b);
         // The request held four messages, indexes 0 to 3, so 7 matches none of them. The reply
         // cannot be trusted for any of the four, and the next group still goes out.
         r.reply.write_errors = {{7, dup}};
         r.err = dup;
         return r;
       },
       "EEEEROOOOO",
       2},
      {"the first attempt sent nothing",
       [&](mongo::BulkWrite&) {
         // The true says nothing reached the server, so the same group can be sent again: one
         // failed attempt, its repeat, then m5..m9.
         return GroupRequest{{}, not_connected, true};
       },
       "OOOOROOOOO",
       3},
  };
  auto entry = static_cast<mongoCtx&>(*ctx).Client();
  auto coll = entry.GetCollection(db, "pending_message");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same ids, so documents left by an earlier case would satisfy the count
    // at the end.
    raw.DropDatabase(db);
    std::vector<PendingMessage> msgs;
    for (int i = 0; i < 10; ++i) {
      msgs.push_back(
          Message("m" + std::to_string(i), "alerts", kTestTime + std::chrono::seconds(i)));
    }
    msgs[4].Id = OversizedId();
    int requests = 0;
    // Counts every request, repeats included, and hands only the first to the case's own sender.
    auto send = [&](mongo::BulkWrite& b) { return ++requests == 1 ? c.first(b) : ExecuteBulk(b); };
    size_t next = 0;
    std::vector<lib_util::Error> errors;
    SavePendingMessageGroups(
        coll,
        [&]() -> std::optional<PendingMessage> {
          // An empty optional ends the stream of messages.
          if (next == msgs.size()) return std::nullopt;
          return msgs[next++];
        },
        [] {},
        [&](const lib_util::Error& e) { errors.push_back(e); },
        send);
    ASSERT_EQ(errors.size(), msgs.size());
    std::string got;
    for (const auto& e : errors) {
      if (!e) {
        got += 'O';
      } else if (e == lost) {
        got += 'L';
      } else if (e == wce) {
        got += 'W';
      } else if (e == dup) {
        got += 'D';
      } else if (e.message().find("over the") != std::string::npos) {
        // The refusal and the unusable reply have no prepared Error to compare with, so they are
        // recognised by a piece of their text.
        got += 'R';
      } else if (e.message().find("names operation 7") != std::string::npos) {
        got += 'E';
      } else {
        got += '?';
        // Shows the text of an unexpected error, which the '?' alone would hide.
        ADD_FAILURE() << e.message();
      }
    }
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(requests, c.requests);
    for (size_t i = 0; i < msgs.size(); ++i) {
      // Only O promises a stored document. The other letters are not checked, because a message
      // answered W, for instance, may well be in the collection.
      if (got[i] == 'O') {
        EXPECT_EQ(raw.Count(db, "pending_message", BsonDoc().Text("id", msgs[i].Id)), 1) << i;
      }
    }
  }
}

}  // namespace
}  // namespace data_save_test
