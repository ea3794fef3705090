// The pseudo-terminal on which the simulator plays the instrument's serial port.
#pragma once

#include <csignal>
#include <string>

namespace simulator {

// Set by a stop signal; the waits of the terminal give up once it is set.
extern volatile std::sig_atomic_t stopRequested;

// The master side of a pseudo-terminal whose slave side plays the instrument's serial port.
// The simulator also keeps a slave descriptor of its own, never read: it keeps the terminal
// alive while no reader has it open, and it shows how many sent bytes are still unread.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal() { close(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool open(std::string& error);
    const std::string& slavePath() const { return path; }

    // Bytes sent that nobody has read yet.
    int unreadBytes() const;

    // Closing the master hangs the terminal up, and the kernel then drops what is still
    // unread; so a reader that is there first gets the time to take the last bytes.
    void hangUpWhenRead();

    // The panel never writes, but whatever comes back is read and dropped so it cannot pile up.
    void discardInput() const;

    // Sends the bytes in one write when there is room, waiting a little when the port's
    // queue is full (a reader that does not read). Returns false when they could not go.
    bool send(const std::string& bytes) const;

    // Sends bytes of any amount as fast as the reader takes them; gives up when it takes
    // nothing for 10 s or a stop signal comes. Returns false when not all went.
    bool sendAll(const std::string& bytes) const;

    void close();

private:
    bool fail(const std::string& what, std::string& error);
    bool makeRaw();
    bool waitForRoom(int milliseconds) const;

    int master = -1;
    int slave = -1;
    std::string path;
};

}  // namespace simulator
