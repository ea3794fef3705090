#include "broker_fixture.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <mosquitto.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <unordered_set>

#ifndef TQR350_MOSQUITTO_BROKER
#error "TQR350_MOSQUITTO_BROKER must name the mosquitto broker"
#endif

extern char** environ;

namespace {

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void initLibraryOnce() {
    static const int initialised = mosquitto_lib_init();
    (void)initialised;
}

}  // namespace

pid_t spawn(const std::vector<std::string>& arguments, const std::string& logFile) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ADD_FAILURE() << "Cannot start " << arguments[0] << ": " << std::strerror(error);
        return -1;
    }
    return pid;
}

bool acceptsConnections(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return accepted;
}


bool waitForLineWith(WaitQueue<std::string>& lines, const std::string& text) {
    const auto has = [&](const auto& all) {
        for (const std::string& line : all)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    return has(lines.waitUntil(has));
}

std::size_t countLinesWith(const std::vector<std::string>& lines, const std::string& text) {
    std::size_t count = 0;
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos) ++count;
    return count;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tqr350-publish-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    folder = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void TempDir::write(const std::string& name, const std::string& contents) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << contents;
}

bool runProgram(const std::vector<std::string>& arguments, const std::string& logFile) {
    const pid_t pid = spawn(arguments, logFile);
    if (pid < 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    ADD_FAILURE() << arguments[0] << " failed:\n" << readWhole(logFile);
    return false;
}

int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("no free loopback port: " + std::string(std::strerror(errno)));
    }
    close(fd);
    return ntohs(address.sin_port);
}

TestBroker::TestBroker(const TempDir& dir, const std::string& settings)
    : folder(dir.path()), configFile(dir.file("mosquitto.conf")), logFile(dir.file("broker.log")),
      listenPort(freeLoopbackPort()) {
    std::string config = "listener " + std::to_string(listenPort) + " 127.0.0.1\n";
    // Started as root, mosquitto would switch to the user "mosquitto", who may not read this folder.
    if (const passwd* me = getpwuid(geteuid())) config += std::string("user ") + me->pw_name + "\n";
    config += "log_dest stdout\nlog_type all\n";
    config += settings;
    dir.write("mosquitto.conf", config);
}

TestBroker::~TestBroker() {
    stop();
    if (testing::Test::HasFailure()) std::cerr << "--- broker log (" << logFile << ")\n" << readWhole(logFile);
}

bool TestBroker::start() {
    if (pid > 0) return true;
    pid = spawn({TQR350_MOSQUITTO_BROKER, "-c", configFile}, logFile);
    if (pid < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (acceptsConnections(listenPort)) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            ADD_FAILURE() << "The broker ended at start:\n" << readWhole(logFile);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "The broker did not accept connections on port " << listenPort;
    return false;
}

void TestBroker::stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid = -1;
}

TestSubscriber::TestSubscriber(int port, std::string topicFilter, SubscriberOptions options,
                               const std::pair<std::string, std::string>& certificate)
    : filter(std::move(topicFilter)) {
    initLibraryOnce();
    client = mosquitto_new(options.clientId.empty() ? nullptr : options.clientId.c_str(), options.cleanSession, this);
    if (!client) throw std::runtime_error("mosquitto_new failed");
    if (!options.caFile.empty() && mosquitto_tls_set(client, options.caFile.c_str(), nullptr,
                                                       certificate.first.empty() ? nullptr : certificate.first.c_str(),
                                                       certificate.second.empty() ? nullptr : certificate.second.c_str(),
                                                       nullptr))
        throw std::runtime_error("mosquitto_tls_set failed");
    mosquitto_connect_callback_set(client, onConnect);
    mosquitto_subscribe_callback_set(client, onSubscribe);
    mosquitto_message_callback_set(client, onMessage);
    mosquitto_reconnect_delay_set(client, 1, 1, false);
    mosquitto_connect_async(client, "127.0.0.1", port, 10);
    mosquitto_loop_start(client);
}

TestSubscriber::~TestSubscriber() {
    mosquitto_disconnect(client);
    mosquitto_loop_stop(client, false);
    mosquitto_destroy(client);
}

void TestSubscriber::onConnect(mosquitto* client, void* self, int code) {
    if (code == 0) mosquitto_subscribe(client, nullptr, static_cast<TestSubscriber*>(self)->filter.c_str(), 1);
}

void TestSubscriber::onSubscribe(mosquitto*, void* self, int messageId, int, const int*) {
    static_cast<TestSubscriber*>(self)->subscriptions.push(messageId);
}

void TestSubscriber::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    Received item;
    item.topic = message->topic;
    item.payload.assign(static_cast<const char*>(message->payload), static_cast<std::size_t>(message->payloadlen));
    item.qos = message->qos;
    item.retained = message->retain;
    static_cast<TestSubscriber*>(self)->received.push(std::move(item));
}

bool TestSubscriber::waitUntilSubscribed() {
    return !subscriptions.waitUntil([](const auto& all) { return !all.empty(); }).empty();
}

std::vector<Received> TestSubscriber::waitForMessages(const std::string& topic, std::size_t count) {
    const auto onTopic = [&](const auto& all) {
        std::vector<Received> found;
        for (const Received& item : all)
            if (item.topic == topic) found.push_back(item);
        return found;
    };
    // Cheap first: the count of all messages bounds the count on the topic.
    return onTopic(received.waitUntil([&](const auto& all) { return all.size() >= count && onTopic(all).size() >= count; }));
}

std::vector<std::string> TestSubscriber::waitForDistinctPayloads(const std::string& topic, std::size_t count) {
    const auto firstArrivals = [&](const auto& all) {
        std::vector<std::string> payloads;
        std::unordered_set<std::string> seen;
        for (const Received& item : all)
            if (item.topic == topic && seen.insert(item.payload).second) payloads.push_back(item.payload);
        return payloads;
    };
    return firstArrivals(
        received.waitUntil([&](const auto& all) { return all.size() >= count && firstArrivals(all).size() >= count; }));
}

bool TestSubscriber::waitForPayload(const std::string& topic, const std::string& payload) {
    const auto has = [&](const auto& all) {
        for (const Received& item : all)
            if (item.topic == topic && item.payload == payload) return true;
        return false;
    };
    return has(received.waitUntil(has));
}

SilentListener::SilentListener() {
    listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 16) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ADD_FAILURE() << "Cannot listen on loopback: " << std::strerror(errno);
        return;
    }
    fcntl(listener, F_SETFL, O_NONBLOCK);
    listenPort = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    for (int connection : taken) close(connection);
    if (listener >= 0) close(listener);
}

std::size_t SilentListener::connectionsTaken() {
    for (int connection; (connection = accept(listener, nullptr, nullptr)) >= 0;) {
        fcntl(connection, F_SETFL, O_NONBLOCK);
        taken.push_back(connection);
        closed.push_back(false);
    }
    return taken.size();
}

std::size_t SilentListener::connectionsOpen() {
    connectionsTaken();
    std::size_t open = 0;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        char block[4096];
        ssize_t count = -1;
        while (!closed[i] && (count = read(taken[i], block, sizeof block)) != 0) {
            if (count < 0 && errno != EINTR) {
                closed[i] = errno != EAGAIN && errno != EWOULDBLOCK;
                break;
            }
        }
        if (count == 0) closed[i] = true;
        if (!closed[i]) ++open;
    }
    return open;
}
