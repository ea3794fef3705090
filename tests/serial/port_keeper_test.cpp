// The port keeper on a real pseudo-terminal in a prepared port tree: a lost port is waited
// for and reopened by itself, a failing port is reported once per failure, and the user's
// keys end a wait.
#include "serial/port_keeper.hpp"

#include <gtest/gtest.h>

#include "serial/port_listing.hpp"
#include "serial/port_watcher.hpp"
#include "prepared_port.hpp"
#include "serial_test_support.hpp"

namespace {

using namespace serial_test;
using Lines = std::vector<std::string>;

class PortKeeperTest : public testing::Test {
protected:
    // Hands the keeper the list as the watcher would read it now.
    bool reRead() { return keeper.applyPortList(discoverPortList(port.locations()).value()); }

    // Takes the finished reads, as the frame loop does, until one finds the port lost; tells
    // the keeper so. False when none did within a generous wait.
    bool takeReadsUntilLost() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < giveUp) {
            for (const ReadResult& read : serial.takeFinishedReads()) {
                if (read.outcome != serial_io::ReadOutcome::portLost) continue;
                keeper.portLost();
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Takes the finished reads until the console shows the line of the clearing read.
    bool takeReadsUntilCleared() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        port.send("\n");  // ends the clearing read at once
        while (std::chrono::steady_clock::now() < giveUp) {
            serial.takeFinishedReads();
            shown += console.takeOut();
            if (shown.find("Serial_win::clear() ttyUSB0 port\n") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    PreparedPort port;
    ConsoleCapture console;
    Serial_win serial{port.locations()};
    PortKeeper keeper{serial};
    std::string shown;  // what takeReadsUntilCleared saw
};

TEST_F(PortKeeperTest, ALostPortIsReopenedByItselfOnceItIsBackAndItsFailurePrintsOnce) {
    keeper.connect(PreparedPort::portName);
    ASSERT_TRUE(keeper.isConnected());
    console.takeOut();

    port.unplug();  // the hang-up: a read finds the port gone
    ASSERT_TRUE(takeReadsUntilLost());
    const std::string lost = console.takeOut();
    EXPECT_EQ(lost.substr(lost.find("Closed")), "Closed ttyUSB0 port\nWaiting for ttyUSB0\n");
    EXPECT_EQ(keeper.noticeLines(), (Lines{"ttyUSB0 was unplugged", "Waiting for ttyUSB0"}));

    // Still listed, but its device is gone: tried at each re-read, reported at the first.
    for (int reRead = 0; reRead < 3; ++reRead) {
        EXPECT_FALSE(this->reRead());
        EXPECT_FALSE(keeper.isConnected());
    }
    EXPECT_EQ(console.takeOut(), "Error: Cannot open " + port.path() + "\n");
    EXPECT_NE(console.takeErr().find("it was unplugged"), std::string::npos);
    EXPECT_TRUE(keeper.isWaiting());

    port.plugIn();  // a new terminal under the same name
    reRead();
    EXPECT_TRUE(keeper.isConnected());
    EXPECT_FALSE(keeper.isWaiting());
    EXPECT_EQ(keeper.noticeLines(), Lines{});
    EXPECT_TRUE(takeReadsUntilCleared()) << shown;
}

TEST_F(PortKeeperTest, APortAskedForBeforeItIsListedIsOpenedWhenItAppears) {
    port.unplug();
    port.unlist();
    ASSERT_TRUE(reRead());
    console.takeOut();

    keeper.connectOrWait(PreparedPort::portName);
    EXPECT_EQ(console.takeOut(), "Waiting for ttyUSB0\n");
    EXPECT_EQ(keeper.noticeLines(), Lines{"Waiting for ttyUSB0"});

    port.plugIn();
    EXPECT_TRUE(reRead());
    EXPECT_TRUE(keeper.isConnected());
    EXPECT_EQ(console.takeOut(), "Port added: TQR350 simulator (ttyUSB0)\n");
    EXPECT_TRUE(takeReadsUntilCleared()) << shown;
}

TEST_F(PortKeeperTest, AListedPortAskedForIsOpenedAtOnce) {
    keeper.connectOrWait(PreparedPort::portName);
    EXPECT_TRUE(keeper.isConnected());
    EXPECT_FALSE(keeper.isWaiting());
    EXPECT_EQ(console.takeOut(), "");
}

TEST_F(PortKeeperTest, DisconnectAndAConnectToAnotherPortEndTheWait) {
    keeper.connectOrWait("ttyUSB7");
    keeper.disconnect();
    EXPECT_FALSE(keeper.isWaiting());
    EXPECT_EQ(console.takeOut(), "Waiting for ttyUSB7\nStopped waiting for ttyUSB7\n");
    EXPECT_EQ(keeper.noticeLines(), Lines{});

    keeper.connectOrWait("ttyUSB7");
    keeper.connect(PreparedPort::portName);
    EXPECT_FALSE(keeper.isWaiting());
    EXPECT_TRUE(keeper.isConnected());
    EXPECT_EQ(console.takeOut(), "Waiting for ttyUSB7\nStopped waiting for ttyUSB7\n");
}

TEST_F(PortKeeperTest, AFailedConnectIsPrintedEachTimeTheUserAsksAndShownUntilTheListChanges) {
    port.unplug();  // listed, but its device is gone
    for (int press = 0; press < 2; ++press) {
        keeper.connect(PreparedPort::portName);
        EXPECT_EQ(console.takeOut(), "Error: Cannot open " + port.path() + "\n");
    }
    EXPECT_FALSE(keeper.isWaiting());
    EXPECT_EQ(keeper.noticeLines(), Lines{"ttyUSB0 was unplugged"});

    port.unlist();
    EXPECT_TRUE(reRead());
    EXPECT_EQ(console.takeOut(), "Port removed: ttyUSB0\nNo serial port in Vector.\n");
    EXPECT_EQ(keeper.noticeLines(), Lines{});
}

TEST_F(PortKeeperTest, FollowsTheListsTheWatcherReads) {
    PortWatcher watcher(port.locations(), std::chrono::milliseconds(20));
    port.unplug();
    port.unlist();
    // Activated by the first follow; the port's removal comes with one of its first reads.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!keeper.followPortList(watcher) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(console.takeOut(), "Port removed: ttyUSB0\nNo serial port in Vector.\n");
    EXPECT_EQ(serial.listPorts(), (PortList{{"-", "No Serial port available"}}));
}

}  // namespace
