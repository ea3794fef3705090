#!/usr/bin/env bash
# Presents a pseudo-terminal as a USB serial port: builds, below ROOT, a sysfs-like tree
# (ROOT/sys) laid out as the kernel lays out a ttyUSB port, and a device folder (ROOT/dev)
# whose NAME entry links to the terminal. The front panel's serial link, pointed at these two
# roots, lists the port as "TQR350 simulator (NAME)" and opens the terminal when connecting.
#
# Usage: prepare_port_tree.sh ROOT TERMINAL [NAME]     (NAME defaults to ttyUSB0)
set -euo pipefail

usage() {
    echo "Usage: $(basename "$0") ROOT TERMINAL [NAME]" >&2
    exit 2
}
[[ $# -eq 2 || $# -eq 3 ]] || usage
root=$1
terminal=$2
name=${3:-ttyUSB0}
[[ -c $terminal ]] || { echo "$(basename "$0"): $terminal is not a terminal device" >&2; exit 2; }
[[ $name =~ ^[A-Za-z0-9_.-]+$ && $name != . && $name != .. ]] ||
    { echo "$(basename "$0"): '$name' is not a plain device name" >&2; exit 2; }

sys=$root/sys
usb_device=devices/pci0000:00/0000:00:14.0/usb1/1-1   # the USB device: ids and strings
interface=$usb_device/1-1:1.0                          # its serial interface
port=$interface/$name                                  # the usb-serial port device
tty=$port/tty/$name                                    # the tty class device

mkdir -p "$sys/bus/usb/drivers/usb" "$sys/bus/usb/drivers/ftdi_sio" "$sys/bus/usb-serial/drivers/ftdi_sio" "$sys/class/tty" \
         "$sys/$tty" "$root/dev"

attribute() { printf '%s\n' "$2" > "$sys/$1"; }
attribute "$usb_device/idVendor" 0403
attribute "$usb_device/idProduct" 6001
attribute "$usb_device/manufacturer" "Veltrane Labs"
attribute "$usb_device/product" "TQR350 simulator"
attribute "$usb_device/serial" "SIM00001"
attribute "$interface/bInterfaceNumber" 00
attribute "$tty/dev" "188:0"

# Relative links, as sysfs has them, so the tree can be moved as a whole.
link() { ln -sfn "$(realpath -m --relative-to="$sys/$(dirname "$1")" "$sys/$2")" "$sys/$1"; }
link "$usb_device/subsystem" bus/usb
link "$interface/subsystem" bus/usb
link "$usb_device/driver" bus/usb/drivers/usb
link "$interface/driver" bus/usb/drivers/ftdi_sio
link "$port/subsystem" bus/usb-serial
link "$port/driver" bus/usb-serial/drivers/ftdi_sio
link "$tty/subsystem" class/tty
link "$tty/device" "$port"
link "class/tty/$name" "$tty"

ln -sfn "$terminal" "$root/dev/$name"
