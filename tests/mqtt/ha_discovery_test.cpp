// Home Assistant's discovery configs for names the broker test does not reach: ids made of
// what discovery topics allow, and JSON that stays valid for any byte of a port name or
// serial number.
#include "mqtt/ha_discovery.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

MqttTarget lab() {
    MqttTarget target;
    target.prefix = "lab/bench1";
    return target;
}

TEST(HaDiscovery, NodeIdKeepsOnlyWhatTopicLevelsAllow) {
    struct Case {
        InstrumentIdentity instrument;
        const char* node;
    };
    for (const Case& c : {Case{{"ttyUSB0", "FT4ABC12"}, "tqr350_FT4ABC12"}, Case{{"ttyUSB0", ""}, "tqr350_ttyUSB0"},
                          Case{{"COM3", "A/B+#c d"}, "tqr350_A_B__c_d"}, Case{{"tty\xC3\xA9", ""}, "tqr350_tty__"}}) {
        EXPECT_EQ(discoveryNodeId(c.instrument), c.node);
        const auto configs = discoveryConfigs(lab(), c.instrument);
        ASSERT_EQ(configs.size(), 4u);
        EXPECT_EQ(configs[3].topic, std::string("homeassistant/sensor/") + c.node + "/c4/config");
    }
}

TEST(HaDiscovery, TextIsEscapedAndMalformedUtf8Replaced) {
    const auto configs = discoveryConfigs(lab(), {"tty\"\\\xFF\x01", "S\xC3\xA9R\xE2\x82"});
    const std::string& json = configs[0].payload;
    EXPECT_NE(json.find("\"name\":\"TQR350 tty\\\"\\\\\xEF\xBF\xBD\\u0001\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"serial_number\":\"S\xC3\xA9R\xEF\xBF\xBD\""), std::string::npos) << json;
    // Without a serial number the device has none.
    EXPECT_EQ(discoveryConfigs(lab(), {"ttyUSB0", ""})[0].payload.find("serial_number"), std::string::npos);
}

}  // namespace
