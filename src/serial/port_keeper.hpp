// Keeps the link to a port: connects and disconnects for the user, takes each new port list,
// and when an open port is lost (or the port asked for at start is not there yet) waits for
// a port of that name to be listed and opens it by itself. Also keeps what the display glass
// is to say about the port. Lives on the thread that owns the Serial_win; needs no window.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "serial/connect_attempt.hpp"
#include "serial/link_control.hpp"
#include "serial/port_types.hpp"

class PortWatcher;
class Serial_win;

class PortKeeper : public LinkControl {
public:
    explicit PortKeeper(Serial_win& serial);

    // Told of each wait: the port's name and true when one starts; false when it ends
    // without that port opening (the user's disconnect, a connect to another port). A wait
    // that ends in the port opening is told by the port's own notice.
    using WaitNotice = std::function<void(const std::string& portName, bool waiting)>;
    void setWaitNotice(WaitNotice notice) { waitNotice = std::move(notice); }

    // The user's connect (CONNECT, or LINK with no port open). A connect to another port
    // than the one waited for ends the wait; one to that port tries it now, and the wait
    // goes on when it fails. Failures are printed.
    void connect(const std::string& portName) override;

    // The user's disconnect (DISCONNECT, or LINK while a port is open or waited for): closes
    // the open port, or ends the wait.
    void disconnect() override;

    // Connects to the port when it is listed and opens; otherwise waits for it (--port NAME).
    void connectOrWait(const std::string& portName);

    // The open port was lost (a read said so, and the port was closed): waits for it.
    void portLost();

    // A list of the ports present (without the stand-in entry), from each re-read: replaces
    // the serial link's list, printing what changed, and while waiting tries the port when it
    // is listed. True when the list changed.
    bool applyPortList(const PortList& found);

    // Applies every list the watcher has read, in order, and keeps it re-reading only while
    // no port is open (retrying while a port waited for failed to open). True when the list
    // changed.
    bool followPortList(PortWatcher& watcher);

    bool isConnected() const override;
    bool isWaiting() const override { return waitingFor.has_value(); }
    // The port waited for; empty when there is no wait.
    std::string waitedPort() const { return waitingFor.value_or(""); }

    // What the glass says about the port, one line each: the last failure or loss, then
    // "Waiting for " + the name while waiting. Empty when there is nothing to say.
    std::vector<std::string> noticeLines() const;

    Serial_win& serial() { return link; }
    const Serial_win& serial() const { return link; }

private:
    void startWaiting(const std::string& portName);
    void stopWaiting();
    // Opens the port; failure lines are printed unless they repeat the last ones printed
    // (the same failure, again at the next re-read). True when the port opened.
    bool attempt(const std::string& portName, bool printAlways);

    Serial_win& link;
    std::optional<std::string> waitingFor;
    WaitNotice waitNotice;
    std::string eventNotice;                     // the last failure or loss, for the glass
    std::vector<ConsoleLine> printedDuringWait;  // the failure lines printed last
};
