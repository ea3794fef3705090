// --web [HOST:]PORT: the readings in any browser. One page (web_page.hpp) with the readout,
// the trend, the statistics, the limits and the link, live through Server-Sent Events at
// GET /events; JSON at GET /api/state and GET /api/trend?window=SECONDS. Read only: nothing
// a request says changes the program.
//
// Each connection has a thread of its own (up to a bound), so that any number of viewers,
// each holding its event stream open, leaves room for the others; a viewer that stops reading
// is dropped once its bounded queue is full (viewer_hub.hpp). The readings only update the
// view's state under its lock and queue one event for each viewer: they never wait for one.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "measure/limit_band.hpp"
#include "outlets/listen_address.hpp"
#include "outlets/reading_outlet.hpp"

struct WebAccess {
    std::string password;  // empty: none asked (loopback only)
    std::string certFile;  // with keyFile: HTTPS
    std::string keyFile;
};

class WebOutlet : public ReadingOutlet {
public:
    // portSource: the readings come from a serial port (web_view_state.hpp).
    WebOutlet(const ChannelLimits& limits, bool portSource);
    ~WebOutlet() override;  // stop()

    // Listens and starts serving. False with one line in problem (ready to follow "Error: ")
    // when the address cannot be listened on or the certificate and key are not usable.
    bool start(const ListenAddress& address, const WebAccess& access, std::string& problem);

    void take(const CompleteReading& reading) override;
    void channelsRead(const ChannelReadout& reading) override;
    void portChanged(const std::string& portName) override;
    void portWaited(const std::string& portName) override;
    void portWaitEnded(const std::string& portName) override;
    void stop() override;

private:
    struct Server;
    void publish(const std::string& event);

    std::unique_ptr<Server> server;
    std::thread listener;
};
