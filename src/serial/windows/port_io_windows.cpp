// Windows port I/O: the Win32 file and communications calls open, configure, read and
// close one port. The port is opened for overlapped I/O, so that a read waits on its own
// event and on its cancel signal, and is cancelled when the signal comes first.
#include "serial/serial_port_io.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <string>
#include <utility>

namespace serial_io {

static_assert(sizeof(DCB) <= sizeof(LineSettings::native), "a DCB must fit in LineSettings::native");
static_assert(alignof(DCB) <= alignof(std::max_align_t), "LineSettings::native is too loosely aligned");
static_assert(sizeof(DCB) == 28, "the DCB of the Win32 API is 28 bytes long");

namespace {

HANDLE toHandle(PortHandle port) { return reinterpret_cast<HANDLE>(port); }

PortHandle fromHandle(HANDLE handle) { return reinterpret_cast<PortHandle>(handle); }

// A name holding a path separator or a drive colon would turn "\\.\" + name into the path of
// a file or a volume instead of a device.
bool isPlainDeviceName(const std::string& portName) {
    return !portName.empty() && portName.find_first_of("\\/:") == std::string::npos;
}

// What a failed CreateFileA means to the user. Windows answers "access denied" for a port
// that another program holds.
OpenFailureKind failureKind(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY: return OpenFailureKind::busy;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_DEVICE_NOT_CONNECTED: return OpenFailureKind::gone;
        default: return OpenFailureKind::other;
    }
}

// The system's words for an error code, without the closing full stop and line break.
std::string systemMessage(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string message = length > 0 && text ? std::string(text, length) : "Windows error " + std::to_string(error);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\r' || message.back() == '\n' || message.back() == ' ' ||
                                message.back() == '.'))
        message.pop_back();
    return message;
}

DCB storedDcb(const LineSettings& settings) {
    DCB dcb;
    std::memcpy(&dcb, settings.native.data(), sizeof dcb);
    return dcb;
}

// Errors with which Windows answers a read from a port whose device was removed.
bool isRemovalError(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_BAD_COMMAND:
        case ERROR_DEVICE_REMOVED:
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_GEN_FAILURE:
        case ERROR_INVALID_HANDLE:
        case ERROR_NOT_READY: return true;
        default: return false;
    }
}

// A read that failed otherwise (ERROR_OPERATION_ABORTED after a line error, say) may be
// followed by good ones once the port's error state is cleared; a port that refuses even
// that has lost its device.
ReadOutcome outcomeOfFailedRead(HANDLE handle, DWORD error) {
    if (isRemovalError(error)) return ReadOutcome::portLost;
    DWORD lineErrors = 0;
    COMSTAT status{};
    return ClearCommError(handle, &lineErrors, &status) ? ReadOutcome::failed : ReadOutcome::portLost;
}

// A read that the port's time-outs ended is a success with what it got. Windows says so; Wine
// completes it with its time-out status, which GetOverlappedResult reports as an error.
bool endedByTimeout(DWORD error) { return error == WAIT_TIMEOUT || error == ERROR_TIMEOUT; }

HANDLE waitableEvent(const CancelSignal* cancel) {
    if (cancel == nullptr || cancel->waitable() == CancelSignal::noWaitable) return nullptr;
    return reinterpret_cast<HANDLE>(cancel->waitable());
}

// Starts the read and waits for it, or for the cancel event (when there is one), whichever
// comes first. A cancelled read is waited for until the system has given its buffer back.
ReadOutcome overlappedRead(HANDLE handle, char* buffer, std::uint32_t maxBytes, OVERLAPPED& overlapped,
                           HANDLE cancelEvent, std::uint32_t& bytesRead) {
    if (!ReadFile(handle, buffer, maxBytes, nullptr, &overlapped)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return outcomeOfFailedRead(handle, error);
    }
    // The cancel event first: when both are set, the read counts as cancelled.
    const HANDLE events[2] = {cancelEvent, overlapped.hEvent};
    const bool cancellable = cancelEvent != nullptr;
    const DWORD woken =
        WaitForMultipleObjects(cancellable ? 2 : 1, cancellable ? events : events + 1, FALSE, INFINITE);
    DWORD count = 0;
    if (cancellable && woken == WAIT_OBJECT_0) {
        CancelIoEx(handle, &overlapped);
        GetOverlappedResult(handle, &overlapped, &count, TRUE);
        return ReadOutcome::cancelled;
    }
    if (!GetOverlappedResult(handle, &overlapped, &count, TRUE) && !endedByTimeout(GetLastError()))
        return outcomeOfFailedRead(handle, GetLastError());
    bytesRead = count;
    return ReadOutcome::read;
}

}  // namespace

PortHandle openPort(const PortLocations& locations, const std::string& portName, OpenFailure* failure) {
    if (!isPlainDeviceName(portName)) {
        if (failure) *failure = OpenFailure{OpenFailureKind::notASerialPort, {}, {}};
        return invalidPortHandle;
    }
    const std::string path = devicePath(locations, portName);
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (failure) *failure = OpenFailure{failureKind(error), systemMessage(error), {}};
        return invalidPortHandle;
    }
    return fromHandle(handle);
}

bool getLineSettings(PortHandle port, LineSettings& settings) {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    if (!GetCommState(toHandle(port), &dcb)) return false;
    std::memcpy(settings.native.data(), &dcb, sizeof dcb);
    settings.baudRate = dcb.BaudRate;
    settings.byteSize = dcb.ByteSize;
    settings.parity = dcb.Parity;
    settings.stopBits = dcb.StopBits;
    return true;
}

bool setLineSettings(PortHandle port, const LineSettings& settings) {
    // Only these four fields change; flow control and the rest stay as the port gave them.
    DCB dcb = storedDcb(settings);
    dcb.BaudRate = settings.baudRate;
    dcb.ByteSize = settings.byteSize;
    dcb.Parity = settings.parity;
    dcb.StopBits = settings.stopBits;
    return SetCommState(toHandle(port), &dcb) != 0;
}

bool setReadTimeouts(PortHandle port, const ReadTimeouts& timeouts) {
    COMMTIMEOUTS commTimeouts{};
    commTimeouts.ReadIntervalTimeout = timeouts.readInterval;
    commTimeouts.ReadTotalTimeoutMultiplier = timeouts.readTotalMultiplier;
    commTimeouts.ReadTotalTimeoutConstant = timeouts.readTotalConstant;
    commTimeouts.WriteTotalTimeoutMultiplier = timeouts.writeTotalMultiplier;
    commTimeouts.WriteTotalTimeoutConstant = timeouts.writeTotalConstant;
    return SetCommTimeouts(toHandle(port), &commTimeouts) != 0;
}

void raiseDtrThenRts(PortHandle port) {
    EscapeCommFunction(toHandle(port), SETDTR);
    EscapeCommFunction(toHandle(port), SETRTS);
}

void discardPending(PortHandle port) { PurgeComm(toHandle(port), PURGE_RXCLEAR | PURGE_TXCLEAR); }

CancelSignal::CancelSignal() {
    if (HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr)) handle = reinterpret_cast<std::intptr_t>(event);
}

CancelSignal::~CancelSignal() {
    if (handle != noWaitable) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

void CancelSignal::raise() {
    if (handle != noWaitable) SetEvent(reinterpret_cast<HANDLE>(handle));
}

ReadOutcome readPort(PortHandle port, const ReadTimeouts&, char* buffer, std::uint32_t maxBytes,
                     std::uint32_t& bytesRead, const CancelSignal* cancel) {
    // The handle carries the time-outs that setReadTimeouts gave it; the read applies them.
    bytesRead = 0;
    HANDLE cancelEvent = waitableEvent(cancel);
    if (cancelEvent != nullptr && WaitForSingleObject(cancelEvent, 0) == WAIT_OBJECT_0) return ReadOutcome::cancelled;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) return ReadOutcome::failed;
    const ReadOutcome outcome = overlappedRead(toHandle(port), buffer, maxBytes, overlapped, cancelEvent, bytesRead);
    CloseHandle(overlapped.hEvent);
    return outcome;
}

void closePort(PortHandle port) { CloseHandle(toHandle(port)); }

}  // namespace serial_io
