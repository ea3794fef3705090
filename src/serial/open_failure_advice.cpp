/*
 * Turns an OpenFailure into text at two lengths: a full line of advice that opens with the
 * system's own reason, and a few words for the display. Both switch on the failure's kind and
 * leave the switch for the kind other, where the system's reason is all there is to tell. No state
 * is kept, so the functions can be called in any order.
 */
#include "serial/open_failure_advice.hpp"

#include <cctype>

namespace {

// "Permission denied: " before the advice, or nothing when the system gave no words.
std::string reasonPrefix(const serial_io::OpenFailure& failure) {
    return failure.systemReason.empty() ? std::string() : failure.systemReason + ": ";
}

}  // namespace

std::string explainOpenFailure(const serial_io::OpenFailure& failure) {
    using Kind = serial_io::OpenFailureKind;
    const std::string reason = reasonPrefix(failure);
    switch (failure.kind) {
        case Kind::noPermission: {
            // With no group known the advice falls back to dialout, so the usermod command in it
            // is complete either way: an empty accessGroup gives "sudo usermod -aG dialout $USER".
            const std::string group = failure.accessGroup.empty() ? "dialout" : failure.accessGroup;
            return reason + "this user may not use the port. Join the " + group + " group (sudo usermod -aG " +
                   group + " $USER), then log out and in again: the new group counts from the next login.";
        }
        case Kind::busy:
            return reason + "the port is busy, another program has it open. Close that program, then connect again.";
        case Kind::gone:
            return reason + "the port is not there any more, it was unplugged. Plug the instrument in again and "
                            "connect once it is listed again (perhaps under another name).";
        case Kind::notASerialPort: return reason + "that is not a serial port.";
        case Kind::other: break;
    }
    return failure.systemReason.empty() ? "The system gave no reason." : failure.systemReason + ".";
}

std::string explainNoPortFound() {
    return "No serial port is listed: plug the instrument in, and connect once it is listed.";
}

std::string openFailureNotice(const std::string& portName, const serial_io::OpenFailure& failure) {
    using Kind = serial_io::OpenFailureKind;
    const std::string cannotOpen = "Cannot open " + portName;
    switch (failure.kind) {
        case Kind::noPermission: {
            const std::string group = failure.accessGroup.empty() ? "dialout" : failure.accessGroup;
            return cannotOpen + ": permission denied (join the " + group + " group)";
        }
        case Kind::busy: return "Port busy";
        case Kind::gone: return portUnpluggedNotice(portName);
        case Kind::notASerialPort: return cannotOpen + ": not a serial port";
        case Kind::other: break;
    }
    // Returning here for an empty reason also guarantees that reason[0] below is a real character.
    if (failure.systemReason.empty()) return cannotOpen;
    std::string reason = failure.systemReason;
    // Only the first letter is lowered, as the reason continues a sentence after the colon:
    // "Input/output error" becomes "Cannot open ttyUSB0: input/output error". The cast to unsigned
    // char is needed because tolower is undefined for negative values, which a plain char above
    // 127 may have.
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return cannotOpen + ": " + reason;
}

std::string portUnpluggedNotice(const std::string& portName) { return portName + " was unplugged"; }
