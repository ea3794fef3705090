/*
 * Turns the subscriber's news into the panel's texts, console lines and readings for the outlets.
 * Each refresh first applies the news in order through take, which tracks the broker and the
 * logger's status and sends payloads on to takeReading, and only then draws, so the glass shows
 * the state after the latest item. A reading that passes the sequence check becomes the one shown
 * and goes to the link; the others are refused or passed over. Begin opens the link before the
 * wake is set, and end closes it last.
 */
#include "sources/subscribe_source.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "readings/channel_readout.hpp"
#include "panel/glass_text.hpp"
#include "mqtt/reading_message.hpp"
#include "panel/status_line.hpp"
#include "text/counted_text.hpp"

namespace {

constexpr const char* onlineText = "online";

std::u32string glassString(const std::string& utf8) { return wrapToGlass(utf8, statusLineColumns); }

std::string heldBackLine(std::uint64_t count) {
    return "MQTT: " + countedText(count, "more refused message") + " not shown\n";
}

}  // namespace

// The link is named from the member target, not from the parameter, which has been moved from by
// then. This relies on target being declared before link in the class, since members are
// initialised in that order.
SubscribeSource::SubscribeSource(ReadingSubscriber& readingSubscriber, MqttTarget mqttTarget, ReadingFanOut& fanOut,
                                 std::ostream& consoleStream)
    : subscriber(readingSubscriber),
      target(std::move(mqttTarget)),
      link(target.prefix, fanOut),
      console(consoleStream),
      refusals(consoleStream, heldBackLine) {}

void SubscribeSource::begin(const std::function<void()>& wake) {
    link.open();
    subscriber.setWake(wake);
}

// The wake is taken away before the subscriber stops. Refusals still held back are printed before
// the total, and the total counts those the flood limit kept off the console too.
void SubscribeSource::end() {
    subscriber.setWake({});
    subscriber.stop();
    refusals.reportAllHeldBack();
    if (refused > 0)
        console << "MQTT: " << refused << " message" << (refused == 1 ? " was" : "s were") << " refused on "
                << target.readingsTopic() << std::endl;
    link.close();
}

void SubscribeSource::refresh(GlassTexts& glass) {
    std::size_t dropped = 0;
    for (const SubscriberNews& news : subscriber.news(dropped)) take(news);
    if (dropped > 0)
        console << "MQTT: " << countedText(dropped, "reading") << " dropped: the panel fell behind the broker"
                << std::endl;
    refusals.reportHeldBack();
    if (!isLinked()) {
        glass.status = glassString(statusText());
        glass.readout.clear();
        glass.footnote.clear();
        return;
    }
    glass.status.clear();
    glass.readout = last ? composeReadout({last->hundredths[0], last->hundredths[1], last->hundredths[2],
                                           last->hundredths[3]})
                         : noDataReadout();
    std::string footnote = target.prefix + " at " + target.hostAndPort() + ": " + countedText(shown, "reading");
    if (refused > 0) footnote += ", " + std::to_string(refused) + " refused";
    glass.footnote = glassString(footnote);
}

std::chrono::milliseconds SubscribeSource::sleepLimit(std::chrono::milliseconds longest) const {
    const auto due = refusals.untilSummaryDue();
    if (!due) return longest;
    // Rounded up, so that the wake finds the summary due.
    return std::min(longest, std::chrono::ceil<std::chrono::milliseconds>(*due));
}

// Connected and LoggerStatus together decide isLinked. A new connection forgets the logger's
// status, so the link stays unlit until that status arrives again.
void SubscribeSource::take(const SubscriberNews& news) {
    switch (news.kind) {
        case SubscriberNews::Kind::Connected:
            brokerConnected = true;
            brokerAt = news.text;
            awaySaid = false;
            loggerStatus.reset();  // the retained status comes again with the subscription
            loggerOnline = false;
            console << "MQTT: connected to " << news.text << std::endl;
            break;
        case SubscriberNews::Kind::Away:
            brokerConnected = false;
            awayReason = news.text;
            awayStep = news.next.empty() ? "; retrying" : "; trying the broker at " + news.next;
            if (!news.next.empty()) brokerAt = news.next;
            // Only the first Away after a connection is printed; retries update the reason and the
            // next step on the glass without filling the console.
            if (!awaySaid) console << "MQTT: " << news.text << awayStep << std::endl;
            awaySaid = true;
            break;
        case SubscriberNews::Kind::LoggerStatus:
            // An empty loggerStatus differs from every text, so the first status after each
            // connection is printed even when it repeats the earlier one.
            if (loggerStatus != news.text)
                console << "MQTT: the logger on " << target.prefix << " is " << news.text << std::endl;
            loggerStatus = news.text;
            loggerOnline = news.text == onlineText;
            break;
        case SubscriberNews::Kind::Reading: takeReading(news.text); break;
        case SubscriberNews::Kind::TooLong: refuse("too long (" + std::to_string(news.size) + " bytes)"); break;
        case SubscriberNews::Kind::Notice: console << news.text << std::endl; break;
    }
}

void SubscribeSource::takeReading(const std::string& payload) {
    ReadingMessage message;
    std::string problem;
    if (!readReadingMessage(payload, message, problem)) {
        refuse(problem);
        return;
    }
    // QoS 1 may bring a reading twice (sent again after a lost link or on the next broker of
    // a list): a repeat, no later than the last shown, is passed over quietly. A logger that
    // starts again counts from 1.
    if (message.sequence <= lastSequence) {
        // With sequence 40 shown last, 39 or 40 completed no later than it is a repeat and is
        // dropped uncounted. Completed later, sequence 1 is accepted as a restart and lastSequence
        // falls to 1, while 7 is refused. Before the first reading, last is empty and no times are
        // compared.
        if (last && message.reading.completedAt <= last->completedAt) return;
        if (message.sequence != 1) {
            refuse("seq " + std::to_string(message.sequence) + " came before");
            return;
        }
    }
    lastSequence = message.sequence;
    last = message.reading;
    ++shown;
    link.take(message.reading);
}

void SubscribeSource::refuse(const std::string& problem) {
    ++refused;
    refusals.print("MQTT: a message on " + target.readingsTopic() + " was refused: " + problem + "\n");
}

// Called while the link is unlit. The broker is checked first, because without it the logger's
// status says nothing current; an empty awayReason means that no attempt has failed yet.
std::string SubscribeSource::statusText() const {
    if (!brokerConnected) {
        if (awayReason.empty()) return "Connecting to the broker at " + target.hostAndPort() + "...";
        return "The broker is away: " + awayReason + awayStep;
    }
    if (!loggerStatus) return "Connected to " + brokerAt + "; waiting for the logger on " + target.prefix;
    return "The logger on " + target.prefix + " is " + *loggerStatus;
}
