// The courier's network side: the client's callbacks, which only post the network thread's
// news to the inbox, and the network thread's loop for one connection.
#pragma once

#include <atomic>

#include "mqtt/publisher_inbox.hpp"

struct mosquitto;

// The keep-alive the courier asks of the broker, and the network loop's longest wait.
inline constexpr int keepAliveSeconds = 10;

// Sets the client's callbacks, which post the network thread's news to the inbox (its user
// data). Before the courier runs.
void setCourierCallbacks(mosquitto* client);

// The network thread's body for one connection: until the connection ends, or at once when
// leave is set (the socket is then shut down, which the library cannot do mid-handshake);
// posts NetworkEnded.
void runNetworkLoop(mosquitto* client, PublisherInbox& inbox, const std::atomic<bool>& leave);
