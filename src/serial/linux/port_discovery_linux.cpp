// Linux port discovery: the serial ports present are read from sysfs (class/tty), each
// with a description from its USB strings or its driver, in natural name order. No port is
// opened to list it.
#include "serial/serial_port_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <unordered_set>

namespace serial_io {

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------
// Discovery
// ---------------------------------------------------------------------------------------

// Windows hands out friendly names in a 256-byte buffer; descriptions stay within it too.
constexpr std::size_t maxDescriptionLength = 255;

// The first line of a sysfs attribute, without surrounding blanks; nothing when unreadable.
std::optional<std::string> readAttribute(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const auto last = line.find_last_not_of(" \t\r\n");
    return line.substr(first, last - first + 1);
}

// The name of the directory a sysfs link (driver, subsystem) points to; empty without one.
std::string linkTargetName(const fs::path& link) {
    std::error_code error;
    const fs::path target = fs::read_symlink(link, error);
    return error ? std::string() : target.filename().string();
}

// Device-supplied text made safe for the screen and for the name rule: control characters
// become "?", and parentheses become brackets so that only the kernel name is parenthesised.
std::string sanitizeDeviceText(const std::string& text) {
    std::string safe = text;
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) c = '?';
        else if (c == '(') c = '[';
        else if (c == ')') c = ']';
    }
    return safe;
}

// Cuts text to at most maxBytes without splitting a UTF-8 sequence.
std::string truncateUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Kernel names that the description rule could not carry back unchanged are not listed.
bool isListableName(const std::string& name) {
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '(' || c == ')' || byte < 0x20 || byte == 0x7f;
    });
}

// The tty class folder, open for the look-ups relative to it: one path step each instead of a
// walk from the root (a re-read makes two or three per entry).
class ClassFolder {
public:
    explicit ClassFolder(const fs::path& path)
        : path(path), fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~ClassFolder() {
        if (fd >= 0) ::close(fd);
    }
    ClassFolder(const ClassFolder&) = delete;
    ClassFolder& operator=(const ClassFolder&) = delete;

    // Where the link at relative leads, as a path without links: sysfs links are relative and
    // pass through real folders only, so the target joined to the link's folder and
    // normalised is the destination. A real folder in place of the link (a hand-made tree) is
    // resolved in full; nothing when neither is there.
    std::optional<fs::path> linkDestination(const fs::path& linkFolder, const std::string& relative) const {
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(fd, relative.c_str(), target, sizeof target);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof target) {
            fs::path destination = (linkFolder / std::string(target, static_cast<std::size_t>(length))).lexically_normal();
            // A target ending in ".." normalises to a path with a trailing separator.
            return destination.has_filename() ? destination : destination.parent_path();
        }
        if (length >= 0 || errno != EINVAL) return std::nullopt;  // missing: nothing behind it
        std::error_code error;
        const fs::path resolved = fs::canonical(path / relative, error);
        return error ? std::nullopt : std::optional<fs::path>(resolved);
    }

    // The device behind the entry NAME (class/tty/NAME leads to the tty's folder, whose
    // "device" link leads to the device); nothing for a tty without one (consoles, ptmx).
    std::optional<fs::path> deviceOf(const std::string& name) const {
        const auto ttyFolder = linkDestination(path, name);
        return ttyFolder ? linkDestination(*ttyFolder, name + "/device") : std::nullopt;
    }

    // A serial-core port whose UART type reads 0 has no hardware behind it (an unused ttyS slot).
    bool isAbsentUart(const std::string& name) const {
        const int file = ::openat(fd, (name + "/type").c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) return false;
        char text[8];
        const ssize_t length = ::read(file, text, sizeof text);
        ::close(file);
        return length >= 1 && text[0] == '0' && (length == 1 || text[1] == '\n');
    }

    bool isOpen() const { return fd >= 0; }

private:
    fs::path path;
    int fd;
};

// The ttys without a device behind them (consoles, ptmx, most of the tty class): the kernel
// files them under devices/virtual/tty, which one listing reads at once.
std::unordered_set<std::string> virtualTtyNames(const std::string& sysRoot) {
    std::unordered_set<std::string> names;
    std::error_code error;
    fs::directory_iterator entries(fs::path(sysRoot) / "devices" / "virtual" / "tty", error);
    for (; !error && entries != fs::directory_iterator(); entries.increment(error))
        names.insert(entries->path().filename().string());
    return names;
}

// Since Linux 6.x a serial-core port's "device" is a serial-base port device below a
// serial-base controller; the hardware device is the first ancestor outside that bus.
fs::path hardwareDevice(fs::path device) {
    for (int depth = 0; depth < 4 && linkTargetName(device / "subsystem") == "serial-base"; ++depth)
        device = device.parent_path();
    return device;
}

// The USB device (the directory holding idVendor) at or above a USB serial port device.
std::optional<fs::path> usbDeviceOf(fs::path device) {
    const std::string bus = linkTargetName(device / "subsystem");
    if (bus != "usb" && bus != "usb-serial") return std::nullopt;
    for (int depth = 0; depth < 3; ++depth) {
        std::error_code error;
        if (fs::exists(device / "idVendor", error)) return device;
        device = device.parent_path();
    }
    return std::nullopt;
}

// A USB port's description: its product string, else its manufacturer and ids.
std::string usbDescription(const fs::path& usbDevice) {
    const auto product = readAttribute(usbDevice / "product");
    if (product && !product->empty()) return *product;
    std::string text = readAttribute(usbDevice / "manufacturer").value_or("");
    const auto vendorId = readAttribute(usbDevice / "idVendor");
    const auto productId = readAttribute(usbDevice / "idProduct");
    if (vendorId && productId) text += (text.empty() ? "" : " ") + *vendorId + ":" + *productId;
    return text.empty() ? "USB Serial Port" : text;
}

// The text shown before "(name)" for one port.
std::string portDescription(const std::string& name, const fs::path& device) {
    if (const auto usbDevice = usbDeviceOf(device)) return sanitizeDeviceText(usbDescription(*usbDevice));
    if (name.rfind("ttyS", 0) == 0) return "Communications Port";
    const std::string driver = linkTargetName(hardwareDevice(device) / "driver");
    return driver.empty() ? "Serial Port" : sanitizeDeviceText(driver);
}

// "<description> (<name>)", shortened in the device's part to fit the description limit.
std::string describedName(const std::string& description, const std::string& name) {
    const std::string suffix = " (" + name + ")";
    const std::size_t room = suffix.size() < maxDescriptionLength ? maxDescriptionLength - suffix.size() : 0;
    return truncateUtf8(description, room) + suffix;
}

// Orders names as a person would: digit runs compare by value (ttyUSB2 before ttyUSB10).
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitA = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
        const bool digitB = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
        if (digitA && digitB) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
            while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
            const std::string runA = a.substr(i, endA - i);
            const std::string runB = b.substr(j, endB - j);
            const auto significantA = runA.substr(std::min(runA.find_first_not_of('0'), runA.size()));
            const auto significantB = runB.substr(std::min(runB.find_first_not_of('0'), runB.size()));
            if (significantA.size() != significantB.size()) return significantA.size() < significantB.size();
            if (significantA != significantB) return significantA < significantB;
            i = endA;
            j = endB;
        } else {
            if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
            ++i;
            ++j;
        }
    }
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;  // equal by value ("ttyS01", "ttyS1"): keep a fixed order
}

}  // namespace

bool listPortDescriptions(const PortLocations& locations, std::vector<std::string>& descriptions) {
    descriptions.clear();
    const fs::path classDir = fs::path(locations.sysRoot) / "class" / "tty";
    std::error_code error;
    fs::directory_iterator entries(classDir, error);
    const ClassFolder classFolder(classDir);
    if (error || !classFolder.isOpen()) return false;
    const auto virtualTtys = virtualTtyNames(locations.sysRoot);

    std::vector<std::pair<std::string, std::string>> found;  // (name, description)
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error) break;
        const std::string name = entries->path().filename().string();
        if (!isListableName(name) || virtualTtys.count(name) != 0) continue;
        const auto device = classFolder.deviceOf(name);
        if (!device || classFolder.isAbsentUart(name)) continue;
        found.emplace_back(name, describedName(portDescription(name, *device), name));
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return naturalLess(a.first, b.first); });
    for (auto& port : found) descriptions.push_back(std::move(port.second));
    return true;
}

std::optional<std::string> adapterSerialNumber(const PortLocations& locations, const std::string& portName) {
    if (!isListableName(portName) || portName.find('/') != std::string::npos) return std::nullopt;
    const ClassFolder classFolder(fs::path(locations.sysRoot) / "class" / "tty");
    const auto device = classFolder.isOpen() ? classFolder.deviceOf(portName) : std::nullopt;
    const auto usbDevice = device ? usbDeviceOf(*device) : std::nullopt;
    if (!usbDevice) return std::nullopt;
    auto serial = readAttribute(*usbDevice / "serial");
    if (!serial || serial->empty()) return std::nullopt;
    return sanitizeDeviceText(truncateUtf8(*serial, 64));
}

std::string devicePath(const PortLocations& locations, const std::string& portName) {
    std::string root = locations.devRoot;
    while (!root.empty() && root.back() == '/') root.pop_back();
    return root + "/" + portName;
}

}  // namespace serial_io
