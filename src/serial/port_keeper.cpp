/*
 * Moves the link between connected, idle and waiting for a named port. The user's connect, a
 * start-up request and each new port list open the port through attempt, which ends the wait on
 * success and leaves it untouched on failure. A lost port starts a wait, and followPortList then
 * feeds it with lists from the watcher until the port opens. Everything runs on the owner's
 * thread, so the state has no lock.
 */
#include "serial/port_keeper.hpp"

#include <algorithm>
#include <iostream>
#include <utility>

#include "text/console_text.hpp"
#include "serial/open_failure_advice.hpp"
#include "serial/port_watcher.hpp"
#include "serial/serial_win.hpp"

namespace {

bool isListed(const PortList& ports, const std::string& portName) {
    return std::any_of(ports.begin(), ports.end(), [&](const auto& port) { return port.first == portName; });
}

std::string waitingLine(const std::string& portName) { return "Waiting for " + portName; }

}  // namespace

PortKeeper::PortKeeper(Serial_win& serial) : link(serial) {}

bool PortKeeper::isConnected() const { return link.isConnected(); }

void PortKeeper::connect(const std::string& portName) {
    if (link.isConnected()) return;
    if (waitingFor && *waitingFor != portName) stopWaiting();
    attempt(portName, true);
}

void PortKeeper::disconnect() {
    if (link.isConnected()) {
        link.disconnect();
        eventNotice.clear();
    } else if (waitingFor) {
        stopWaiting();
    }
}

void PortKeeper::connectOrWait(const std::string& portName) {
    if (link.isConnected()) return;
    if (waitingFor && *waitingFor != portName) stopWaiting();
    // The wait starts only after the failed attempt, and startWaiting keeps printedDuringWait, so
    // the first retry with the same failure prints nothing new.
    if (isListed(link.listPorts(), portName) && attempt(portName, !waitingFor)) return;
    if (!waitingFor) startWaiting(portName);
}

void PortKeeper::portLost() {
    // The link must already be closed when a loss is told; while it is open the call does nothing.
    if (link.isConnected()) return;
    const std::string portName = link.lastPortName();
    // Forgetting the old lines lets the first failure after this loss be printed, even if it
    // equals one from before.
    printedDuringWait.clear();
    if (!waitingFor) startWaiting(portName);
    eventNotice = portUnpluggedNotice(portName);
}

bool PortKeeper::applyPortList(const PortList& found) {
    const bool changed = link.updatePorts(found);
    // A changed list makes an old failure or loss out of date, but during a wait the notice still
    // says why the port is awaited.
    if (changed && !waitingFor) eventNotice.clear();
    if (waitingFor && !link.isConnected() && isListed(found, *waitingFor)) attempt(*waitingFor, false);
    return changed;
}

bool PortKeeper::followPortList(PortWatcher& watcher) {
    bool changed = false;
    // applyPortList stands left of the || on purpose: the other way round, lists after the first
    // change would be skipped.
    for (const PortList& found : watcher.takeLists()) changed = applyPortList(found) || changed;
    // A port waited for that is listed but failed to open is tried again at each re-read, as
    // the list may stay the same until it opens (its permissions come a moment late, say).
    watcher.setActive(!link.isConnected(), waitingFor.has_value() && !printedDuringWait.empty());
    return changed;
}

std::vector<std::string> PortKeeper::noticeLines() const {
    std::vector<std::string> lines;
    if (!eventNotice.empty()) lines.push_back(eventNotice);
    if (waitingFor) lines.push_back(waitingLine(*waitingFor));
    return lines;
}

void PortKeeper::startWaiting(const std::string& portName) {
    waitingFor = portName;
    std::cout << waitingLine(consoleSafe(portName)) << std::endl;
    if (waitNotice) waitNotice(portName, true);
}

void PortKeeper::stopWaiting() {
    std::cout << "Stopped waiting for " << consoleSafe(*waitingFor) << std::endl;
    // The name is copied before the reset because waitNotice needs it, and the notice comes last
    // so that a callback already sees the wait ended.
    const std::string portName = *waitingFor;
    waitingFor.reset();
    printedDuringWait.clear();
    eventNotice.clear();
    if (waitNotice) waitNotice(portName, false);
}

bool PortKeeper::attempt(const std::string& portName, bool printAlways) {
    ConnectAttempt outcome = link.tryConnectInBackground(portName);
    if (outcome.connected) {
        waitingFor.reset();
        printedDuringWait.clear();
        eventNotice.clear();
        return true;
    }
    // The comparison must come before the move below. A port that fails the same way at three
    // re-reads prints its lines once; a different failure is printed again.
    if (printAlways || outcome.failureLines != printedDuringWait) printConsoleLines(outcome.failureLines);
    printedDuringWait = std::move(outcome.failureLines);
    eventNotice = std::move(outcome.notice);
    return false;
}
