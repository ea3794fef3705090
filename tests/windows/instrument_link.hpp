// The Windows tests' side of the instrument driver (instrument_driver.py): a loopback TCP
// connection over which a test tells the driver what to send on the COM port's other end.
#pragma once

#include <string>

class InstrumentLink {
public:
    InstrumentLink() = default;
    ~InstrumentLink();
    InstrumentLink(const InstrumentLink&) = delete;
    InstrumentLink& operator=(const InstrumentLink&) = delete;

    // True when the environment names a driver (scripts/test-windows.sh sets it).
    static bool isAvailable();
    // The COM name that the driver's pseudo-terminal answers to, e.g. "COM5".
    static std::string portName();

    // Starts a session on a fresh pseudo-terminal. Returns an empty text, or why it failed.
    std::string open();

    // Has the driver write the bytes on the line delayMs from now; returns at once, true
    // once the driver has taken the order.
    bool send(const std::string& bytes, int delayMs = 0);
    // The line settings as Linux sees them, e.g. "115200 8N1".
    std::string settings();
    // Closes the pseudo-terminal's master side; true once done.
    bool hangUp();

private:
    std::string command(const std::string& line);
    std::string readLine();

    unsigned long long socketHandle = ~0ULL;
};
