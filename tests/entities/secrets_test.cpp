// The Wi-Fi key and the access-mode key never show in a log text: not in the
// controller record's two text forms (alone, inside an IDevice, in a list),
// and not in a document or JSON text logged as a generic map once masked by
// key. They stay in clear where they are kept: the document and the JSON.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "entities/controller.h"
#include "entities/idevice.h"
#include "entities/sample_devices.h"
#include "lib_util/log/capture_sink.h"
#include "lib_util/log/format.h"
#include "lib_util/log/logger.h"
#include "lib_util/record/any.h"
#include "support/error_matchers.h"

using test_support::IsOk;

namespace entities_test {
namespace {

namespace rec = lib_util::record;
namespace log = lib_util::log;
using test_support::Doc;
using test_support::DocumentOf;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string kWifi = "wifi-Secret-123";
const std::string kAccess = "ap-Secret-456";

void ExpectNoSecret(const std::string& text) {
  EXPECT_THAT(text, Not(HasSubstr(kWifi)));
  EXPECT_THAT(text, Not(HasSubstr(kAccess)));
  EXPECT_THAT(text, Not(HasSubstr("Secret")));
}

TEST(ControllerSecrets, NoLogTextShowsThem) {
  const entities::ControllerConfig c = Controller();
  const entities::IDevice d = c;
  const std::vector<entities::IDevice> list = {Head("gpio"), d};
  const std::vector<std::string> texts = {
      log::Format("%v", c),
      log::Format("%+v", c),
      log::Format("%s", c),
      log::Print("Controller:", c),
      log::Format("Save Device: %v", d),
      log::Format("%+v", d),
      log::Print("Found devices:", list),
      log::Format("%+v", list),
  };
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    ExpectNoSecret(t);
    EXPECT_THAT(t, HasSubstr(std::string(rec::kSecretMask)));
  }
  EXPECT_THAT(log::Format("%+v", c), HasSubstr("WifiKey:" + std::string(rec::kSecretMask) + " "));
  EXPECT_THAT(log::Format("%+v", c),
              HasSubstr("AccessModeKey:" + std::string(rec::kSecretMask) + " "));
  // The other fields are shown.
  EXPECT_THAT(log::Format("%+v", c), HasSubstr("WifiSsid:site-net "));

  // Through the logger itself.
  log::CaptureSink sink;
  log::Infof("Save Device: %v", d);
  log::Debugf("%+v", c);
  for (const auto& r : sink.Records()) ExpectNoSecret(r.message);
}

TEST(ControllerSecrets, StoredAndWrittenInClear) {
  auto j = rec::ToJson(Controller());
  EXPECT_EQ(j["wifi_key"], kWifi);
  EXPECT_EQ(j["access_mode_key"], kAccess);
  EXPECT_THAT(DocumentOf(Controller()), HasSubstr(kWifi));
}

TEST(ControllerSecrets, SecretKeysComeFromTheRecord) {
  EXPECT_THAT(entities::SecretKeys(), ::testing::ElementsAre("wifi_key", "access_mode_key"));
}

TEST(SecretMasking, JsonDocumentsAtAnyDepth) {
  const std::string masked(rec::kSecretMask);
  nlohmann::ordered_json doc = rec::ToJson(Controller());
  doc["units"] = nlohmann::ordered_json::array(
      {{{"id", "u1"}, {"wifi_key", "nested-Secret"}}, {{"access_mode_key", 1234}}});
  doc["empty"] = {{"wifi_key", ""}, {"access_mode_key", nullptr}};

  nlohmann::ordered_json out = entities::MaskSecrets(doc);
  ExpectNoSecret(out.dump());
  EXPECT_EQ(out["wifi_key"], masked);
  EXPECT_EQ(out["access_mode_key"], masked);
  EXPECT_EQ(out["units"][0]["wifi_key"], masked);
  EXPECT_EQ(out["units"][1]["access_mode_key"], masked);  // whatever its type
  EXPECT_EQ(out["units"][0]["id"], "u1");
  // Empty and null stay, so a log tells an unset key from a set one.
  EXPECT_EQ(out["empty"]["wifi_key"], "");
  EXPECT_TRUE(out["empty"]["access_mode_key"].is_null());
  // Everything else is unchanged, in order.
  nlohmann::ordered_json expect = doc;
  expect["wifi_key"] = masked;
  expect["access_mode_key"] = masked;
  expect["units"][0]["wifi_key"] = masked;
  expect["units"][1]["access_mode_key"] = masked;
  EXPECT_EQ(out.dump(), expect.dump());
  // The caller's document is left as it was.
  EXPECT_EQ(doc["wifi_key"], kWifi);

  nlohmann::json plain = nlohmann::json::parse(doc.dump());
  ExpectNoSecret(entities::MaskSecrets(plain).dump());
}

TEST(SecretMasking, DocumentReadAsAGenericMap) {
  // As the device store logs a document read from the database.
  Doc stored;
  ASSERT_THAT(rec::ToBson(Controller(), stored.get()), IsOk());
  rec::Any::Document map;
  ASSERT_FALSE(rec::DocumentFromBson(stored.get(), map));
  ASSERT_THAT(rec::LogText(rec::Any(map), false), HasSubstr(kWifi));  // the unmasked map shows it

  const std::string shown = log::Print("Res:", rec::Any(entities::MaskSecrets(map)));
  ExpectNoSecret(shown);
  EXPECT_THAT(shown, HasSubstr("wifi_key:" + std::string(rec::kSecretMask)));
  EXPECT_THAT(shown, HasSubstr("wifi_ssid:site-net"));

  rec::Any nested(rec::Any::Document{{"list", rec::Any(rec::Any::Array{rec::Any(map)})},
                                     {"access_mode_key", rec::Any("x")}});
  ExpectNoSecret(rec::LogText(entities::MaskSecrets(nested), false));
  const rec::Any masked = entities::MaskSecrets(nested);
  ASSERT_NE(masked.Find("access_mode_key"), nullptr);
  EXPECT_EQ(*masked.Find("access_mode_key")->get_if<std::string>(), rec::kSecretMask);
}

TEST(SecretMasking, JsonText) {
  const std::string text = rec::ToJson(Controller()).dump();
  const std::string shown = entities::MaskSecretsInJsonText(text);
  ExpectNoSecret(shown);
  // Key order kept; only the two values differ.
  std::string expect = text;
  expect.replace(expect.find(kWifi), kWifi.size(), rec::kSecretMask);
  expect.replace(expect.find(kAccess), kAccess.size(), rec::kSecretMask);
  EXPECT_EQ(shown, expect);

  // A text that is not JSON is not shown at all.
  const std::string broken = R"({"wifi_key":"wifi-Secret-123", )";
  EXPECT_EQ(entities::MaskSecretsInJsonText(broken), "<unreadable JSON text>");
}

}  // namespace
}  // namespace entities_test
