// Home Assistant's MQTT discovery (--ha-discovery): one retained config per channel under
// homeassistant/sensor/NODE/cN/config, so that the four channels appear as voltage sensors
// of one device, fed from PREFIX/readings and available while PREFIX/status says "online".
#pragma once

#include <string>
#include <vector>

#include "mqtt/mqtt_target.hpp"

// The node id of the discovery topics and the device's identifier: "tqr350_" and the serial
// number or the port name, each character outside [A-Za-z0-9_-] made '_' (the rule for
// discovery topic levels). The same instrument on the same port gives the same id each run.
std::string discoveryNodeId(const InstrumentIdentity& instrument);

// The four configs (C1 to C4), in channel order.
std::vector<RetainedMessage> discoveryConfigs(const MqttTarget& target, const InstrumentIdentity& instrument);
