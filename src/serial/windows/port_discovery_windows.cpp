// Windows port discovery: the device set-up service lists the ports of the Ports class
// with their friendly names. No port is opened to list it.
#include "serial/serial_port_io.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// initguid.h makes devguid.h define GUID_DEVCLASS_PORTS here instead of only declaring it.
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace serial_io {

#ifdef _WIN64
static_assert(sizeof(SP_DEVINFO_DATA) == 32, "SP_DEVINFO_DATA of 64-bit Windows is 32 bytes long");
#endif

namespace {

constexpr DWORD friendlyNameBufferSize = 256;

// Text of one device's friendly name, or false when it has none or it does not fit.
bool readFriendlyName(HDEVINFO deviceSet, SP_DEVINFO_DATA& device, std::string& name) {
    char buffer[friendlyNameBufferSize] = {};
    if (!SetupDiGetDeviceRegistryPropertyA(deviceSet, &device, SPDRP_FRIENDLYNAME, nullptr,
                                           reinterpret_cast<PBYTE>(buffer), friendlyNameBufferSize,
                                           nullptr)) {
        return false;
    }
    // A stored text need not end in a zero byte; never read past the buffer.
    const void* end = std::memchr(buffer, '\0', sizeof buffer);
    const std::size_t length =
        end ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer) : sizeof buffer;
    name.assign(buffer, length);
    return true;
}

}  // namespace

// The device instance id holds a USB serial number only for some drivers; not read yet, so
// the port's name stands for the instrument.
std::optional<std::string> adapterSerialNumber(const PortLocations&, const std::string&) { return std::nullopt; }

bool listPortDescriptions(const PortLocations&, std::vector<std::string>& descriptions) {
    descriptions.clear();
    HDEVINFO deviceSet = SetupDiGetClassDevsA(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (deviceSet == INVALID_HANDLE_VALUE) return false;

    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof(SP_DEVINFO_DATA);
    for (DWORD index = 0; SetupDiEnumDeviceInfo(deviceSet, index, &device); ++index) {
        std::string name;
        if (readFriendlyName(deviceSet, device, name)) descriptions.push_back(std::move(name));
    }
    SetupDiDestroyDeviceInfoList(deviceSet);
    return true;
}

std::string devicePath(const PortLocations&, const std::string& portName) {
    return "\\\\.\\" + portName;
}

}  // namespace serial_io
