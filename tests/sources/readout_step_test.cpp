// The readout step on the real serial object, reading a pseudo-terminal that plays the
// instrument, and a real recording.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "sources/serial_frame_steps.hpp"
#include "serial/port_keeper.hpp"
#include "readings/reading_assembler.hpp"
#include "outlets/csv/reading_recorder.hpp"
#include "serial_test_support.hpp"
#include "serial/serial_win.hpp"
#include "panel/sfml_compat.hpp"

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
    ReadingRecorder recorder;
    std::string problem;
    ASSERT_TRUE(recorder.start(recording, problem)) << problem;
    const ReadingTaker toRecorder = [&recorder](const CompleteReading& reading) { recorder.record(reading); };
    // Two reads, each ended by a pause, before the frame that takes them.
    for (const char* burst : {"A 1.5\r\nB 2\r\nC 3\r\nD 4\r\n", "A 5\r\nB 6\r\nC 7\r\nD -8.25\r\n"}) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        instrument.write(burst);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));

    sf::Font font;
    sf::Text statusText = sfml_compat::makeText(font);
    sf::Text readoutText = sfml_compat::makeText(font);
    statusText.setString("stale");
    ReadingAssembler assembler;
    PortKeeper keeper(serial);
    runReadoutStep(keeper, assembler, statusText, readoutText, toRecorder);

    EXPECT_EQ(statusText.getString().toAnsiString(), "");
    EXPECT_EQ(readoutText.getString().toAnsiString(), "C1  5.000\r\nC2  6.000\r\nC3  7.000\r\nC4 -8.250\r\n");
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
