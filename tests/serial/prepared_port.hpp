// A pseudo-terminal that a port tree made by the simulator's prepare_port_tree.sh lists as a
// USB port: the serial tests plug it in and out as a user plugs an adapter.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "serial_test_support.hpp"

namespace serial_test {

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

    // Sends bytes as the instrument.
    void send(const std::string& bytes) {
        [[maybe_unused]] const ssize_t sent = ::write(master, bytes.data(), bytes.size());
    }

private:
    ScratchDir scratch;
    int master = -1;
    int slave = -1;
    std::string terminal;
};

}  // namespace serial_test
