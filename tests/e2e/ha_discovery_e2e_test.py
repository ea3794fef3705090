"""Home Assistant's MQTT discovery (--ha-discovery): the windowless logger over the simulator
announces its four channels to Debian's mosquitto on loopback; the configs are checked field by
field, with the types Home Assistant's MQTT discovery documents, and the retain flag.

Usage: ha_discovery_e2e_test.py CASE
"""

import json
import re
import sys

from logger_e2e_test import SIMULATED_VALUES, LoggerRun, close_all
from mqtt_broker import Broker, Subscriber
from panel_harness import check, run_cases, wait_until

# A quote and a backslash in the prefix: the configs must stay valid JSON.
PREFIX = 'lab/"bench\\1'
READINGS, STATUS = PREFIX + "/readings", PREFIX + "/status"
CHANNELS = ("C1", "C2", "C3", "C4")

# Each field of a sensor's config and of its device, with its type.
CONFIG_FIELDS = {"name": str, "unique_id": str, "device_class": str, "unit_of_measurement": str, "state_class": str,
                 "suggested_display_precision": int, "state_topic": str, "value_template": str,
                 "availability_topic": str, "payload_available": str, "payload_not_available": str, "device": dict}
DEVICE_FIELDS = {"identifiers": list, "name": str, "manufacturer": str, "model": str}


def config_topic(node, channel):
    return "homeassistant/sensor/%s/%s/config" % (node, channel.lower())


def check_config(config, node, channel, serial):
    for field, kind in CONFIG_FIELDS.items():
        check(isinstance(config.get(field), kind), "%s: %r is not a %s" % (field, config.get(field), kind.__name__))
    expected = {"name": channel, "unique_id": "%s_%s" % (node, channel.lower()), "device_class": "voltage",
                "unit_of_measurement": "V", "state_class": "measurement", "suggested_display_precision": 2,
                "state_topic": READINGS, "value_template": "{{ value_json.%s }}" % channel,
                "availability_topic": STATUS, "payload_available": "online", "payload_not_available": "offline"}
    for field, value in expected.items():
        check(config[field] == value, "%s is %r, not %r" % (field, config[field], value))
    device = config["device"]
    for field, kind in DEVICE_FIELDS.items():
        check(isinstance(device.get(field), kind), "device %s: %r" % (field, device.get(field)))
    check(device["identifiers"] == [node], "device identifiers %r" % device["identifiers"])
    check((device["manufacturer"], device["model"], device["name"]) == ("Veltrane Labs", "TQR350", "TQR350 ttyUSB0"),
          "device %r" % device)
    check(device.get("serial_number") == serial, "serial_number %r, not %r" % (device.get("serial_number"), serial))
    extra = set(config) - set(CONFIG_FIELDS)
    check(not extra, "fields Home Assistant does not know: %r" % extra)


def announced(broker, subscriber, node, serial):
    """Waits for the four configs; checks each, its retain flag and what its template picks from
    a reading; returns them by channel."""
    configs = {}
    reading = subscriber.wait_for_readings(READINGS, 1)[0]
    for channel, value in zip(CHANNELS, SIMULATED_VALUES):
        topic = config_topic(node, channel)
        wait_until("a config on " + topic, lambda: subscriber.payloads(topic))
        # The subscriber's two filters (the topics and its probe) may bring a message twice.
        payloads = sorted(set(subscriber.payloads(topic)))
        check(len(payloads) == 1, "%d configs on %s: %r" % (len(payloads), topic, payloads))
        config = json.loads(payloads[0])
        check_config(config, node, channel, serial)
        # What Home Assistant's template takes from the reading: the channel's value.
        key = re.fullmatch(r"\{\{ value_json\.(C[1-4]) \}\}", config["value_template"]).group(1)
        check(reading[key] == value, "the template of %s gives %r, not %r" % (channel, reading[key], value))
        check(broker.retained(topic) == payloads[0], "%s is not retained" % topic)
        configs[channel] = config
    return configs


def logger_announces_its_channels_to_home_assistant():
    """The adapter's serial number names the device and its entities, the same after a restart;
    the readings keep their JSON."""
    broker = Broker()
    subscriber = run = None
    try:
        subscriber = Subscriber(broker.start(), "homeassistant/#")
        readings = Subscriber(broker, PREFIX + "/#")
        run = LoggerRun(["--publish", broker.url(PREFIX), "--ha-discovery"])
        first = announced(broker, readings_and(subscriber, readings), "tqr350_SIM00001", "SIM00001")
        check(set(readings.readings(READINGS)[0]) == {"time", "C1", "C2", "C3", "C4", "seq"},
              "the reading's fields changed: %r" % readings.readings(READINGS)[0])
        run.close()
        readings.close()
        subscriber.close()
        # A restart announces the same entities.
        subscriber = Subscriber(broker, "homeassistant/#")
        readings = Subscriber(broker, PREFIX + "/#")
        run = LoggerRun(["--publish", broker.url(PREFIX), "--ha-discovery"])
        again = announced(broker, readings_and(subscriber, readings), "tqr350_SIM00001", "SIM00001")
        check(again == first, "the configs changed across a restart:\n%r\n%r" % (first, again))
        readings.close()
    finally:
        close_all(run, subscriber, broker)


def without_a_serial_number_the_port_names_the_device():
    """A port that is not there at the start gives no serial number: its name stands in."""
    broker = Broker()
    subscriber = run = readings = None
    try:
        subscriber = Subscriber(broker.start(), "homeassistant/#")
        readings = Subscriber(broker, PREFIX + "/#")
        run = LoggerRun(["--publish", broker.url(PREFIX), "--ha-discovery"], listed=False)
        run.stdout.wait_for(("MQTT: connected to 127.0.0.1:%d" % broker.port).encode())
        run.plug_in()
        announced(broker, readings_and(subscriber, readings), "tqr350_ttyUSB0", None)
    finally:
        close_all(run, readings, subscriber, broker)


class readings_and:
    """The configs of one subscriber with the readings of another, as one."""

    def __init__(self, configs, readings):
        self.configs, self.readings = configs, readings
        self.lines = configs.lines

    def payloads(self, topic):
        return self.configs.payloads(topic)

    def wait_for_readings(self, topic, count):
        return self.readings.wait_for_readings(topic, count)


CASES = {case.__name__: case for case in [logger_announces_its_channels_to_home_assistant,
                                          without_a_serial_number_the_port_names_the_device]}

if __name__ == "__main__":
    sys.exit(run_cases(CASES, sys.argv))
