// The courier's side of one connection: the network thread it starts and joins, the wait for
// the TCP part of a TLS connect, and an attempt given up.
#include "mqtt/courier.hpp"

#include <mosquitto.h>

#include <cerrno>
#include <functional>
#include <system_error>

#include "mqtt/courier_network.hpp"
#include "mqtt/socket_calls.hpp"

// libmosquitto's network loop for one connection, on a thread of ours rather than through
// mosquitto_loop_start, whose thread ends without a word when a TLS handshake fails and
// reconnects by itself: the courier decides when to try again. The loop ends when the
// connection does, or at once when the courier gives the connection up (leaveNetwork, with
// mosquitto_disconnect to wake the library's wait).
void Courier::startNetworkThread() {
    leaveNetwork = false;
    try {
        network = std::thread(runNetworkLoop, client, std::ref(inbox), std::cref(leaveNetwork));
    } catch (const std::system_error& failure) {
        inbox.addEvent({CourierEvent::Kind::NetworkEnded, MOSQ_ERR_ERRNO, failure.code().value(), {}});
    }
}

// With TLS, libmosquitto 2.0 begins the handshake before the TCP connect has ended, and when
// the connect fails it tries the handshake again and again, busy, until the keep-alive time
// is over. So the courier waits for the TCP connect first (taking a stop meanwhile); false
// when it failed, with NetworkEnded posted. errorSoFar: errno after the connect call, which
// may already hold the failure.
bool Courier::tcpConnected(int errorSoFar) {
    const TcpConnectEnd end = waitForTcpConnect(mosquitto_socket(client), errorSoFar, [this] {
        for (const CourierEvent& event : inbox.take(0, Clock::now()).events) handle(event);
        return phase == Phase::running && Clock::now() < connectDeadline;
    });
    if (end.kind == TcpConnectEnd::Kind::connected) return true;
    const bool stopping = phase != Phase::running;
    if (end.kind == TcpConnectEnd::Kind::givenUp) silent = !stopping;
    const int error = end.kind == TcpConnectEnd::Kind::failed ? end.error : stopping ? 0 : ETIMEDOUT;
    inbox.addEvent({CourierEvent::Kind::NetworkEnded, MOSQ_ERR_ERRNO, error, {}});
    return false;
}

// Ends the connection under way without waiting for the broker: its network thread ends
// promptly (NetworkEnded follows).
void Courier::giveUpAttempt() {
    leaveNetwork = true;
    mosquitto_disconnect(client);
}

// The network thread ends after its connection: at once after a failure, the goodbye or a
// connect given up.
void Courier::joinNetwork() {
    if (network.joinable()) network.join();
}
