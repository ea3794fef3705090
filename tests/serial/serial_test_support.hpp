// Helpers shared by the serial link tests: console capture, scratch folders and a real
// pseudo-terminal that plays the instrument.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "serial_win.hpp"

namespace serial_test {

namespace fs = std::filesystem;

// Collects what the code under test writes to std::cout and std::cerr.
class ConsoleCapture {
public:
    ConsoleCapture() : oldOut(std::cout.rdbuf(out.rdbuf())), oldErr(std::cerr.rdbuf(err.rdbuf())) {}
    ~ConsoleCapture() {
        std::cout.rdbuf(oldOut);
        std::cerr.rdbuf(oldErr);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Returns what was written since the last call and starts afresh.
    std::string takeOut() { return take(out); }
    std::string takeErr() { return take(err); }

private:
    static std::string take(std::ostringstream& stream) {
        std::string text = stream.str();
        stream.str({});
        return text;
    }
    std::ostringstream out;
    std::ostringstream err;
    std::streambuf* oldOut;
    std::streambuf* oldErr;
};

// A folder below /tmp, removed with everything in it.
class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "tqr350-serial-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    fs::path path;
};

// A pseudo-terminal pair. The test writes as the instrument on the master side; the port
// under test is the slave, reached through a link "ttyUSB0" in a device folder of its own.
class FakeInstrument {
public:
    static constexpr const char* portName = "ttyUSB0";

    FakeInstrument() {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        slavePath = ::ttyname(slave);
        fs::create_directory(devRoot());
        fs::create_directories(scratch.path / "sys" / "class" / "tty");
        fs::create_symlink(slavePath, devRoot() / portName);
    }
    ~FakeInstrument() {
        hangUp();
        ::close(slave);
    }
    FakeInstrument(const FakeInstrument&) = delete;
    FakeInstrument& operator=(const FakeInstrument&) = delete;

    fs::path devRoot() const { return scratch.path / "dev"; }
    serial_io::PortLocations locations() const { return {(scratch.path / "sys").string(), devRoot().string()}; }
    std::string portPath() const { return (devRoot() / portName).string(); }

    // Sends the bytes and waits until all of them wait in the port's input queue (giving up
    // after a few seconds, so that a port that never gets them fails the test, not hangs it).
    void send(const std::string& bytes) {
        const int before = pending();
        write(bytes);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (pending() < before + static_cast<int>(bytes.size()) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // Sends without waiting for the bytes to arrive.
    void write(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master, bytes.data() + done, bytes.size() - done);
            if (n <= 0) throw std::runtime_error("write to pty master failed");
            done += static_cast<std::size_t>(n);
        }
    }

    // Connects while a tick arrives every 10 ms, so that the clearing read ends a few
    // milliseconds after its purge instead of after the full time-out; the bytes left over
    // are discarded before the test goes on.
    void connectQuickly(Serial_win& serial, const std::string& tick = "~") {
        std::atomic<bool> connected{false};
        std::thread ticker([&] {
            while (!connected) {
                write(tick);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        serial.connect(portName);
        connected = true;
        ticker.join();
        ::tcflush(slave, TCIFLUSH);
    }

    // Closes the master side: the port sees a hang-up.
    void hangUp() {
        if (master >= 0) ::close(master);
        master = -1;
    }

    termios slaveSettings() const {
        termios settings{};
        ::tcgetattr(slave, &settings);
        return settings;
    }
    void setSlaveSettings(const termios& settings) { ::tcsetattr(slave, TCSANOW, &settings); }

private:
    int pending() const {
        int count = 0;
        ::ioctl(slave, FIONREAD, &count);
        return count;
    }

    ScratchDir scratch;
    int master = -1;
    int slave = -1;
    std::string slavePath;
};

// A pseudo-terminal listed as the USB port ttyUSB0 in a port tree made by the simulator's
// prepare_port_tree.sh: what the demo panel reads, laid out as sysfs and /dev lay it out.
class PreparedPort {
public:
    static constexpr const char* portName = "ttyUSB0";

    // pluggedIn false: the tree is there, but lists no port yet.
    explicit PreparedPort(bool pluggedIn = true) {
        fs::permissions(scratch.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
        fs::create_directories(scratch.path / "sys" / "class" / "tty");
        fs::create_directories(scratch.path / "dev");
        if (pluggedIn) plugIn();
    }
    ~PreparedPort() { unplug(); }
    PreparedPort(const PreparedPort&) = delete;
    PreparedPort& operator=(const PreparedPort&) = delete;

    serial_io::PortLocations locations() const { return {(scratch.path / "sys").string(), (scratch.path / "dev").string()}; }
    std::string path() const { return (scratch.path / "dev" / portName).string(); }
    const std::string& terminalPath() const { return terminal; }

    // A fresh pseudo-terminal, listed and linked as ttyUSB0 (again, after an unplug).
    void plugIn() {
        unplug();
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        terminal = ::ttyname(slave);
        const std::string command = std::string("bash '") + TQR350_PREPARE_PORT_TREE + "' '" +
                                    scratch.path.string() + "' '" + terminal + "' " + portName;
        if (std::system(command.c_str()) != 0) throw std::runtime_error("prepare_port_tree.sh failed");
    }

    // Both ends closed: the terminal's device node goes away, as a USB adapter's does; the
    // tree still lists the port until unlist().
    void unplug() {
        if (slave >= 0) ::close(slave);
        if (master >= 0) ::close(master);
        slave = master = -1;
    }

    // The port leaves the tty class, as the kernel removes an unplugged adapter's entry.
    void unlist() { fs::remove(scratch.path / "sys" / "class" / "tty" / portName); }

    // Runs work while the instrument sends a byte every 10 ms, so that a connect's clearing
    // read ends at once instead of after its full time-out.
    template <typename Work>
    void whileSending(Work work) {
        std::atomic<bool> done{false};
        const int to = master;
        std::thread ticker([&] {
            while (!done) {
                [[maybe_unused]] const ssize_t sent = ::write(to, "~", 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        work();
        done = true;
        ticker.join();
    }

private:
    ScratchDir scratch;
    int master = -1;
    int slave = -1;
    std::string terminal;
};

inline int openDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

}  // namespace serial_test
