// TQR350 front panel: a window showing the instrument's panel, driven by its serial link.
#include "front_panel.hpp"
#include "serial_win.hpp"

int main() {
    Serial_win serial;  // discovers the ports before the window opens
    return runFrontPanel(serial);
}
