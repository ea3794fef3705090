// The publisher's link as the metrics page shows it. Written by the publisher's inbox and
// courier, read by any thread; owned by whoever reads it, and outlives the publisher.
#pragma once

#include <atomic>
#include <cstdint>

struct PublisherGauges {
    std::atomic<bool> connected{false};       // the broker has accepted the connection
    std::atomic<std::uint64_t> queued{0};     // readings waiting to be handed to the library
    std::atomic<std::uint64_t> inFlight{0};   // handed over, not yet acknowledged by the broker
    std::atomic<std::uint64_t> dropped{0};    // readings dropped since the start: the queue was full
};
