// The outlets that speak HTTP (--metrics, --influx, --web): a build with cpp-httplib.
#include <algorithm>
#include <cstdlib>

#include "readings/channel_decoder.hpp"
#include "outlets/influx_outlet.hpp"
#include "spool/reading_spool.hpp"
#include "text/console_text.hpp"
#include "outlets/metrics_outlet.hpp"
#include "measure/limit_band.hpp"
#include "app/outlet_factories.hpp"
#include "readings/reading_assembler.hpp"
#include "web/web_access.hpp"
#include "web/web_outlet.hpp"

// Returns true with prepared untouched when --metrics was not given, and false with problem filled
// when it is refused. Nothing listens yet: the address is opened only when prepared.start is
// called.
bool prepareMetricsOutlet(const CommandLine& commandLine, const OutletContext& context, PreparedOutlet& prepared,
                    std::string& problem) {
    if (!commandLine.metricsAddress) return true;
    ListenAddress address;
    if (!parseListenAddress(*commandLine.metricsAddress, address, problem)) {
        problem = "--metrics " + problem;
        return false;
    }
    // The counters are functions, so the outlet gets the count of the moment it asks, not the one
    // at start.
    MetricsCounters counters;
    counters.unreadableLines = [] { return unreadableLineReports().linesGiven(); };
    counters.droppedReadings = [] { return droppedReadingReports().linesGiven(); };
    // Without --record, or without a row counter in the context, recordedRows stays an empty
    // function.
    if (commandLine.recordPath && context.recordedRows) {
        // The pointer is copied out because the lambda outlives this call and must not hold on to
        // the context reference. The counter itself has to live as long as the outlet does.
        std::atomic<std::uint64_t>* rows = context.recordedRows;
        // Relaxed is enough for a lone count: no other data is read on the strength of it.
        counters.recordedRows = [rows] { return rows->load(std::memory_order_relaxed); };
    }
    if (commandLine.publishUrl && context.publisherGauges) {
        const PublisherGauges* link = context.publisherGauges;
        // Readings waiting and readings sent but not yet settled are given as one number: 3 queued
        // and 2 in flight make 5.
        counters.mqttLink = [link] { return MqttLinkState{link->connected, link->queued + link->inFlight, link->dropped}; };
    }
    // The limits were checked with the other options; refused ones never come this far.
    auto outlet = std::make_unique<MetricsOutlet>(std::move(counters), parseLimits(commandLine.limits).limits);
    // Taken before the move, which leaves the local pointer null. The start function uses this
    // plain pointer, so it may be called only while the outlet in prepared exists.
    MetricsOutlet* metrics = outlet.get();
    prepared.outlet = std::move(outlet);
    prepared.start = [metrics, address](std::string& reason) { return metrics->start(address, reason); };
    return true;
}

// Follows the same two steps as the metrics outlet: target, TLS support and spool folder are
// checked here, while opening the spool and starting the writer wait for prepared.start.
bool prepareInfluxOutlet(const CommandLine& commandLine, const OutletContext&, PreparedOutlet& prepared,
                   std::string& problem) {
    if (!commandLine.influxUrl) return true;
    InfluxTarget target;
    // The token can come from a file or from the environment; an empty file name stands for no
    // --influx-token-file, and getenv gives null when the variable is not set.
    if (!prepareInflux(*commandLine.influxUrl, commandLine.influxTokenFile.value_or(""),
                       std::getenv(influxTokenVariable), target, problem))
        return false;
    if (target.tls && !InfluxOutlet::canUseTls()) {
        problem = "this build of tqr350 cannot write to https:// databases: its cpp-httplib has no OpenSSL";
        return false;
    }
    // From here on an empty name means that no spool was asked for.
    const std::string spoolFolder = commandLine.spoolFolder.value_or("");
    std::string reason;
    if (!spoolFolder.empty() && !ReadingSpool::checkFolder(spoolFolder, influxSpoolFile, reason)) {
        problem = "Cannot use the spool folder " + consoleSafe(spoolFolder) + ": " + reason;
        return false;
    }
    // With a spool the queue in memory only bridges a write under way (the courier is busy
    // while the database answers): the spool's bound is the one that counts.
    auto outlet = std::make_unique<InfluxOutlet>(
        InfluxOutlet::ConsoleLines{}, spoolFolder.empty() ? InfluxOutlet::defaultQueueLimit
                                                          : std::max(InfluxOutlet::defaultQueueLimit, commandLine.spoolMax));
    InfluxOutlet* influx = outlet.get();
    prepared.outlet = std::move(outlet);
    // The spool is attached before the outlet starts; when that fails, why holds the reason and
    // start is not reached. Target, folder and limit are copied, as the command line may be gone
    // by then.
    prepared.start = [influx, target, spoolFolder, limit = commandLine.spoolMax](std::string& why) {
        if (!spoolFolder.empty() && !influx->useSpool(spoolFolder, limit, why)) return false;
        influx->start(target);
        return true;
    };
    return true;
}

// Checks the text alone and builds no outlet; the parsed address is thrown away.
std::optional<std::string> metricsAddressProblem(const std::string& text) {
    ListenAddress address;
    std::string problem;
    if (parseListenAddress(text, address, problem)) return std::nullopt;
    return "--metrics " + problem;
}

std::optional<std::string> influxUrlProblem(const std::string& url) {
    InfluxTarget target;
    std::string problem;
    if (parseInfluxUrl(url, target, problem)) return std::nullopt;
    // The parser's problem reads on after the URL, so the URL is put in front of it, passed
    // through consoleSafe for printing.
    return "--influx " + consoleSafe(url) + " " + problem;
}

// The password is read before the host is judged, because the rule for hosts other than loopback
// depends on whether there is one. As with the other outlets, listening begins only in
// prepared.start.
bool prepareWebOutlet(const CommandLine& commandLine, const OutletContext&, PreparedOutlet& prepared,
                      std::string& problem) {
    if (!commandLine.webAddress) return true;
    ListenAddress address;
    if (!parseListenAddress(*commandLine.webAddress, address, problem)) {
        problem = "--web " + problem;
        return false;
    }
    WebAccess access;
    if (commandLine.webPasswordFile && !readWebPassword(*commandLine.webPasswordFile, access.password, problem))
        return false;
    // Anyone on the network could watch: a password is needed there.
    if (!isLoopbackHost(address.host) && access.password.empty()) {
        problem = "--web " + consoleSafe(address.text()) +
                  " is reachable from other machines: it needs --web-password-file FILE";
        return false;
    }
    access.certFile = commandLine.webCertFile.value_or("");
    access.keyFile = commandLine.webKeyFile.value_or("");
    const LimitsParse limits = parseLimits(commandLine.limits);  // refused before, by the fan-out
    // True only when the readings come from a serial port, neither from a recording nor from a
    // broker.
    const bool portSource = !commandLine.replayPath && !commandLine.subscribeUrl;
    auto outlet = std::make_unique<WebOutlet>(limits.limits, portSource);
    WebOutlet* web = outlet.get();
    prepared.outlet = std::move(outlet);
    prepared.start = [web, address, access](std::string& reason) { return web->start(address, access, reason); };
    return true;
}
