// Captures what the code under test writes to std::cout, and whether it flushed it.
#pragma once

#include <iostream>
#include <sstream>
#include <string>

class ConsoleCapture {
public:
    ConsoleCapture() : previous(std::cout.rdbuf(&buffer)) {}
    ~ConsoleCapture() { std::cout.rdbuf(previous); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::string text() const { return buffer.str(); }
    // True when nothing was written after the last flush.
    bool flushed() const { return buffer.str().size() == buffer.sizeAtLastSync; }

private:
    struct RecordingBuffer : std::stringbuf {
        std::size_t sizeAtLastSync = 0;
        int sync() override {
            sizeAtLastSync = str().size();
            return 0;
        }
    };
    RecordingBuffer buffer;
    std::streambuf* previous;
};
