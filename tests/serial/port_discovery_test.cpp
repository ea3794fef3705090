// Port discovery from prepared sysfs trees laid out as the kernel lays them out, the rule
// that takes a port's name from its description, and the error report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <optional>

#include "serial/port_description.hpp"
#include "serial/report_error.hpp"
#include "serial_test_support.hpp"

namespace {

using namespace serial_test;

using Attributes = std::map<std::string, std::string>;

// A small sysfs: devices/ with their attributes and subsystem/driver links, bus/ for the
// links to point at, and class/tty/ with one link per tty.
class SysfsTree {
public:
    std::string root() const { return scratch.path.string(); }

    // A device folder below devices/, on a bus, bound to a driver (when one is named).
    void device(const std::string& path, const std::string& bus, const std::string& driver,
                const Attributes& attributes = {}) {
        const fs::path folder = devices() / path;
        fs::create_directories(folder);
        linkTo(folder / "subsystem", scratch.path / "bus" / bus);
        if (!driver.empty()) linkTo(folder / "driver", scratch.path / "bus" / bus / "drivers" / driver);
        // Each attribute becomes a file holding its value and a line end, as in sysfs. The
        // expected descriptions contain no line end, so discovery has to drop it.
        for (const auto& [name, value] : attributes) std::ofstream(folder / name) << value << "\n";
    }

    // A tty below its device; uartType is the serial-core "type" attribute, when it has one.
    void tty(const std::string& devicePath, const std::string& name, std::optional<int> uartType = std::nullopt) {
        const fs::path folder = devices() / devicePath / "tty" / name;
        fs::create_directories(folder);
        // This link leads from the tty back to its device, from where discovery can reach the
        // driver and the attributes in the folders above.
        linkTo(folder / "device", devices() / devicePath);
        if (uartType) std::ofstream(folder / "type") << *uartType << "\n";
        classLink(folder, name);
    }

    // A tty with no device behind it (consoles, the pty multiplexer).
    void virtualTty(const std::string& name) {
        // No "device" link is made here, and that is what sets these ttys apart from the real
        // ports.
        const fs::path folder = devices() / "virtual" / "tty" / name;
        fs::create_directories(folder);
        classLink(folder, name);
    }

    // A USB device with one interface; returns the interface's path.
    std::string usbInterface(const std::string& port, const std::string& driver, const Attributes& attributes) {
        // Port "2" gives the device folder 1-2 and, below it, the interface folder 1-2:1.0. The
        // attributes go to the device alone, so a reader starting at the interface has to climb
        // one folder to find them.
        const std::string usbDevice = "pci0000:00/0000:00:14.0/usb1/1-" + port;
        device(usbDevice, "usb", "usb", attributes);
        const std::string interface = usbDevice + "/1-" + port + ":1.0";
        device(interface, "usb", driver);
        return interface;
    }

    // A USB serial converter (FTDI, CP210x, ...): interface, usb-serial port, tty.
    void usbSerialPort(const std::string& port, const std::string& driver, const std::string& name,
                       const Attributes& attributes) {
        // The tty's device is this usb-serial folder, two folders below the USB device with the
        // attributes. A CDC ACM tty sits on the interface itself, only one folder below, so
        // discovery has to cope with both depths.
        const std::string serialPort = usbInterface(port, driver, attributes) + "/" + name;
        device(serialPort, "usb-serial", driver);
        tty(serialPort, name);
    }

    // A serial-core port as Linux 6.x registers it: hardware device, serial-base controller
    // and port devices, then the tty.
    void serialCorePort(const std::string& hardware, const std::string& bus, const std::string& driver,
                        const std::string& name, int line, int uartType) {
        device(hardware, bus, driver);
        const std::string base = fs::path(hardware).filename().string();
        const std::string controller = hardware + "/" + base + ":0";
        device(controller, "serial-base", "ctrl");
        const std::string port = controller + "/" + base + ":0." + std::to_string(line);
        device(port, "serial-base", "port");
        tty(port, name, uartType);
    }

private:
    fs::path devices() const { return scratch.path / "devices"; }

    static void linkTo(const fs::path& link, const fs::path& target) {
        // The target is created first so that no link dangles; a folder that already exists is
        // left as it is. The link itself must be new, since create_symlink throws on an existing
        // one, so a device path can be set up only once per tree.
        fs::create_directories(target);
        fs::create_directories(link.parent_path());
        // The link text is relative to the link's own folder, as in sysfs: class/tty/ttyS0 points
        // to ../../devices/ and so on.
        fs::create_symlink(target.lexically_relative(link.parent_path()), link);
    }

    void classLink(const fs::path& ttyFolder, const std::string& name) {
        linkTo(scratch.path / "class" / "tty" / name, ttyFolder);
    }

    ScratchDir scratch;
};

// "Build: Dec 5 2026 at 07:04:09": month abbreviation, day, year, time, single blanks.
bool isBuildLine(const std::string& line) {
    // Extraction skips any run of blanks, so "Dec  5" with two blanks still parses here. The
    // comparison at the end rebuilds the line with single blanks and refuses it, along with a
    // wrong label or trailing text.
    std::istringstream parts(line);
    std::string label, month, at, time;
    int day = 0;
    int year = 0;
    if (!(parts >> label >> month >> day >> year >> at >> time)) return false;
    const std::string months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec";
    // The length is tested first, which keeps the two index accesses inside the string.
    const bool timeShaped = time.size() == 8 && time[2] == ':' && time[5] == ':' &&
                            std::all_of(time.begin(), time.end(), [](char c) { return c == ':' || std::isdigit(static_cast<unsigned char>(c)); });
    // The length test is needed because find alone would accept a piece of a name, such as "an"
    // from "Jan".
    return month.size() == 3 && months.find(month) != std::string::npos && day >= 1 && day <= 31 && year >= 1000 &&
           year <= 9999 && timeShaped &&
           line == "Build: " + month + " " + std::to_string(day) + " " + std::to_string(year) + " at " + time;
}

// The console must already be capturing when this is called, because the error output of the
// constructor is checked here. Standard output is left for the caller to take.
PortList discoveredPorts(const SysfsTree& tree, ConsoleCapture& console) {
    Serial_win serial(serial_io::PortLocations{tree.root(), "/dev"});
    EXPECT_EQ(console.takeErr(), "");
    return serial.listPorts();
}

TEST(PortDiscovery, ListsRealPortsInNaturalOrderWithTheirDescriptions) {
    SysfsTree tree;
    for (const char* name : {"console", "ptmx", "tty", "tty0", "tty1"}) tree.virtualTty(name);
    tree.usbSerialPort("2", "ftdi_sio", "ttyUSB10",
                       {{"idVendor", "0403"}, {"idProduct", "6001"}, {"manufacturer", "FTDI"}, {"product", "FT232R USB UART"}});
    // Without a product text the description is put together from the manufacturer and the two
    // ids: "Silicon Labs 10c4:ea60".
    tree.usbSerialPort("4", "cp210x", "ttyUSB2", {{"idVendor", "10c4"}, {"idProduct", "ea60"}, {"manufacturer", "Silicon Labs"}});
    // A CDC ACM port's device is the USB interface itself.
    tree.tty(tree.usbInterface("3", "cdc_acm", {{"idVendor", "2e8a"}, {"idProduct", "000a"}, {"product", "Probe (ttyUSB7)\tv2\a"}}),
             "ttyACM0");
    // UART type 4 marks a port to be listed, while type 0 on the next line keeps ttyS1 out of the
    // expected list.
    tree.serialCorePort("pnp0/00:00", "pnp", "serial", "ttyS0", 0, 4);
    tree.serialCorePort("platform/serial8250", "platform", "serial8250", "ttyS1", 1, 0);  // no UART behind it
    tree.serialCorePort("platform/30860000.serial", "platform", "imx-uart", "ttymxc0", 0, 62);
    // The layout before Linux 6.x: the port's device is the hardware device.
    tree.device("platform/fe201000.serial", "platform", "uart-pl011");
    tree.tty("platform/fe201000.serial", "ttyAMA0", 32);

    ConsoleCapture console;
    // Natural order puts ttyUSB2 before ttyUSB10, which a plain text comparison would reverse. In
    // the ttyACM0 entry the product's parentheses become brackets and its control characters
    // become question marks; otherwise the name rule, which takes the first parentheses, would
    // find ttyUSB7 instead of ttyACM0.
    const PortList expected = {
        {"ttyACM0", "Probe [ttyUSB7]?v2? (ttyACM0)"},
        {"ttyAMA0", "uart-pl011 (ttyAMA0)"},
        {"ttyS0", "Communications Port (ttyS0)"},
        {"ttyUSB2", "Silicon Labs 10c4:ea60 (ttyUSB2)"},
        {"ttyUSB10", "FT232R USB UART (ttyUSB10)"},
        {"ttymxc0", "imx-uart (ttymxc0)"},
    };
    EXPECT_EQ(discoveredPorts(tree, console), expected);
    EXPECT_EQ(console.takeOut(), "");
}

TEST(PortDiscovery, NoRealPortGivesThePlaceholder) {
    SysfsTree tree;
    tree.virtualTty("tty0");
    // The tree is not empty, but both ttys are left out: tty0 has no device and ttyS1 has UART
    // type 0.
    tree.serialCorePort("platform/serial8250", "platform", "serial8250", "ttyS1", 1, 0);

    ConsoleCapture console;
    EXPECT_EQ(discoveredPorts(tree, console), (PortList{{"-", "No Serial port available"}}));
    EXPECT_EQ(console.takeOut(), "No serial port in Vector.\n");
}

TEST(PortDiscovery, AnUnreadableTtyClassIsReportedThenGivesThePlaceholder) {
    // An empty folder has no class/tty at all, which is a failure to read and not just a list
    // without ports, hence the three report lines before the usual message.
    ScratchDir emptySys;
    ConsoleCapture console;
    Serial_win serial(serial_io::PortLocations{emptySys.path.string(), "/dev"});

    EXPECT_EQ(serial.listPorts(), (PortList{{"-", "No Serial port available"}}));
    std::istringstream out(console.takeOut());
    std::string line;
    std::getline(out, line);
    EXPECT_EQ(line, "Invalid Handle.");
    std::getline(out, line);
    EXPECT_TRUE(isBuildLine(line)) << line;
    std::getline(out, line);
    const std::string fileLineEnd = "serial_win.cpp:";
    const auto at = line.find(fileLineEnd);
    // Searching backwards from position 0 can match only at the start of the line.
    EXPECT_EQ(line.rfind("File: ", 0), 0u) << line;  // the path as the compiler was given it
    // The test must stop here when the file name is missing, since adding to npos would wrap
    // around to a small offset.
    ASSERT_NE(at, std::string::npos) << line;
    const std::string lineNumber = line.substr(at + fileLineEnd.size());
    // all_of is true for an empty range, so emptiness is tested separately.
    EXPECT_TRUE(!lineNumber.empty() && std::all_of(lineNumber.begin(), lineNumber.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) << line;
    std::getline(out, line);
    EXPECT_EQ(line, "No serial port in Vector.");
    EXPECT_FALSE(std::getline(out, line));
}

TEST(PortDiscovery, ALongProductStringIsShortenedWholeCharactersFirstAndKeepsTheName) {
    SysfsTree tree;
    std::string product;
    // The product comes to 400 bytes. The suffix takes 10 of the 255 allowed, leaving 245, and
    // whole two-byte characters can fill at most 244 of them.
    for (int i = 0; i < 200; ++i) product += "\xc3\xa9";  // "é", two bytes each
    tree.usbSerialPort("2", "ftdi_sio", "ttyUSB0", {{"idVendor", "0403"}, {"idProduct", "6001"}, {"product", product}});

    ConsoleCapture console;
    const PortList ports = discoveredPorts(tree, console);
    ASSERT_EQ(ports.size(), 1u);
    const std::string& description = ports[0].second;
    const std::string suffix = " (ttyUSB0)";
    EXPECT_EQ(ports[0].first, "ttyUSB0");
    EXPECT_LE(description.size(), 255u);
    // The subtraction below is unsigned and would wrap around for a description shorter than the
    // suffix.
    ASSERT_GT(description.size(), suffix.size());
    const std::string shortened = description.substr(0, description.size() - suffix.size());
    EXPECT_EQ(description.substr(shortened.size()), suffix);
    EXPECT_EQ(shortened, product.substr(0, shortened.size()));
    // An even length of a prefix made of two-byte characters means that none was cut in half.
    EXPECT_EQ(shortened.size() % 2, 0u);
}

struct NameRuleCase {
    std::string description;
    // An empty name and no name are different results: "Empty ()" gives "", a text without a
    // usable pair gives nullopt.
    std::optional<std::string> portName;
};

class PortNameRule : public testing::TestWithParam<NameRuleCase> {};

TEST_P(PortNameRule, TakesTheTextBetweenTheFirstOpeningAndTheFirstClosingParenthesis) {
    EXPECT_EQ(portNameInDescription(GetParam().description), GetParam().portName);
}

// Both positions are searched from the start of the text. "((COM5))" therefore keeps its second
// opening parenthesis, and in "Backwards ) then (COM4)" the first closing one comes too early, so
// the later complete pair does not count.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, PortNameRule,
    testing::Values(NameRuleCase{"USB Serial Port (COM3)", "COM3"},
                    NameRuleCase{"Communications Port (COM1) (COM2)", "COM1"},
                    NameRuleCase{"((COM5))", "(COM5"},
                    NameRuleCase{"Empty ()", ""},
                    NameRuleCase{"Backwards ) then (COM4)", std::nullopt},
                    NameRuleCase{"Open only (COM6", std::nullopt},
                    NameRuleCase{"Close only COM7)", std::nullopt},
                    NameRuleCase{"No parentheses", std::nullopt},
                    NameRuleCase{"", std::nullopt}));

// The compiler's __DATE__ pads a one-digit day with a blank, while isBuildLine accepts single
// blanks only.
TEST(BuildDate, SpacePaddedDaysLoseTheirPadding) {
    EXPECT_EQ(buildDateText("Dec  5 2026"), "Dec 5 2026");
    EXPECT_EQ(buildDateText("Dec 15 2026"), "Dec 15 2026");
}

}  // namespace
