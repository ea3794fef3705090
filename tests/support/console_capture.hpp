// Takes what the code under test writes to std::cout and std::cerr for as long as it lives,
// and tells whether the last of std::cout was flushed.
#pragma once

#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>

class ConsoleCapture {
public:
    ConsoleCapture() : previousOut(std::cout.rdbuf(&out)), previousErr(std::cerr.rdbuf(&err)) {}
    ~ConsoleCapture() {
        std::cout.rdbuf(previousOut);
        std::cerr.rdbuf(previousErr);
    }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string output() const { return out.str(); }
    std::string errors() const { return err.str(); }

    // What was written since the last take, starting afresh.
    std::string takeOut() { return out.take(); }
    std::string takeErr() { return err.take(); }

    // True when nothing was written to std::cout after its last flush.
    bool flushed() const { return out.str().size() == out.sizeAtLastSync; }

private:
    struct RecordingBuffer : std::stringbuf {
        std::size_t sizeAtLastSync = 0;
        int sync() override {
            sizeAtLastSync = str().size();
            return 0;
        }
        std::string take() {
            std::string text = str();
            str({});
            sizeAtLastSync = 0;
            return text;
        }
    };
    RecordingBuffer out;
    RecordingBuffer err;
    std::streambuf* previousOut;
    std::streambuf* previousErr;
};
