// What the panel's LINK, CONNECT and DISCONNECT keys (and H, pause) act on: the port kept for
// the panel, or another source of readings such as a replay.
#pragma once

#include <string>

class LinkControl {
public:
    virtual ~LinkControl() = default;
    // Linked: a port open, a replay under way. The keys' meaning follows it.
    virtual bool isConnected() const = 0;
    // Waiting for a port that is not there yet counts as linked for LINK and DISCONNECT.
    virtual bool isWaiting() const = 0;
    // LINK or CONNECT while not linked; name is the port selected (unused by other sources).
    virtual void connect(const std::string& name) = 0;
    // LINK or DISCONNECT while linked or waiting.
    virtual void disconnect() = 0;
    // H: pauses or resumes where that means something (a replay); false where it does not, so
    // that H holds the glass instead.
    virtual bool pause() { return false; }
};
