#include "web/web_outlet.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <utility>

#include <httplib.h>

#include "outlets/listen_socket.hpp"
#include "outlets/socket_error.hpp"
#include "text/console_text.hpp"
#include "web/connection_threads.hpp"
#include "web/viewer_hub.hpp"
#include "web/web_access.hpp"
#include "web/web_page.hpp"
#include "web/web_view_state.hpp"

namespace {

// Connections served at once: viewers' event streams and the page's requests.
constexpr std::size_t connectionLimit = 1024;
// Events a viewer may have waiting: a few seconds at 100 readings a second. One that falls
// further behind has stopped reading.
constexpr std::size_t viewerQueueLimit = 512;
// How long an event stream waits for an event before it sends a comment: the stream's
// keep-alive, and how soon a stop reaches it.
constexpr std::chrono::milliseconds streamWait{500};
// The shortest time between two writes to a viewer: at 100 readings a second, a few
// readings a write, each as soon as the eye can tell.
constexpr std::chrono::milliseconds writeGap{30};
constexpr time_t readTimeoutSeconds = 5;
// A viewer whose socket takes nothing for this long is gone.
constexpr time_t writeTimeoutSeconds = 5;
constexpr time_t keepAliveSeconds = 5;
constexpr std::size_t payloadLimit = 1024;
// Connections that may wait for their accept: a crowd of viewers connecting at once.
constexpr int listenBacklog = 256;

// No inline script or style, nothing from elsewhere; the page may not be framed.
constexpr const char* contentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

std::string sseEvent(const std::string& json) {
    // The JSON has no line ends (every control character is escaped), so it is one data line.
    const auto at = json.find("\"type\":\"") + 8;
    const std::string type = json.substr(at, json.find('"', at) - at);
    return "event: " + type + "\ndata: " + json + "\n\n";
}

}  // namespace

struct WebOutlet::Server {
    Server(const ChannelLimits& limits, bool portSource) : state(limits, portSource), hub(viewerQueueLimit) {}

    WebViewState state;
    ViewerHub hub;
    std::unique_ptr<httplib::Server> http;
    std::atomic<bool> listenEnded{false};
    ListenAddress address;
    WebAccess access;
    bool loopback = true;
};

WebOutlet::WebOutlet(const ChannelLimits& limits, bool portSource)
    : server(std::make_unique<Server>(limits, portSource)) {}

WebOutlet::~WebOutlet() { stop(); }

bool WebOutlet::start(const ListenAddress& address, const WebAccess& access, std::string& problem) {
    Server& s = *server;
    s.address = address;
    s.access = access;
    s.loopback = isLoopbackHost(address.host);
    const bool tls = !access.certFile.empty();
    if (tls) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        auto secure = std::make_unique<httplib::SSLServer>(access.certFile.c_str(), access.keyFile.c_str());
        if (!secure->is_valid()) {
            problem = "Cannot serve the web view over HTTPS: the certificate " + consoleSafe(access.certFile) +
                      " and key " + consoleSafe(access.keyFile) + " are not a usable pair";
            return false;
        }
        s.http = std::move(secure);
#else
        problem = "this build of tqr350 cannot serve HTTPS: its cpp-httplib has no OpenSSL";
        return false;
#endif
    } else {
        s.http = std::make_unique<httplib::Server>();
    }
    httplib::Server& http = *s.http;
    http.new_task_queue = [] { return new ConnectionThreads(connectionLimit); };
    http.set_read_timeout(readTimeoutSeconds, 0);
    http.set_write_timeout(writeTimeoutSeconds, 0);
    http.set_keep_alive_timeout(keepAliveSeconds);
    http.set_payload_max_length(payloadLimit);
    // Called for the listening socket alone: kept to widen its backlog once it listens.
    auto listening = std::make_shared<std::uintptr_t>(0);
    http.set_socket_options([listening](socket_t socket) {
        *listening = static_cast<std::uintptr_t>(socket);
        keepAddressToItself(*listening);
    });
    http.set_default_headers({{"Content-Security-Policy", contentSecurityPolicy},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Referrer-Policy", "no-referrer"},
                              {"Cache-Control", "no-store"}});
    http.set_pre_routing_handler([&s](const httplib::Request& request, httplib::Response& response) {
        if (s.loopback && !isLocalHostHeader(request.get_header_value("Host"), s.address.port)) {
            response.status = 421;
            response.set_content("This server answers only requests for localhost.\n", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!s.access.password.empty() &&
            !basicAuthorizationMatches(request.get_header_value("Authorization"), s.access.password)) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"TQR350\", charset=\"UTF-8\"");
            response.set_content("A password is needed.\n", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http.Get("/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(webPageHtml, "text/html; charset=utf-8");
    });
    http.Get("/panel.css", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(webPageStyles, "text/css; charset=utf-8");
    });
    http.Get("/panel.js", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(webPageScript, "text/javascript; charset=utf-8");
    });
    // Browsers ask for it; the page has none.
    http.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    http.Get("/api/state", [&s](const httplib::Request&, httplib::Response& response) {
        response.set_content(s.state.stateJson(s.hub.droppedCount()), "application/json");
    });
    http.Get("/api/trend", [&s](const httplib::Request& request, httplib::Response& response) {
        const std::string window = request.has_param("window") ? request.get_param_value("window") : "600";
        std::string json;
        if (!window.empty() && window.size() <= 5 && window.find_first_not_of("0123456789") == std::string::npos)
            json = s.state.trendJson(std::stol(window));
        if (json.empty()) {
            response.status = 400;
            response.set_content("window is 10, 60, 600 or 3600 seconds\n", "text/plain");
            return;
        }
        response.set_content(json, "application/json");
    });
    http.Get("/events", [&s](const httplib::Request&, httplib::Response& response) {
        auto viewer = s.hub.join(std::make_shared<const std::string>(s.state.stateJson(s.hub.droppedCount())));
        response.set_header("X-Accel-Buffering", "no");
        response.set_chunked_content_provider(
            "text/event-stream",
            [viewer, lastWrite = std::make_shared<std::chrono::steady_clock::time_point>()](
                std::size_t offset, httplib::DataSink& sink) {
                // Returns after one wait: the connection's thread comes back here while the
                // viewer watches, and leaves once it was dropped or the server stops.
                if (viewer->ended()) return false;
                // Readings that come close together go out in one write.
                const auto now = std::chrono::steady_clock::now();
                if (now - *lastWrite < writeGap) std::this_thread::sleep_for(writeGap - (now - *lastWrite));
                const auto events = viewer->take(streamWait);
                *lastWrite = std::chrono::steady_clock::now();
                if (viewer->ended()) return false;
                // The first write tells the browser to come back within a second after a restart.
                std::string text = offset == 0 ? "retry: 1000\n" : "";
                if (events.empty()) text += ": \n\n";
                for (const auto& event : events) text += sseEvent(*event);
                return sink.write(text.data(), text.size());
            },
            [&s, viewer](bool) { s.hub.leave(viewer); });
    });
    clearSocketError();
    if (!http.bind_to_port(address.host.c_str(), address.port)) {
        const std::string reason = socketErrorText();
        problem = "Cannot serve the web view on " + consoleSafe(address.text()) + ": " +
                  (reason.empty() ? std::string("the address is not usable") : reason);
        s.http.reset();
        return false;
    }
    widenListenBacklog(*listening, listenBacklog);
    std::cout << "Web view at " << (tls ? "https://" : "http://") << consoleSafe(address.text()) << "/"
              << (tls || s.loopback ? "" : " (without TLS: the password and the readings cross the network in clear)")
              << std::endl;
    listener = std::thread([this] {
        server->http->listen_after_bind();
        server->listenEnded = true;
    });
    // A stop that came before the listener runs would not reach it.
    while (!server->http->is_running() && !server->listenEnded)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void WebOutlet::publish(const std::string& event) {
    if (event.empty()) return;
    server->hub.publish(std::make_shared<const std::string>(event));
}

void WebOutlet::take(const CompleteReading& reading) { publish(server->state.takeComplete(reading)); }

void WebOutlet::channelsRead(const ChannelReadout& reading) { publish(server->state.takeChannels(reading)); }

void WebOutlet::portChanged(const std::string& portName) { publish(server->state.portChanged(portName)); }

void WebOutlet::portWaited(const std::string& portName) { publish(server->state.portWaited(portName)); }

void WebOutlet::portWaitEnded(const std::string& portName) { publish(server->state.portWaitEnded(portName)); }

void WebOutlet::stop() {
    if (!server || !server->http) return;
    server->hub.close();
    server->http->stop();
    if (listener.joinable()) listener.join();
    server->http.reset();
}
