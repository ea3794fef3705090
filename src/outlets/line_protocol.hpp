// InfluxDB's line protocol for a reading: one point, measurement tqr350, tag port, fields C1
// to C4 in volts written from the hundredths ("2.10", never through a float), the time in
// microseconds (precision=u, or us for InfluxDB 2) as PointTimes gives it:
//     tqr350,port=ttyUSB0 C1=0.53,C2=2.10,C3=1.15,C4=-0.59 1765852800123001
#pragma once

#include <cstdint>
#include <string>

#include "readings/complete_reading.hpp"

// The point with its line feed. The port's commas, spaces and equals signs are escaped, so the
// database stores the name as it is; line ends and a backslash that ends the name become '_',
// and an empty port is written as "-" (a tag value cannot be empty).
std::string linePoint(const CompleteReading& reading, const std::string& port, std::int64_t microseconds);
