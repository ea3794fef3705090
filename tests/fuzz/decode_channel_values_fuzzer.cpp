// libFuzzer target: decodeChannelValues on arbitrary reads, checked against a model of the
// line format built on std::stof. Any difference, crash or undefined behaviour aborts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "channel_decoder.hpp"
#include "console_text.hpp"

namespace {

struct Decoded {
    std::vector<std::int32_t> values;
    std::string console;
};

// What the decoder should give: one value per line of 3 bytes or more that ends in a line
// feed, the hundredfold in single precision truncated when it fits std::int32_t, and the error
// line (made safe for the terminal) for every other such line: the first ten of them, then one
// line that counts the rest.
Decoded modelOf(const std::string& bytes) {
    Decoded expected;
    if (bytes.empty()) {
        expected.values.assign(4, -1);
        return expected;
    }
    std::size_t start = 0;
    std::size_t errors = 0;
    for (std::size_t end = bytes.find('\n'); end != std::string::npos; end = bytes.find('\n', start)) {
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        if (line.size() < 3) continue;
        try {
            const float hundredfold = std::stof(line.substr(2)) * 100.0f;
            const double product = hundredfold;
            if (std::isfinite(product) && product >= -2147483648.0 && product <= 2147483647.0) {
                expected.values.push_back(static_cast<std::int32_t>(std::trunc(product)));
                continue;
            }
        } catch (const std::logic_error&) {  // no number, or out of float range
        }
        if (++errors <= 10) expected.console += "Error: std::stof(line.substr(2)) with line <<" + consoleSafe(line) + ">>\n";
    }
    if (errors > 10) {
        expected.console += "Error: " + std::to_string(errors - 10) +
                            (errors == 11 ? " more unreadable line was" : " more unreadable lines were") + " held back\n";
    }
    return expected;
}

Decoded decode(const std::string& bytes) {
    const ReadResult read{std::vector<char>(bytes.begin(), bytes.end()), static_cast<std::int32_t>(bytes.size())};
    std::ostringstream console;
    std::streambuf* const previous = std::cout.rdbuf(console.rdbuf());
    Decoded decoded{decodeChannelValues(read), {}};
    unreadableLineReports().reportAllHeldBack();  // each input on its own
    std::cout.rdbuf(previous);
    decoded.console = console.str();
    return decoded;
}

void printValues(const char* label, const std::vector<std::int32_t>& values) {
    std::cerr << label << ':';
    for (const std::int32_t value : values) std::cerr << ' ' << value;
    std::cerr << '\n';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Decoded decoded = decode(bytes);
    const Decoded expected = modelOf(bytes);
    // Whatever the bytes, the console gets no byte that acts on a terminal but line ends and tabs.
    const bool terminalSafe = std::none_of(decoded.console.begin(), decoded.console.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && c != '\n' && c != '\r' && c != '\t') || byte == 0x7f;
    });
    if (terminalSafe && decoded.values == expected.values && decoded.console == expected.console) return 0;
    printValues("decoded", decoded.values);
    printValues("expected", expected.values);
    std::cerr << "decoded console:\n" << decoded.console << "expected console:\n" << expected.console;
    std::abort();
}
