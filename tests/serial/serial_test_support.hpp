// Helpers shared by the serial link tests: scratch folders and a real pseudo-terminal that
// plays the instrument (and the tests' console capture).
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

#include "console_capture.hpp"
#include "serial/serial_win.hpp"

namespace serial_test {

namespace fs = std::filesystem;

using ::ConsoleCapture;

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

    // How many bytes wait in the port's input queue, taken by no reader.
    int pendingBytes() const { return pending(); }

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

inline int openDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

}  // namespace serial_test
