// A long-running user of the persistence context while its server is stopped
// and started again on the same address (a restart, a stall of the box's
// storage): requests made during the gap wait for the server instead of
// failing after the 2-second connection budget, which would end the process
// in the stores whose find is fatal.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "adapters/data_save/data_save_mongo.h"
#include "support/error_matchers.h"
#include "support/mongo_db.h"
#include "support/private_server.h"

using test_support::IsOk;

namespace data_save_test {

using data_save::InitDatabaseMongo;
using data_save::kConnectBudget;
namespace {

using lib_util::Error;
using lib_util::Instant;

const std::string kHost = "127.0.0.24";
const Instant kStart = Instant::FromUnixMillis(1709287200000);

// One request of each kind a screen driver or a publisher makes; `n` keeps
// the written documents of each round apart.
struct Operation {
  std::string name;
  std::function<Error(apis::GlobalPersistence&, int n)> run;
};

const std::vector<Operation>& Operations() {
  static const std::vector<Operation> ops = {
      {"SaveEvent (insert)",
       [](apis::GlobalPersistence& p, int n) {
         entities::Event e;
         e.Id = "ev" + std::to_string(n);
         e.DateTime = kStart;
         e.TargetId = "u1";
         return p.SaveEvent(e);
       }},
      {"SaveAlarm (upsert)",
       [](apis::GlobalPersistence& p, int n) {
         entities::Alarm a;
         a.Code = n;
         a.StartTime = kStart;
         a.EvtSourceId = "al" + std::to_string(n);
         return p.SaveAlarm(a);
       }},
      {"SavePendingMessage (replace)",
       [](apis::GlobalPersistence& p, int n) {
         entities::PendingMessage m;
         m.Id = "pm" + std::to_string(n);
         m.Type = "alerts";
         m.TimeStamp = kStart;
         return p.SavePendingMessage(m);
       }},
      {"ListAlarms (fatal find)",
       [](apis::GlobalPersistence& p, int) { return p.ListAlarms().second; }},
      {"ListDevices (fatal find)",
       [](apis::GlobalPersistence& p, int) { return p.ListDevices().second; }},
      {"ListEvents (fatal find)",
       [](apis::GlobalPersistence& p, int) { return p.ListEvents().second; }},
      {"ListPendingMessage",
       [](apis::GlobalPersistence& p, int) { return std::get<2>(p.ListPendingMessage("alerts")); }},
  };
  return ops;
}

TEST(ServerRestart, RequestsMadeDuringTheGapAnswerOnceTheServerIsBack) {
  if (auto why = test_support::PrivateServer::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  auto dir =
      std::filesystem::temp_directory_path() / ("server-restart-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  test_support::PrivateServer server(kHost, dir.string());
  ASSERT_EQ(server.Start(), "");
  const std::string db = "restart";
  auto ctx = InitDatabaseMongo(kHost, db);
  const auto& ops = Operations();

  // Round 0 with the server up: every pooled client holds a connection that
  // the stop below breaks.
  {
    for (const auto& op : ops) EXPECT_THAT(op.run(*ctx, 0), IsOk()) << op.name;
  }

  server.Stop();
  // Round 1: each user starts its request while no server listens, and the
  // server stays away longer than the connection budget.
  std::vector<Error> gap(ops.size());
  std::vector<std::thread> users;
  for (size_t i = 0; i < ops.size(); ++i) {
    users.emplace_back([&, i] { gap[i] = ops[i].run(*ctx, 1); });
  }
  std::this_thread::sleep_for(kConnectBudget + std::chrono::seconds(2));
  ASSERT_EQ(server.Start(), "");
  for (auto& u : users) u.join();
  for (size_t i = 0; i < ops.size(); ++i) {
    EXPECT_TRUE(!gap[i] || gap[i].message().find(kHost + ":27017") != std::string::npos)
        << ops[i].name << " answered an error that does not name the server: " << gap[i].message();
  }

  // Round 2, the server back: everything works on the same context.
  for (const auto& op : ops) EXPECT_THAT(op.run(*ctx, 2), IsOk()) << op.name;

  // Nothing written twice; what answered success is there.
  test_support::RawMongo raw(kHost);
  for (int n : {0, 1, 2}) {
    struct Written {
      const char* coll;
      const char* key;
      std::string id;
      size_t op;
    } written[] = {{"events", "id", "ev" + std::to_string(n), 0},
                   {"alerts", "evt_source_id", "al" + std::to_string(n), 1},
                   {"pending_message", "id", "pm" + std::to_string(n), 2}};
    for (const auto& w : written) {
      int64_t count = raw.Count(db, w.coll, test_support::BsonDoc().Text(w.key, w.id));
      if (n != 1 || !gap[w.op]) {
        EXPECT_EQ(count, 1) << w.id;
      }
      EXPECT_LE(count, 1) << w.id;
    }
  }
  server.Stop();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace data_save_test
