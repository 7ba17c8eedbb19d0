// The token black list, the local storage and the records of the service
// interfaces: stored shape and JSON form against text written by hand.
#include <gtest/gtest.h>

#include <string>

#include "entities/service_records.h"
#include "entities/tokens.h"
#include "lib_util/hardware/local_storage.h"
#include "support/record_shape.h"

namespace entities_test {
namespace {

using entities::CurrentConnectionStatus;
using entities::ListOfBlackListedTokens;
using entities::Message;
using entities::RecalReappProgression;
using lib_util::hardware::LocalStorage;
using lib_util::record::List;

TEST(TokensRecord, NeverFilledListIsNull) {
  EXPECT_EQ(StoredShape(ListOfBlackListedTokens{}),
            Want(R"({"tokens": null, "last_interaction": @Z})"));
  EXPECT_EQ(rec::ToJson(ListOfBlackListedTokens{}).dump(),
            WantJson(R"({"tokens": null, "last_interaction": "0001-01-01T00:00:00Z"})"));

  ListOfBlackListedTokens two{{"t-1", "t-2"}, T(250)};
  EXPECT_EQ(StoredShape(two), Want(R"({"tokens": ["t-1", "t-2"], "last_interaction": @T250})"));
  EXPECT_EQ(rec::ToJson(two).dump(),
            WantJson(R"({"tokens": ["t-1", "t-2"],
                         "last_interaction": "2024-03-01T10:00:00.25Z"})"));

  ListOfBlackListedTokens back;
  ASSERT_FALSE(rec::FromBson(Stored(R"({"tokens": null, "last_interaction": @Z})").get(), back));
  EXPECT_TRUE(back.Tokens.IsNil());
  EXPECT_TRUE(back.LastInteraction.IsZero());

  for (const auto& [label, list] :
       {std::pair{"empty", ListOfBlackListedTokens{}}, std::pair{"two", two},
        std::pair{"emptied", ListOfBlackListedTokens{List<std::string>::Empty(), T(0)}}}) {
    ExpectRoundTrip(list, label);
  }
}

TEST(LocalStorageRecord, EmptyFieldsLeftOut) {
  EXPECT_EQ(StoredShape(LocalStorage{}), Want("{}"));
  EXPECT_EQ(StoredShape(LocalStorage{{}, "fr_FR", ""}), Want(R"({"language": "fr_FR"})"));
  LocalStorage full{T(9), "fr_FR", "45.76,4.83"};
  EXPECT_EQ(StoredShape(full), Want(R"({"date_time": @T9, "language": "fr_FR",
      "geographical_position": "45.76,4.83"})"));

  // JSON never leaves out an instant.
  EXPECT_EQ(rec::ToJson(LocalStorage{{}, "fr_FR", ""}).dump(),
            WantJson(R"({"date_time": "0001-01-01T00:00:00Z", "language": "fr_FR"})"));

  ExpectRoundTrip(LocalStorage{}, "empty");
  ExpectRoundTrip(full, "full");
}

TEST(ServiceRecords, JsonForms) {
  CurrentConnectionStatus status{"208150123456789", "8933150000000000001", 75, true, "ok"};
  EXPECT_EQ(rec::ToJson(status).dump(),
            WantJson(R"({"imsi": "208150123456789", "ccid": "8933150000000000001",
                         "level": 75, "connected": true, "message": "ok"})"));
  EXPECT_EQ(rec::ToJson(CurrentConnectionStatus{}).dump(),
            WantJson(R"({"imsi": "", "ccid": "", "level": 0, "connected": false,
                         "message": ""})"));

  Message sms{3, "STATUS", "+33600000000", T(42)};
  EXPECT_EQ(rec::ToJson(sms).dump(),
            WantJson(R"({"Index": 3, "Content": "STATUS", "PhoneNumber": "+33600000000",
                         "Timestamp": "2024-03-01T10:00:00.042Z"})"));

  EXPECT_EQ(rec::ToJson(RecalReappProgression{}).dump(), "{}");
  EXPECT_EQ(rec::ToJson(RecalReappProgression{"u-1", 42.5}).dump(),
            WantJson(R"({"unit_id": "u-1", "progression": 42.5})"));
  EXPECT_EQ(StoredShape(RecalReappProgression{}), Want("{}"));
  EXPECT_EQ(StoredShape(RecalReappProgression{"u-1", 42.5}),
            Want(R"({"unit_id": "u-1", "progression": 42.5})"));
  EXPECT_EQ(StoredShape(RecalReappProgression{"", 0.5}), Want(R"({"progression": 0.5})"));

  CurrentConnectionStatus status_back;
  ASSERT_FALSE(rec::FromJson(nlohmann::json::parse(rec::ToJson(status).dump()), status_back));
  EXPECT_EQ(status_back, status);
  Message sms_back;
  ASSERT_FALSE(rec::FromJson(nlohmann::json::parse(rec::ToJson(sms).dump()), sms_back));
  EXPECT_EQ(sms_back, sms);
  ExpectRoundTrip(RecalReappProgression{"u-1", 42.5}, "progression");
}

}  // namespace
}  // namespace entities_test
