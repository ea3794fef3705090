// The operating system's serial port services behind one small API of free functions.
// linux/ and windows/ hold its two bodies, each split into port discovery and port I/O;
// nothing of either platform's types leaks through this header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace serial_io {

// An open port: a file descriptor on Linux, a HANDLE on Windows.
using PortHandle = std::intptr_t;
inline constexpr PortHandle invalidPortHandle = -1;

// Where ports are looked for. Linux reads sysRoot (sysfs) and opens ports below devRoot;
// Windows asks the device set-up service and ignores both.
struct PortLocations {
    std::string sysRoot = "/sys";
    std::string devRoot = "/dev";
};

// A port's line settings: the platform's own record (a termios or a DCB) as read from the
// port, and the four fields that setLineSettings writes over it.
struct LineSettings {
    std::uint32_t baudRate = 0;
    std::uint8_t byteSize = 0;
    std::uint8_t parity = 0;    // 0: none
    std::uint8_t stopBits = 0;  // 0: one stop bit
    alignas(std::max_align_t) std::array<unsigned char, 256> native{};
};

// Time-outs in milliseconds, with the meaning of the Win32 COMMTIMEOUTS record.
struct ReadTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;
};

// One descriptive text per port present, each carrying the port's name between its first
// "(" and its first ")", in the platform's enumeration order. Opens no port.
// Returns false when the platform cannot list its ports at all.
bool listPortDescriptions(const PortLocations& locations, std::vector<std::string>& descriptions);

// The serial number of the USB adapter behind the port, which stays with the instrument's
// cable whatever name the port gets; nothing when the port is not there, is no USB port or
// its adapter has no serial number. Windows gives nothing (not read there yet).
std::optional<std::string> adapterSerialNumber(const PortLocations& locations, const std::string& portName);

// The path that opening the port with this name uses ("\\.\COM3", "/dev/ttyUSB0").
std::string devicePath(const PortLocations& locations, const std::string& portName);

// Why a port could not be opened, as the platform saw it.
enum class OpenFailureKind { notASerialPort, gone, busy, noPermission, other };
struct OpenFailure {
    OpenFailureKind kind = OpenFailureKind::other;
    std::string systemReason;  // the operating system's own words ("Permission denied"), if any
    std::string accessGroup;   // noPermission: the group whose members may use the port
};

// Opens the named port for exclusive use. Returns invalidPortHandle when the port cannot be
// opened, is not a serial device, or the name would lead outside the device folder; then
// fills failure, when given.
PortHandle openPort(const PortLocations& locations, const std::string& portName, OpenFailure* failure = nullptr);

bool getLineSettings(PortHandle port, LineSettings& settings);
bool setLineSettings(PortHandle port, const LineSettings& settings);
bool setReadTimeouts(PortHandle port, const ReadTimeouts& timeouts);

// Asserts DTR, then RTS. Failures are ignored (a pseudo-terminal has no modem lines).
void raiseDtrThenRts(PortHandle port);

// Discards pending input and output. Failures are ignored.
void discardPending(PortHandle port);

// How a read ended. A failed read may be followed by good ones (a passing line error); a lost
// port can never be read again: its device hung up or went away. A cancelled read was ended
// by its CancelSignal.
enum class ReadOutcome { read, failed, portLost, cancelled };

// Lets one thread end the reads of another at once. Once raised, a read given the signal ends
// at once as cancelled, the read under way as well as every later one. An eventfd on Linux, a
// manual-reset event on Windows.
class CancelSignal {
public:
    CancelSignal();
    ~CancelSignal();
    CancelSignal(const CancelSignal&) = delete;
    CancelSignal& operator=(const CancelSignal&) = delete;

    // From any thread; raising it again changes nothing.
    void raise();

    // What a read waits on besides the port; noWaitable when the system could make none (the
    // reads then end only by their time-outs).
    std::intptr_t waitable() const { return handle; }
    static constexpr std::intptr_t noWaitable = -1;

private:
    std::intptr_t handle = noWaitable;
};

// One blocking read of up to maxBytes, ending as the time-outs say, or at once when cancel is
// raised. A read that times out with nothing is a success with bytesRead 0; a failed,
// cancelled or lost read leaves bytesRead 0.
ReadOutcome readPort(PortHandle port, const ReadTimeouts& timeouts, char* buffer, std::uint32_t maxBytes,
                     std::uint32_t& bytesRead, const CancelSignal* cancel = nullptr);

void closePort(PortHandle port);

}  // namespace serial_io
