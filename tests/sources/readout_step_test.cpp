// The readout step on the real serial object, reading a pseudo-terminal that plays the
// instrument, and a real recording.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "feed/reading_fan_out.hpp"
#include "outlets/csv/recorder_outlet.hpp"
#include "serial/serial_win.hpp"
#include "serial_test_support.hpp"
#include "sources/serial_source.hpp"

namespace {

// Every read that ended since the last frame is shown and recorded, in the order the reads
// came; the readout is left as the last of them shows it.
TEST(ReadoutStep, HandlesEveryReadThatEndedSinceTheLastFrameInOrder) {
    serial_test::FakeInstrument instrument;
    serial_test::ConsoleCapture console;
    Serial_win serial(instrument.locations());
    serial.connectInBackground(serial_test::FakeInstrument::portName);
    instrument.write("\n");  // ends the clearing read
    const std::string recording = (std::filesystem::temp_directory_path() /
                                   ("tqr350-readout-step-" + std::to_string(::getpid()) + ".csv")).string();
    std::filesystem::remove(recording);
    ReadingFanOut fanOut;
    auto recorder = std::make_unique<RecorderOutlet>(nullptr);
    ASSERT_TRUE(recorder->start(recording));
    fanOut.add(std::move(recorder));
    // Two reads, each ended by a pause, before the frame that takes them.
    for (const char* burst : {"A 1.5\r\nB 2\r\nC 3\r\nD 4\r\n", "A 5\r\nB 6\r\nC 7\r\nD -8.25\r\n"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        instrument.write(burst);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    GlassTexts glass;
    glass.status = U"stale";
    SerialSource source(serial, fanOut);
    source.refresh(glass);

    EXPECT_EQ(glass.status, U"");
    EXPECT_EQ(glass.readout, "C1  5.000\r\nC2  6.000\r\nC3  7.000\r\nC4 -8.250\r\n");
    std::ifstream file(recording);
    std::string header, first, second, more;
    std::getline(file, header);
    std::getline(file, first);
    std::getline(file, second);
    EXPECT_TRUE(first.size() > 30 && first.substr(first.size() - 20) == ",1.50,2.00,3.00,4.00") << first;
    EXPECT_TRUE(second.size() > 30 && second.substr(second.size() - 21) == ",5.00,6.00,7.00,-8.25") << second;
    EXPECT_FALSE(std::getline(file, more));
    std::filesystem::remove(recording);
}

}  // namespace
