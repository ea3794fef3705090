// The start of --subscribe URL: its URL and options checked as --publish's, the prefix kept
// apart from --publish's, and the subscriber connecting in the background; and the measures
// of its readings.
#pragma once

#include "command_line.hpp"
#include "reading_outlets.hpp"
#include "reading_subscriber.hpp"

// True when the subscriber has started, with its broker and topics in target; false after one
// "Error: " line on console (exit status 2).
bool startSubscription(const CommandLine& commandLine, ReadingSubscriber& subscriber, MqttTarget& target,
                       std::ostream& console);

// What takes each subscribed reading: the statistics and the limits, measured as one
// connection named after the prefix (its statistics lines at endMeasuring), then the outlets.
ReadingTaker subscriptionTaker(ReadingOutlets& outlets, const MqttTarget& target);
void endMeasuring(ReadingOutlets& outlets, const MqttTarget& target);
