// Placeholder until the serial link lands: no ports, nothing opens.
#include "serial_win.hpp"

Serial_win::Serial_win() : Serial_win(serial_io::PortLocations{}) {}
Serial_win::Serial_win(serial_io::PortLocations where) : locations(std::move(where)) {
    ports.emplace_back("-", "No Serial port available");
}
Serial_win::~Serial_win() { disconnect(); }
void Serial_win::connect(std::string) {}
void Serial_win::disconnect() {}
bool Serial_win::isConnected() const { return status.connected == 1; }
PortList Serial_win::listPorts() const { return ports; }
ReadResult Serial_win::readData() { return {}; }
