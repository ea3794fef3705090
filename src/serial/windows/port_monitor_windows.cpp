// Device-change messages for COM port interfaces (GUID_DEVINTERFACE_COMPORT), received by a
// message-only window of the watching thread: the window is made in that thread's first wait,
// since its messages arrive in the queue of the thread that made it.
#include "serial/port_monitor.hpp"

#include <windows.h>
#include <dbt.h>

namespace {

constexpr const wchar_t* windowClassName = L"tqr350-port-monitor";

// GUID_DEVINTERFACE_COMPORT (ntddser.h, whose other declarations need the driver kit's types).
const GUID comPortInterface = {0x86e0d1e0, 0x8089, 0x11d0, {0x9c, 0xe4, 0x08, 0x00, 0x3e, 0x30, 0x1f, 0x73}};

LRESULT CALLBACK monitorWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE && (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
        auto* changed = reinterpret_cast<bool*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (changed != nullptr) *changed = true;
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class DeviceChangeMonitor : public PortMonitor {
public:
    explicit DeviceChangeMonitor(HANDLE interruptEvent) : interruptEvent(interruptEvent) {}

    ~DeviceChangeMonitor() override {
        // The watching thread has ended, and its window with it; the registration goes here.
        if (registration != nullptr) UnregisterDeviceNotification(registration);
        CloseHandle(interruptEvent);
    }

    Outcome waitForChange(std::optional<std::chrono::milliseconds> limit) override {
        if (window == nullptr && !listen()) return Outcome::unavailable;
        const DWORD timeout = limit && limit->count() < 0x7fffffff ? static_cast<DWORD>(limit->count()) : INFINITE;
        const DWORD woken = MsgWaitForMultipleObjectsEx(1, &interruptEvent, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (woken == WAIT_FAILED) return Outcome::unavailable;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        if (!changed) return Outcome::quiet;
        changed = false;
        return Outcome::changed;
    }

    void interrupt() override { SetEvent(interruptEvent); }

private:
    bool listen() {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = monitorWindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = windowClassName;
        RegisterClassExW(&windowClass);  // fails harmlessly when a monitor before registered it
        window = CreateWindowExW(0, windowClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 windowClass.hInstance, nullptr);
        if (window == nullptr) return false;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&changed));
        DEV_BROADCAST_DEVICEINTERFACE_W filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = comPortInterface;
        registration = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
        return registration != nullptr;
    }

    HANDLE interruptEvent;
    HWND window = nullptr;
    HDEVNOTIFY registration = nullptr;
    bool changed = false;
};

// Wine takes the registration but sends no device-change message when a COM port comes or
// goes: there the list is re-read on the timer, as where no monitor can be had.
bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

std::unique_ptr<PortMonitor> PortMonitor::open(const serial_io::PortLocations&) {
    if (underWine()) return nullptr;
    const HANDLE interruptEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (interruptEvent == nullptr) return nullptr;
    return std::make_unique<DeviceChangeMonitor>(interruptEvent);
}
