// Plain records that the serial link hands to the rest of the program.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "serial/serial_port_io.hpp"

// Ports listed: (port name, description) pairs in discovery order.
using PortList = std::vector<std::pair<std::string, std::string>>;

// The bytes of one read, exactly as they arrived, and how many there are.
struct ReadResult {
    std::vector<char> bytes;
    std::int32_t count = 0;
    // True when the bytes received before this read (the clearing read's included) did not end
    // in a line feed, or nothing is known of them yet: the read's first line may then be the
    // rest of a line whose start was never read.
    bool beginsInsideLine = false;
    // True for the first read since the port was opened: nothing read before it belongs to
    // this connection.
    bool firstSinceConnect = false;
    // How the read ended; a read that did not end as read brings no bytes.
    serial_io::ReadOutcome outcome = serial_io::ReadOutcome::read;
};

// Whether a port is open (1) or not (0), and the name of the last port opened.
struct PortStatus {
    std::int32_t connected = 0;
    std::string portName;
};
