// What one re-read of the port list costs, on a desk laid out as sysfs lays one out: 32
// legacy serial ports (ttyS0 to ttyS31), 4 USB serial adapters (ttyUSB0 to ttyUSB3) and the
// 64 virtual consoles every Linux system lists in its tty class. The watcher's thread pays
// the listing; the frame thread pays taking the list, which is unchanged while nothing is
// plugged in or out.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "serial/port_keeper.hpp"
#include "serial/port_listing.hpp"
#include "serial/serial_win.hpp"

namespace {

namespace fs = std::filesystem;

// Builds a small copy of the sysfs and /dev layout in a scratch folder and owns it: the
// constructor fills it, the destructor removes it. The three kinds of port are linked into
// class/tty alike; the consoles differ in having no "device" link. Test ready() before use, as
// without a scratch folder the tree stays empty.
class DeskTree {
public:
    DeskTree() {
        std::string pattern = (fs::temp_directory_path() / "tqr350-desk-XXXXXX").string();
        // mkdtemp replaces the X's inside pattern itself, so root is taken from pattern
        // afterwards; on failure root stays empty, which is what ready() and the destructor test.
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root = pattern;
        // This folder must exist before the first call of tty(), which puts a link in it.
        fs::create_directories(sys() / "class" / "tty");
        fs::create_directories(root / "dev");
        for (int i = 0; i < 64; ++i) tty(sys() / "devices/virtual/tty", "tty" + std::to_string(i));
        device("devices/platform/serial8250", "platform", "serial8250");
        for (int i = 0; i < 32; ++i) {
            const fs::path folder = tty(sys() / "devices/platform/serial8250/tty", "ttyS" + std::to_string(i));
            fs::create_directory_symlink(sys() / "devices/platform/serial8250", folder / "device");
            std::ofstream(folder / "type") << "4\n";  // a 16550A: present
        }
        for (int i = 0; i < 4; ++i) usbAdapter(i);
    }
    ~DeskTree() {
        std::error_code ignored;
        // remove_all deletes symbolic links without following them, and with the error code it
        // reports a failure there instead of throwing from a destructor.
        if (!root.empty()) fs::remove_all(root, ignored);
    }
    serial_io::PortLocations locations() const { return {sys().string(), (root / "dev").string()}; }
    bool ready() const { return !root.empty(); }

private:
    fs::path sys() const { return root / "sys"; }

    fs::path tty(const fs::path& parent, const std::string& name) {
        const fs::path folder = parent / name;
        fs::create_directories(folder);
        fs::create_directory_symlink(folder, sys() / "class" / "tty" / name);
        return folder;
    }

    // Folders shared by several devices may exist already, but the two links may not: creating a
    // link that is there throws, so each path is passed once.
    void device(const std::string& path, const std::string& bus, const std::string& driver) {
        const fs::path folder = sys() / path;
        fs::create_directories(folder);
        fs::create_directories(sys() / "bus" / bus / "drivers" / driver);
        fs::create_directory_symlink(sys() / "bus" / bus, folder / "subsystem");
        fs::create_directory_symlink(sys() / "bus" / bus / "drivers" / driver, folder / "driver");
    }

    void usbAdapter(int number) {
        const std::string usbDevice = "devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(number + 1);
        device(usbDevice, "usb", "usb");
        // The device() call above has made the folder; an ofstream creates a file but no folders.
        std::ofstream(sys() / usbDevice / "idVendor") << "0403\n";
        std::ofstream(sys() / usbDevice / "idProduct") << "6001\n";
        std::ofstream(sys() / usbDevice / "product") << "FT232R USB UART\n";
        const std::string port = usbDevice + "/1-1:1.0/ttyUSB" + std::to_string(number);
        device(port, "usb-serial", "ftdi_sio");
        const fs::path folder = tty(sys() / port / "tty", "ttyUSB" + std::to_string(number));
        fs::create_directory_symlink(sys() / port, folder / "device");
    }

    fs::path root;
};

void reReadOfADesk(benchmark::State& state) {
    const DeskTree desk;
    if (!desk.ready()) return state.SkipWithError("no scratch folder");
    std::size_t ports = 0;
    for (auto _ : state) {
        const auto found = discoverPortList(desk.locations());
        ports = found ? found->size() : 0;
        benchmark::DoNotOptimize(found);
    }
    // 32 legacy ports and 4 adapters make 36, so a listing that counts consoles too, or fails (0),
    // ends as an error instead of a time.
    if (ports != 36) state.SkipWithError(("listed " + std::to_string(ports) + " ports, not 36").c_str());
}
BENCHMARK(reReadOfADesk)->Unit(benchmark::kMicrosecond);

void takeAnUnchangedListOfADesk(benchmark::State& state) {
    const DeskTree desk;
    if (!desk.ready()) return state.SkipWithError("no scratch folder");
    Serial_win serial(desk.locations());
    PortKeeper keeper(serial);
    // Listed once ahead of the loop, so that the time holds only the taking of the list.
    const PortList found = discoverPortList(desk.locations()).value_or(PortList{});
    for (auto _ : state) benchmark::DoNotOptimize(keeper.applyPortList(found));
}
BENCHMARK(takeAnUnchangedListOfADesk)->Unit(benchmark::kMicrosecond);

}  // namespace
