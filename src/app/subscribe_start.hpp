// The start of --subscribe URL: its URL and options (the CA, the client's certificate, the
// password) checked as --publish's, the prefix kept apart from --publish's, and the subscriber
// connecting in the background.
#pragma once

#include "app/command_line.hpp"
#include "mqtt/reading_subscriber.hpp"

// True when the subscriber has started, with its broker and topics in target; false after one
// "Error: " line on console (exit status 2).
bool startSubscription(const CommandLine& commandLine, ReadingSubscriber& subscriber, MqttTarget& target,
                       std::ostream& console);

