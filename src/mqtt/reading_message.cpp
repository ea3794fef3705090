/*
 * Turns one payload into a reading, or into a one-line reason for refusing it. The cursor walks
 * the bytes once from left to right, and the reader pulls key, colon and value from it until the
 * closing brace, with the number of each key deciding how its value is judged. Results build up in
 * a local copy that reaches the caller only after every check has passed, so a refused payload
 * leaves the caller's message as it was.
 */
#include "mqtt/reading_message.hpp"

#include <array>
#include <optional>

#include "text/console_text.hpp"
#include "readings/local_time_text.hpp"
#include "readings/volts_text.hpp"

namespace {

constexpr std::size_t quotedLength = 40;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A cursor over the payload that reads the one JSON shape a reading has: an object of
// strings and numbers. Escapes, nesting and literals are not part of it and are refused.
class Cursor {
public:
    explicit Cursor(std::string_view text) : text(text) {}

    void skipSpace() {
        while (at < text.size() && isSpace(text[at])) ++at;
    }
    // Skips white space first, and moves past it even when the answer is false; only a match
    // consumes the character itself.
    bool take(char c) {
        skipSpace();
        if (at >= text.size() || text[at] != c) return false;
        ++at;
        return true;
    }
    bool atEnd() {
        skipSpace();
        return at == text.size();
    }
    bool nextIs(char c) {
        skipSpace();
        return at < text.size() && text[at] == c;
    }
    // A string without escapes or control characters, its quotes dropped.
    std::optional<std::string_view> string() {
        // The views handed out here point into the payload, so they last only as long as it does.
        // For "C1" at the start of the text, start is 1 and the loop stops at 3, which gives two
        // characters and leaves the cursor at 4, behind the closing quote.
        if (!take('"')) return std::nullopt;
        const std::size_t start = at;
        while (at < text.size() && text[at] != '"') {
            // Compared as unsigned, so that bytes from 0x80 up, as in UTF-8 text, don't count as
            // negative and pass for control characters.
            const auto byte = static_cast<unsigned char>(text[at]);
            if (byte < 0x20 || byte == '\\') return std::nullopt;
            ++at;
        }
        if (at >= text.size()) return std::nullopt;
        return text.substr(start, at++ - start);
    }
    // The text of a number token: sign, digits, point, exponent as JSON writes them.
    std::string_view numberToken() {
        // Only collects characters that can occur in a number, so 1-2 comes back whole and is left
        // for the caller to judge. A value such as true gives an empty token.
        skipSpace();
        const std::size_t start = at;
        while (at < text.size() &&
               (isDigit(text[at]) || text[at] == '-' || text[at] == '+' || text[at] == '.' || text[at] == 'e' ||
                text[at] == 'E'))
            ++at;
        return text.substr(start, at - start);
    }

private:
    std::string_view text;
    std::size_t at = 0;
};

// Cuts before making the text console-safe: a key of 50 bytes shows its first 40, then three dots.
std::string quoted(std::string_view text) {
    return "'" + consoleSafe(std::string(text.substr(0, quotedLength))) + (text.size() > quotedLength ? "...'" : "'");
}

// Nineteen digits at most keep the sum in range, as 9999999999999999999 still fits 64 unsigned
// bits. Refusing a leading 0 rules out both 0 and forms like 007; a sign or a point fails the
// digit test.
std::optional<std::uint64_t> sequenceOf(std::string_view token) {
    if (token.empty() || token.size() > 19 || token[0] == '0') return std::nullopt;
    std::uint64_t value = 0;
    for (char c : token) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// Which field a key names: 0 time, 1 to 4 the channels, 5 seq, 6 port; -1 none.
int fieldOf(std::string_view key) {
    // The order matters: the position is the field number, the index into seen, and for the
    // channels one more than the index of the value.
    static constexpr std::array<std::string_view, 7> names{"time", "C1", "C2", "C3", "C4", "seq", "port"};
    for (std::size_t i = 0; i < names.size(); ++i)
        if (key == names[i]) return static_cast<int>(i);
    return -1;
}

bool refuse(std::string& problem, std::string why) {
    problem = std::move(why);
    return false;
}

}  // namespace

bool readReadingMessage(std::string_view payload, ReadingMessage& message, std::string& problem) {
    if (payload.size() > largestReadingMessage)
        return refuse(problem, "too long (" + std::to_string(payload.size()) + " bytes)");
    Cursor cursor(payload);
    if (!cursor.take('{')) return refuse(problem, "not a JSON object");
    std::array<bool, 7> seen{};
    ReadingMessage read;
    bool first = true;
    // A comma is demanded before every member but the first, and a key after every comma, so a
    // trailing comma is refused. An empty object passes this loop and fails below for want of a
    // time.
    while (!cursor.take('}')) {
        if (!first && !cursor.take(',')) return refuse(problem, "not valid JSON");
        first = false;
        const std::optional<std::string_view> key = cursor.string();
        if (!key || !cursor.take(':')) return refuse(problem, "not valid JSON");
        const int field = fieldOf(*key);
        if (field < 0) return refuse(problem, "unknown field " + quoted(*key));
        if (seen[static_cast<std::size_t>(field)]) return refuse(problem, "field " + quoted(*key) + " given twice");
        seen[static_cast<std::size_t>(field)] = true;
        // Both text fields must be strings, but only the time is used; the value of port is
        // dropped.
        if (field == 0 || field == 6) {
            const std::optional<std::string_view> value = cursor.string();
            if (!value) return refuse(problem, "field " + quoted(*key) + " is not a plain string");
            if (field == 0) {
                const auto instant = instantOfTimeText(*value);
                if (!instant) return refuse(problem, "time " + quoted(*value) + " is not a time stamp");
                read.reading.completedAt = *instant;
            }
            continue;
        }
        if (cursor.nextIs('"')) return refuse(problem, "field " + quoted(*key) + " is not a number");
        const std::string_view token = cursor.numberToken();
        if (token.empty()) return refuse(problem, "not valid JSON");
        if (field == 5) {
            const auto sequence = sequenceOf(token);
            if (!sequence) return refuse(problem, "seq " + quoted(token) + " is not a whole number from 1");
            read.sequence = *sequence;
            continue;
        }
        const auto hundredths = hundredthsOfVolts(token);
        if (!hundredths)
            return refuse(problem, std::string(*key) + " " + quoted(token) + " is not a value with two decimals");
        // C1 is field 1 and goes to index 0, C4 is field 4 and goes to index 3.
        read.reading.hundredths[static_cast<std::size_t>(field - 1)] = *hundredths;
    }
    if (!cursor.atEnd()) return refuse(problem, "text after the JSON object");
    // Same order as the first six names in fieldOf, so that seen can be read with the same index;
    // port is left out because it is optional.
    static constexpr std::array<const char*, 6> required{"time", "C1", "C2", "C3", "C4", "seq"};
    for (std::size_t i = 0; i < required.size(); ++i)
        if (!seen[i]) return refuse(problem, std::string("no field '") + required[i] + "'");
    message = read;
    return true;
}
