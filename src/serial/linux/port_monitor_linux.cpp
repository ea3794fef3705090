// udev's monitor of the "tty" subsystem: an event comes once udev has made (or removed) the
// device's node, so the port can be opened when its "add" arrives. Without a udev daemon the
// monitor would open but stay silent, so none is made then.
#include "serial/port_monitor.hpp"

#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// Where the udev daemon listens: absent when none runs.
constexpr const char* udevControl = "/run/udev/control";

class UdevPortMonitor : public PortMonitor {
public:
    UdevPortMonitor(udev* context, udev_monitor* monitor, int interruptFd)
        : context(context), monitor(monitor), interruptFd(interruptFd) {}

    ~UdevPortMonitor() override {
        udev_monitor_unref(monitor);
        udev_unref(context);
        ::close(interruptFd);
    }

    Outcome waitForChange(std::optional<std::chrono::milliseconds> limit) override {
        pollfd watched[2] = {{udev_monitor_get_fd(monitor), POLLIN, 0}, {interruptFd, POLLIN, 0}};
        const int timeout = limit && limit->count() < 0x7fffffff ? static_cast<int>(limit->count()) : -1;
        int ready = 0;
        do ready = ::poll(watched, 2, timeout);
        while (ready < 0 && errno == EINTR);
        if (ready < 0) return Outcome::unavailable;
        if (watched[1].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t taken = ::read(interruptFd, &count, sizeof count);
        }
        if (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return Outcome::unavailable;
        if (watched[0].revents == 0) return Outcome::quiet;
        // Every event waiting now: a plug-in may bring several.
        bool any = false;
        while (udev_device* device = udev_monitor_receive_device(monitor)) {
            udev_device_unref(device);
            any = true;
        }
        return any ? Outcome::changed : Outcome::quiet;
    }

    void interrupt() override {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(interruptFd, &one, sizeof one);
    }

private:
    udev* context;
    udev_monitor* monitor;
    int interruptFd;
};

}  // namespace

std::unique_ptr<PortMonitor> PortMonitor::open(const serial_io::PortLocations& locations) {
    if (locations.sysRoot != "/sys" || locations.devRoot != "/dev") return nullptr;
    if (::access(udevControl, F_OK) != 0) return nullptr;
    udev* context = udev_new();
    if (context == nullptr) return nullptr;
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    const int interruptFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (monitor == nullptr || interruptFd < 0 ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        if (interruptFd >= 0) ::close(interruptFd);
        if (monitor != nullptr) udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevPortMonitor>(context, monitor, interruptFd);
}
