/*
 * Keeps a broker connection alive on a thread of its own and turns what happens there into news
 * for the owner. The thread connects, runs the library's loop and, when the link ends, reports why
 * and tries again; the library's callbacks run inside that loop and call back into the object.
 * News passes through one queue under a mutex, which the owner empties in a single call. The
 * link's own state is touched by the network thread alone and needs no lock. Stopping sets a flag,
 * joins the thread and then destroys the client.
 */
#include "mqtt/reading_subscriber.hpp"

#include <mosquitto.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "text/console_text.hpp"
#include "mqtt/courier.hpp"  // connectTimeout, as the publisher gives up a connect
#include "mqtt/link_reasons.hpp"
#include "mqtt/mqtt_client_setup.hpp"

namespace {

constexpr int keepAliveSeconds = 10;
constexpr int loopWaitMilliseconds = 100;  // how soon a stop is noticed
constexpr auto firstRetryDelay = std::chrono::seconds(1);
constexpr auto longestRetryDelay = std::chrono::seconds(30);
constexpr std::size_t statusTextLimit = 40;

// The user data is the object's own address, given to the library in start(), so the object must
// stay in place while the client exists.
ReadingSubscriber& subscriberOf(void* userData) { return *static_cast<ReadingSubscriber*>(userData); }

void onConnect(mosquitto*, void* userData, int code) { subscriberOf(userData).connectedNow(code); }

void onMessage(mosquitto*, void* userData, const mosquitto_message* message) {
    // The library keeps ownership of the message, so what is needed from it is copied during this
    // call.
    if (message && message->topic)
        subscriberOf(userData).messageArrived(message->topic, message->payload, message->payloadlen, message->retain);
}

// Only errors are kept, as a possible reason for a failed connect or a lost link.
void onLog(mosquitto*, void* userData, int level, const char* text) {
    if (level == MOSQ_LOG_ERR && text) subscriberOf(userData).libraryErrorLogged(libraryDetail(text));
}

}  // namespace

// At least 1, so that a limit of 0 still leaves room for the newest item.
ReadingSubscriber::ReadingSubscriber(std::size_t payloadLimit, std::size_t queueLimit)
    : payloadLimit(payloadLimit), queueLimit(std::max<std::size_t>(queueLimit, 1)) {}

ReadingSubscriber::~ReadingSubscriber() { stop(); }

void ReadingSubscriber::setWake(std::function<void()> wakeOwner) {
    const std::lock_guard<std::mutex> lock(mutex);
    wake = std::move(wakeOwner);
}

bool ReadingSubscriber::start(const PublishSetup& setup, std::string& problem) {
    initMosquittoOnce();
    // Copied before the thread starts; from then on the network thread may change its host and
    // port.
    target = setup.target;
    for (const std::string& topic : {target.readingsTopic(), target.statusTopic()}) {
        if (mosquitto_sub_topic_check2(topic.c_str(), topic.size()) != MOSQ_ERR_SUCCESS) {
            problem = "Cannot subscribe to the topic " + consoleEcho(topic);
            return false;
        }
    }
    client = mosquitto_new(nullptr, true, this);
    if (!client) {
        problem = std::string("Cannot set up the MQTT client: ") + std::strerror(errno);
        return false;
    }
    // Clears the pointer as well, since stop() destroys any client it still finds.
    const auto refuse = [&](const std::string& what, int code) {
        problem = "Cannot set up the MQTT client: " + what + ": " + withoutFinalStop(mosquitto_strerror(code));
        mosquitto_destroy(client);
        client = nullptr;
        return false;
    };
    int code = mosquitto_threaded_set(client, true);
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    if (code == MOSQ_ERR_SUCCESS) code = mosquitto_int_option(client, MOSQ_OPT_TCP_NODELAY, 1);
    if (code != MOSQ_ERR_SUCCESS) return refuse("options", code);
    std::string failedStep;
    code = setLoginAndTls(client, setup, failedStep);
    if (code != MOSQ_ERR_SUCCESS) return refuse(failedStep, code);
    mosquitto_connect_callback_set(client, onConnect);
    mosquitto_message_callback_set(client, onMessage);
    mosquitto_log_callback_set(client, onLog);
    // Queued from the caller's thread before the network thread exists, so it comes ahead of any
    // news of the link.
    if (!setup.notice.empty()) post({SubscriberNews::Kind::Notice, setup.notice, 0, {}});
    // Reset before the thread starts, or run() would end at once after an earlier stop().
    stopping = false;
    try {
        network = std::thread([this] { run(); });
    } catch (const std::system_error& failure) {
        problem = std::string("Cannot start subscribing: ") + failure.what();
        mosquitto_destroy(client);
        client = nullptr;
        return false;
    }
    return true;
}

void ReadingSubscriber::stop() {
    // The flag must be set before the join, and the client must outlive the thread, which uses it
    // until run() returns. Calling this again, or without a start, does no harm: there is no
    // thread to join and no client to destroy.
    stopping = true;
    if (network.joinable()) network.join();
    if (client) mosquitto_destroy(client);
    client = nullptr;
}

std::vector<SubscriberNews> ReadingSubscriber::news(std::size_t& dropped) {
    const std::lock_guard<std::mutex> lock(mutex);
    // Items and count are taken under one lock, so the count belongs to the gap before exactly
    // these items.
    std::vector<SubscriberNews> taken(std::make_move_iterator(queue.begin()), std::make_move_iterator(queue.end()));
    queue.clear();
    dropped = droppedCount;
    droppedCount = 0;
    return taken;
}

void ReadingSubscriber::post(SubscriberNews item) {
    std::function<void()> wakeOwner;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        // Counts all kinds of news, but only readings and too-long notes can be pushed out. With a
        // limit of 3 and a queue of Connected, Reading, Reading, the first Reading goes. If
        // nothing but link news and notices is waiting, the queue grows past the limit.
        if (queue.size() >= queueLimit) {
            // The oldest reading goes; a change of the link's state is never dropped.
            const auto oldest = std::find_if(queue.begin(), queue.end(), [](const SubscriberNews& news) {
                return news.kind == SubscriberNews::Kind::Reading || news.kind == SubscriberNews::Kind::TooLong;
            });
            if (oldest != queue.end()) {
                queue.erase(oldest);
                ++droppedCount;
            }
        }
        queue.push_back(std::move(item));
        // Copied under the lock but called after it is released, so that the owner's function may
        // call news() without blocking on the same mutex.
        wakeOwner = wake;
    }
    if (wakeOwner) wakeOwner();
}

void ReadingSubscriber::connectedNow(int code) {
    // The reason is kept for lostOrFailed(). A non-empty refusal also tells run() that the broker
    // did answer, so the attempt isn't reported as a silent one.
    if (code != 0) {
        refusal = mosquitto_connack_string(code);
        return;
    }
    connected = true;
    // A clean session: the subscriptions are made again at every connect.
    const char* topics[] = {nullptr, nullptr};
    // The two strings must live until the subscribe call returns, because the array holds only
    // pointers into them.
    const std::string readings = target.readingsTopic();
    const std::string status = target.statusTopic();
    topics[0] = readings.c_str();
    topics[1] = status.c_str();
    // Asks for both topics in one request with QoS 1. The cast is there because the library's
    // parameter type isn't const.
    mosquitto_subscribe_multiple(client, nullptr, 2, const_cast<char* const*>(topics), 1, 0, nullptr);
    post({SubscriberNews::Kind::Connected, target.hostAndPort(), 0, {}});
}

void ReadingSubscriber::messageArrived(const std::string& topic, const void* payload, int length, bool retained) {
    // A negative length is treated as 0 before the conversion, which would otherwise make it a
    // huge size.
    const auto size = static_cast<std::size_t>(std::max(length, 0));
    const char* bytes = static_cast<const char*>(payload);
    if (topic == target.statusTopic()) {
        // The retained status is how the link's state is known at a subscription.
        std::string text(bytes, std::min(size, statusTextLimit));
        post({SubscriberNews::Kind::LoggerStatus, consoleSafe(text), size, {}});
    } else if (topic == target.readingsTopic()) {
        // A retained reading is an old one the broker keeps, handed over again at every
        // subscription: not a reading the logger takes now.
        if (retained) {
            if (!retainedReadingSaid)
                post({SubscriberNews::Kind::Notice,
                      "MQTT: a retained reading on " + topic + " was not taken as live", 0, {}});
            retainedReadingSaid = true;
            return;
        }
        // For a payload over the limit only its length is passed on.
        if (size > payloadLimit) post({SubscriberNews::Kind::TooLong, {}, size, {}});
        else post({SubscriberNews::Kind::Reading, std::string(bytes, size), size, {}});
    }
}

void ReadingSubscriber::libraryErrorLogged(const std::string& detail) {
    // The first error of an attempt is kept and later ones are ignored; run() clears it before the
    // next attempt.
    if (libraryError.empty()) libraryError = detail;
}

// Why the attempt or the connection ended, once per attempt.
SubscriberNews ReadingSubscriber::lostOrFailed(int code, int systemError) const {
    // Has to be called before the next attempt resets connected, refusal and libraryError, since
    // the wording rests on all three.
    const std::string reason = linkFailureReason(code, systemError, refusal, libraryError, target.host);
    return {SubscriberNews::Kind::Away,
            (connected ? "connection lost: " : "cannot connect to the broker at " + target.hostAndPort() + ": ") + reason,
            0, {}};
}

void ReadingSubscriber::run() {
    using Clock = std::chrono::steady_clock;
    auto retryDelay = std::chrono::duration_cast<Clock::duration>(firstRetryDelay);
    while (!stopping) {
        // Each attempt starts with a clean slate, or the reason of an earlier failure would be
        // reported for this one.
        connected = false;
        refusal.clear();
        libraryError.clear();
        errno = 0;
        // Success here means only that the attempt has begun; the broker's answer arrives through
        // onConnect inside the loop below. errno is saved right after each library call, before
        // another call can change it.
        int code = mosquitto_connect_async(client, target.host.c_str(), target.port, keepAliveSeconds);
        int systemError = errno;
        const Clock::time_point deadline = Clock::now() + connectTimeout;
        bool silent = false;
        while (code == MOSQ_ERR_SUCCESS && !stopping) {
            // Waits up to 100 ms for traffic, then returns so that the stop flag and the deadline
            // are looked at again. Any result but success ends the attempt.
            code = mosquitto_loop(client, loopWaitMilliseconds, 1);
            systemError = errno;
            // The deadline counts only while there has been neither an acceptance nor a refusal;
            // an established connection is not bound by it.
            if (!connected && refusal.empty() && Clock::now() >= deadline) {
                silent = true;
                break;
            }
        }
        if (stopping || silent) {
            // The extra pass through the loop gives the library a chance to send the disconnect
            // packet.
            mosquitto_disconnect(client);
            mosquitto_loop(client, loopWaitMilliseconds, 1);
        }
        if (stopping) break;
        SubscriberNews away = silent ? SubscriberNews{SubscriberNews::Kind::Away,
                                                      "the broker at " + target.hostAndPort() + " did not answer within " +
                                                          std::to_string(connectTimeout.count()) + " s",
                                                      0, {}}
                                     : lostOrFailed(code, systemError);
        // A connection that was made, however short, brings the wait back to 1 s and starts the
        // count of failures afresh.
        if (connected) {
            retryDelay = firstRetryDelay;
            failedInARow = 0;
        }
        // A list of brokers: the next at once, the growing wait once each has failed in a row.
        if (target.brokers.size() > 1) {
            // The index wraps round to the start of the list. The target changes before the news
            // is posted, so that next names the broker about to be tried.
            brokerIndex = (brokerIndex + 1) % target.brokers.size();
            target.host = target.brokers[brokerIndex].host;
            target.port = target.brokers[brokerIndex].port;
            away.next = target.hostAndPort();
            post(std::move(away));
            // With three brokers, failures 1 and 2 go straight on to the next broker, and failure
            // 3 falls through to the wait.
            if (++failedInARow % target.brokers.size() != 0) continue;
        } else {
            post(std::move(away));
        }
        // Uses the current delay, then doubles it for next time: 1, 2, 4, 8, 16 and then 30 s,
        // where it stays. The wait is slept in slices of 100 ms so that a stop is noticed soon.
        const Clock::time_point retryAt = Clock::now() + retryDelay;
        retryDelay = std::min<Clock::duration>(retryDelay * 2, longestRetryDelay);
        while (!stopping && Clock::now() < retryAt) std::this_thread::sleep_for(std::chrono::milliseconds(loopWaitMilliseconds));
    }
}

bool startSubscribing(ReadingSubscriber& subscriber, const PublishOptions& options, std::string& problem) {
    PublishSetup setup;
    // The options are checked first, so a refused setup creates neither client nor thread.
    if (!preparePublishing(options, std::getenv(passwordVariable), setup, problem)) return false;
    return subscriber.start(setup, problem);
}
