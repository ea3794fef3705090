// Linux port I/O: ports are opened below /dev as terminal devices, configured through
// termios and read with poll() under deadlines that give the three read time-outs their
// Win32 meaning; the same poll() watches the read's cancel signal, an eventfd.
#include "serial/serial_port_io.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>

namespace serial_io {

namespace {

// ---------------------------------------------------------------------------------------
// Opening
// ---------------------------------------------------------------------------------------

// A name is a single entry of the device folder: no separators, no "." or "..", no NUL.
bool isPlainEntryName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

int toFd(PortHandle port) {
    if (port < 0 || port > std::numeric_limits<int>::max()) return -1;
    return static_cast<int>(port);
}

// The group that may use a device: its own group when that group may read and write it,
// otherwise Debian's group for serial ports.
std::string accessGroupOf(const struct stat& info) {
    constexpr mode_t groupReadWrite = S_IRGRP | S_IWGRP;
    if (info.st_gid != 0 && (info.st_mode & groupReadWrite) == groupReadWrite) {
        if (const group* entry = ::getgrgid(info.st_gid)) return entry->gr_name;
    }
    return "dialout";
}

// What a failed stat() or open() of a device means to the user.
OpenFailure failureFromErrno(int error, const std::string& path) {
    OpenFailure failure;
    failure.systemReason = std::strerror(error);
    switch (error) {
        case EACCES:
        case EPERM: {
            failure.kind = OpenFailureKind::noPermission;
            struct stat info {};
            failure.accessGroup = ::stat(path.c_str(), &info) == 0 ? accessGroupOf(info) : "dialout";
            break;
        }
        case EBUSY: failure.kind = OpenFailureKind::busy; break;
        case ENOENT:
        case ENODEV:
        case ENXIO: failure.kind = OpenFailureKind::gone; break;
        case ENOTTY:
        case ENOTDIR: failure.kind = OpenFailureKind::notASerialPort; break;
        default: failure.kind = OpenFailureKind::other; break;
    }
    return failure;
}

OpenFailure notASerialPort() {
    OpenFailure failure;
    failure.kind = OpenFailureKind::notASerialPort;
    return failure;
}

// Opens a terminal device without letting it become our controlling terminal and without
// waiting for a carrier; -1, and why, when it cannot or the path is not a terminal.
int openTerminal(const std::string& path, OpenFailure& failure) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        failure = failureFromErrno(errno, path);
        return -1;
    }
    if (!S_ISCHR(info.st_mode)) {
        failure = notASerialPort();
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        failure = failureFromErrno(errno, path);
        return -1;
    }
    termios probe{};
    if (!::isatty(fd) || ::tcgetattr(fd, &probe) != 0) {
        ::close(fd);
        failure = notASerialPort();
        return -1;
    }
    return fd;
}

// ---------------------------------------------------------------------------------------
// Line settings
// ---------------------------------------------------------------------------------------

static_assert(sizeof(termios) <= sizeof(LineSettings::native), "termios must fit the native storage");
static_assert(alignof(termios) <= alignof(std::max_align_t), "termios must fit the native alignment");

struct BaudRate {
    std::uint32_t bitsPerSecond;
    speed_t code;
};

constexpr BaudRate baudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1500000, B1500000},
    {2000000, B2000000},
};

std::optional<speed_t> speedCode(std::uint32_t bitsPerSecond) {
    for (const auto& rate : baudRates)
        if (rate.bitsPerSecond == bitsPerSecond) return rate.code;
    return std::nullopt;
}

std::uint32_t bitsPerSecond(speed_t code) {
    for (const auto& rate : baudRates)
        if (rate.code == code) return rate.bitsPerSecond;
    return 0;
}

std::optional<tcflag_t> characterSize(std::uint8_t byteSize) {
    switch (byteSize) {
        case 5: return CS5;
        case 6: return CS6;
        case 7: return CS7;
        case 8: return CS8;
        default: return std::nullopt;
    }
}

std::uint8_t byteSizeOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
        case CS5: return 5;
        case CS6: return 6;
        case CS7: return 7;
        default: return 8;
    }
}

termios nativeOf(const LineSettings& settings) {
    termios attributes{};
    std::memcpy(&attributes, settings.native.data(), sizeof attributes);
    return attributes;
}

// Raw bytes in and out: no echo, no line editing, no signals, no CR/LF translation, no
// software flow control; receiver on and the modem lines ignored so that a read never hangs up.
void makeRaw(termios& attributes) {
    attributes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                                 IXON | IXOFF | IXANY | INPCK);
    attributes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    attributes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    attributes.c_cflag |= CREAD | CLOCAL;
    // The descriptor is non-blocking: with VMIN 1 an empty queue reads as EAGAIN, so that a
    // read of 0 bytes means end of file (a hang-up).
    attributes.c_cc[VMIN] = 1;
    attributes.c_cc[VTIME] = 0;
}

// Writes the four line fields over the port's own record; false for values termios lacks.
bool applyLineFields(const LineSettings& settings, termios& attributes) {
    const auto speed = speedCode(settings.baudRate);
    const auto size = characterSize(settings.byteSize);
    if (!speed || !size || settings.parity > 2 || (settings.stopBits != 0 && settings.stopBits != 2)) return false;
    if (::cfsetispeed(&attributes, *speed) != 0 || ::cfsetospeed(&attributes, *speed) != 0) return false;
    attributes.c_cflag = (attributes.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | *size;
    attributes.c_cflag &= ~static_cast<tcflag_t>(PARENB | PARODD | CSTOPB);
    if (settings.parity == 1) attributes.c_cflag |= PARENB | PARODD;
    if (settings.parity == 2) attributes.c_cflag |= PARENB;
    if (settings.stopBits == 2) attributes.c_cflag |= CSTOPB;
    return true;
}

// tcsetattr succeeds when any part applies; compare what the port now holds.
bool lineFieldsTookEffect(int fd, const termios& wanted) {
    termios actual{};
    if (::tcgetattr(fd, &actual) != 0) return false;
    const tcflag_t fields = CSIZE | PARENB | PARODD | CSTOPB;
    return (actual.c_cflag & fields) == (wanted.c_cflag & fields) &&
           ::cfgetispeed(&actual) == ::cfgetispeed(&wanted) && ::cfgetospeed(&actual) == ::cfgetospeed(&wanted);
}

// ---------------------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------------------

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

constexpr std::uint32_t noWait = std::numeric_limits<std::uint32_t>::max();

// The deadlines of one read, as COMMTIMEOUTS define them.
struct ReadDeadlines {
    std::optional<Clock::time_point> total;  // since the call
    std::optional<Milliseconds> interval;    // after each byte, once one has come
    bool returnAtOnce = false;               // take what is there, never wait
};

ReadDeadlines deadlinesFor(const ReadTimeouts& timeouts, std::uint32_t maxBytes, Clock::time_point start) {
    ReadDeadlines deadlines;
    if (timeouts.readInterval == noWait && timeouts.readTotalMultiplier == 0 && timeouts.readTotalConstant == 0) {
        deadlines.returnAtOnce = true;
        return deadlines;
    }
    const std::uint64_t total = std::uint64_t{timeouts.readTotalMultiplier} * maxBytes + timeouts.readTotalConstant;
    if (total > 0) deadlines.total = start + Milliseconds(total);
    if (timeouts.readInterval > 0) deadlines.interval = Milliseconds(timeouts.readInterval);
    return deadlines;
}

// Milliseconds to wait for more input (-1: for ever); 0 once a deadline has passed.
int pollWaitMs(const ReadDeadlines& deadlines, std::uint32_t received, Clock::time_point lastByte) {
    if (deadlines.returnAtOnce) return 0;
    std::optional<Clock::time_point> next = deadlines.total;
    if (received > 0 && deadlines.interval) {
        const auto intervalEnd = lastByte + *deadlines.interval;
        if (!next || intervalEnd < *next) next = intervalEnd;
    }
    if (!next) return -1;
    const auto left = *next - Clock::now();
    if (left <= Clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<Milliseconds>(left).count();
    return static_cast<int>(std::min<long long>(ms, std::numeric_limits<int>::max()));
}

enum class ChunkOutcome { bytes, nothingYet, failed, portLost };

// Errors of a terminal whose device hung up or went away (a USB adapter unplugged): the
// descriptor can never deliver bytes again.
bool isLostPortError(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF || error == ENOTTY;
}

// Takes what the port holds now, after poll() reported an event.
ChunkOutcome readChunk(int fd, short events, char* buffer, std::uint32_t room, std::uint32_t& received) {
    if (events & POLLNVAL) return ChunkOutcome::portLost;
    const ssize_t n = ::read(fd, buffer, room);
    if (n > 0) {
        received += static_cast<std::uint32_t>(n);
        return ChunkOutcome::bytes;
    }
    const int error = n == 0 ? 0 : errno;
    // End of file, or nothing at all after a hang-up: the other end is gone.
    if ((n == 0 || error == EAGAIN || error == EWOULDBLOCK) && (events & POLLHUP)) return ChunkOutcome::portLost;
    if (n < 0 && isLostPortError(error)) return ChunkOutcome::portLost;
    // Nothing to read although poll() woke us is a failure only with an error.
    const bool nothingThere = n == 0 || error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
    if (nothingThere && !(events & POLLERR)) return ChunkOutcome::nothingYet;
    return ChunkOutcome::failed;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The API
// ---------------------------------------------------------------------------------------

PortHandle openPort(const PortLocations& locations, const std::string& portName, OpenFailure* failure) {
    if (!isPlainEntryName(portName)) {
        if (failure) *failure = notASerialPort();
        return invalidPortHandle;
    }
    OpenFailure why;
    const int fd = openTerminal(devicePath(locations, portName), why);
    if (fd < 0) {
        if (failure) *failure = why;
        return invalidPortHandle;
    }
    // Exclusive use: the advisory lock keeps out every other opener that locks (this program
    // in another object or process); TIOCEXCL keeps out plain opens by unprivileged programs.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (failure) *failure = failureFromErrno(errno == EWOULDBLOCK ? EBUSY : errno, "");
        ::close(fd);
        return invalidPortHandle;
    }
    ::ioctl(fd, TIOCEXCL);
    return fd;
}

bool getLineSettings(PortHandle port, LineSettings& settings) {
    termios attributes{};
    if (::tcgetattr(toFd(port), &attributes) != 0) return false;
    std::memcpy(settings.native.data(), &attributes, sizeof attributes);
    settings.baudRate = bitsPerSecond(::cfgetispeed(&attributes));
    settings.byteSize = byteSizeOf(attributes.c_cflag);
    settings.parity = (attributes.c_cflag & PARENB) ? ((attributes.c_cflag & PARODD) ? 1 : 2) : 0;
    settings.stopBits = (attributes.c_cflag & CSTOPB) ? 2 : 0;
    return true;
}

bool setLineSettings(PortHandle port, const LineSettings& settings) {
    const int fd = toFd(port);
    termios attributes = nativeOf(settings);
    if (!applyLineFields(settings, attributes)) return false;
    makeRaw(attributes);
    if (::tcsetattr(fd, TCSANOW, &attributes) != 0) return false;
    return lineFieldsTookEffect(fd, attributes);
}

bool setReadTimeouts(PortHandle port, const ReadTimeouts&) {
    // The kernel keeps no read time-outs of this kind: readPort applies them to every read.
    // Accept them for any open port.
    return ::fcntl(toFd(port), F_GETFD) != -1;
}

void raiseDtrThenRts(PortHandle port) {
    const int fd = toFd(port);
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    ::ioctl(fd, TIOCMBIS, &dtr);
    ::ioctl(fd, TIOCMBIS, &rts);
}

void discardPending(PortHandle port) { ::tcflush(toFd(port), TCIOFLUSH); }

CancelSignal::CancelSignal() {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd >= 0) handle = fd;
}

CancelSignal::~CancelSignal() {
    if (handle != noWaitable) ::close(static_cast<int>(handle));
}

// The counter only grows: the descriptor stays readable from the first raise on.
void CancelSignal::raise() {
    if (handle == noWaitable) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(handle), &one, sizeof one);
}

ReadOutcome readPort(PortHandle port, const ReadTimeouts& timeouts, char* buffer, std::uint32_t maxBytes,
                     std::uint32_t& bytesRead, const CancelSignal* cancel) {
    bytesRead = 0;
    const int fd = toFd(port);
    if (fd < 0) return ReadOutcome::portLost;
    const auto start = Clock::now();
    const ReadDeadlines deadlines = deadlinesFor(timeouts, maxBytes, start);
    std::uint32_t received = 0;
    auto lastByte = start;
    const int cancelFd = cancel ? static_cast<int>(cancel->waitable()) : -1;
    while (received < maxBytes) {
        const int waitMs = pollWaitMs(deadlines, received, lastByte);
        // Checked here too: a port that keeps waking poll() with nothing to read must not
        // hold the read past its deadline.
        if (waitMs == 0 && !deadlines.returnAtOnce) break;
        pollfd watch[2] = {{fd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
        const int ready = ::poll(watch, cancelFd >= 0 ? 2 : 1, waitMs);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return ReadOutcome::failed;
        if (ready == 0) break;  // a deadline passed
        if (watch[1].revents != 0) return ReadOutcome::cancelled;
        const ChunkOutcome outcome =
            readChunk(fd, watch[0].revents, buffer + received, maxBytes - received, received);
        if (outcome == ChunkOutcome::failed || outcome == ChunkOutcome::portLost) {
            // Bytes that came before the failure are kept; the next read reports it.
            if (received == 0) return outcome == ChunkOutcome::failed ? ReadOutcome::failed : ReadOutcome::portLost;
            break;
        }
        if (outcome == ChunkOutcome::bytes) lastByte = Clock::now();
        if (deadlines.returnAtOnce) break;
    }
    bytesRead = received;
    return ReadOutcome::read;
}

void closePort(PortHandle port) {
    const int fd = toFd(port);
    if (fd < 0) return;
    ::ioctl(fd, TIOCNXCL);  // the exclusive mode outlives this descriptor otherwise
    ::close(fd);            // also drops the lock
}

}  // namespace serial_io
