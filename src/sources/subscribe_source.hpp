// A logger's readings from an MQTT broker as a source (--subscribe URL). LINK is lit while the
// broker is connected and the logger's status is "online"; otherwise the glass says which of
// the two is missing. The subscription lasts the whole run and comes back by itself, so the
// keys do not act on it. Payloads that are not a valid reading are counted and reported on the
// console, flood-limited, and never shown. The whole run is one connection, named after the
// prefix: its statistics lines come at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "text/console_flood_limit.hpp"
#include "sources/portless_link.hpp"
#include "panel/reading_source.hpp"
#include "mqtt/reading_subscriber.hpp"

class SubscribeSource : public ReadingSource, private LinkControl {
public:
    // The subscriber has been started; fanOut gets every valid reading, with the logger's time,
    // as a link named after the prefix.
    SubscribeSource(ReadingSubscriber& subscriber, MqttTarget target, ReadingFanOut& fanOut, std::ostream& console);

    void begin(const std::function<void()>& wake) override;
    LinkControl& keys() override { return *this; }
    bool isLinked() const override { return brokerConnected && loggerOnline; }
    void refresh(GlassTexts& glass) override;
    // The refusals' summary falls due while the window rests.
    std::chrono::milliseconds sleepLimit(std::chrono::milliseconds longest) const override;
    void end() override;

    std::uint64_t refusedCount() const { return refused; }

private:
    bool isConnected() const override { return isLinked(); }
    bool isWaiting() const override { return false; }
    void connect(const std::string&) override {}
    void disconnect() override {}

    void take(const SubscriberNews& news);
    void takeReading(const std::string& payload);
    void refuse(const std::string& problem);
    std::string statusText() const;

    ReadingSubscriber& subscriber;
    const MqttTarget target;
    PortlessLink link;
    std::ostream& console;
    ConsoleFloodLimit refusals;

    bool brokerConnected = false;
    bool awaySaid = false;
    std::string awayReason;
    std::string awayStep = "; retrying";  // or "; trying the broker at HOST:PORT" (a list of brokers)
    std::string brokerAt;  // the broker connected or tried now, HOST:PORT
    std::optional<std::string> loggerStatus;  // PREFIX/status's last payload
    bool loggerOnline = false;
    std::optional<CompleteReading> last;
    std::uint64_t lastSequence = 0;
    std::uint64_t shown = 0;
    std::uint64_t refused = 0;
};
