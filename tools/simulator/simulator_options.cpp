/*
 * Turns command-line words into a filled set of simulator options, or into a one-sentence reason
 * for refusing them. A single left-to-right pass matches each word against the known options,
 * takes the following word where a value is required, and stops at the first mistake. Small text
 * readers do the number checking and accept a text only when all of it is consumed; some are also
 * offered to callers outside. A rule that ties two options together is checked after the pass,
 * because either may come first.
 */
#include "simulator_options.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace simulator {
namespace {

// Accepts the text only if strtod consumes all of it and the result is finite. The reference is
// written even when the answer is false, so callers must look at the result first.
bool readsAsFiniteNumber(const std::string& text, double& value) {
    // strtod skips leading white space, so " 1.5" would pass the end check below; it is turned
    // away here. Trailing space needs no such test, as it leaves the end pointer short.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a leftover value
    // from an earlier call would make a good number look bad.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The finite test is needed besides the others: "inf" and "nan" are read to their end without
    // an error.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

bool readsAsCount(const std::string& text, std::uint32_t& count) {
    // Nine digits reach at most 999999999, which fits in 32 bits, so neither the conversion nor
    // the cast below can overflow. The limit counts characters, so leading zeros use it up too.
    if (text.empty() || text.size() > 9) return false;
    // Checking each character keeps out signs and spaces, which stoul would accept, "-1" among
    // them.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    count = static_cast<std::uint32_t>(std::stoul(text));
    return true;
}

// An empty result means the word is not a fault option, which lets the chain in parseOptions go on
// to its next test. Regular has no option of its own, being the default.
std::optional<BurstKind> faultNamed(const std::string& option) {
    if (option == "--bad-line") return BurstKind::BadLine;
    if (option == "--five-lines") return BurstKind::FiveLines;
    if (option == "--split") return BurstKind::Split;
    if (option == "--pause-in-line") return BurstKind::PauseInLine;
    if (option == "--garbage") return BurstKind::Garbage;
    if (option == "--noise") return BurstKind::Noise;
    return std::nullopt;
}

// The options that shape the writes, with their ranges.
struct ShapeOption {
    const char* name;
    std::uint32_t lowest;
    std::uint32_t highest;
    // Pointer to the member that receives the count, so one branch of parseOptions can serve every
    // row of the table.
    std::uint32_t Options::*field;
};
// Each lowest value lies above the field's default (0, 0 and 1). An accepted option therefore
// always changes its field, and parseOptions relies on that to notice a second one. A new row must
// keep this true and be added to that test.
constexpr ShapeOption shapeOptions[] = {
    {"--line-gap", 1, 10000, &Options::lineGapMs},
    {"--pause-after-line", 1, 3, &Options::pauseAfterLine},
    {"--bursts-per-write", 2, 100, &Options::burstsPerWrite},
};

// The pointer leads into the constant table, so it stays valid for the whole run; null means no
// such option.
const ShapeOption* shapeOptionNamed(const std::string& option) {
    for (const ShapeOption& shape : shapeOptions)
        if (option == shape.name) return &shape;
    return nullptr;
}

}  // namespace

std::optional<std::uint32_t> parseCount(const std::string& text) {
    std::uint32_t count = 0;
    if (!readsAsCount(text, count)) return std::nullopt;
    return count;
}

// Works on digits alone, without floating point, so the hundredths are exact. "-0.59" gives whole
// 0 and cents 59, hence 59, and then -59.
std::optional<std::int64_t> parseHundredths(const std::string& text) {
    std::size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
    std::int64_t whole = 0;
    std::size_t digits = 0;
    // Twelve digits keep whole * 100 far inside 64 bits. A thirteenth digit stops the loop and is
    // then refused as unread text.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 12; ++at, ++digits)
        whole = whole * 10 + (text[at] - '0');
    // At least one digit must stand before the point, so "", "-" and ".5" all end here.
    if (digits == 0) return std::nullopt;
    std::int64_t cents = 0;
    if (at < text.size() && text[at] == '.') {
        std::size_t decimals = 0;
        for (++at; at < text.size() && text[at] >= '0' && text[at] <= '9' && decimals < 2; ++at, ++decimals)
            cents = cents * 10 + (text[at] - '0');
        if (decimals == 0) return std::nullopt;
        // A single decimal counts tenths: "2.1" reads cents as 1, which becomes 10, giving 210 in
        // total.
        if (decimals == 1) cents *= 10;
    }
    // Whatever the loops left over refuses the text, such as the third decimal of "1.234" or the
    // exponent of "1e2".
    if (at != text.size()) return std::nullopt;
    const std::int64_t value = whole * 100 + cents;
    // The sign comes last and from the text, since a whole part of 0 cannot carry the minus of
    // "-0.59".
    return text[0] == '-' ? -value : value;
}

std::optional<std::vector<std::string>> parseValueList(const std::string& text) {
    std::vector<std::string> values;
    std::string::size_type start = 0;
    // Empty pieces are kept: "1,2,3," yields a fourth, empty value. It passes the count of four
    // but fails the number check below.
    while (true) {
        const auto comma = text.find(',', start);
        values.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (values.size() != 4) return std::nullopt;
    for (const auto& value : values) {
        // The number serves only as a check; the pieces are returned as text, so the typed form
        // survives.
        double number = 0;
        if (!readsAsFiniteNumber(value, number)) return std::nullopt;
    }
    return values;
}

ParseResult parseOptions(const std::vector<std::string>& arguments) {
    Options options;
    bool faultGiven = false;
    // Every refusal leaves the options empty, so a caller can tell failure by that alone and never
    // sees half-filled options.
    auto refuse = [](std::string why) { return ParseResult{std::nullopt, std::move(why)}; };
    auto setFault = [&](BurstKind kind) {
        // A flag of its own refuses any second fault option, even a repeat of the same one.
        if (faultGiven) return false;
        options.fault = kind;
        faultGiven = true;
        return true;
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        // Moves the loop's index past the value so that it is not read as an option. Any next word
        // is taken, even one starting with a dash, which lets "--values -0.5,1,2,3" work. The
        // reference named option keeps pointing at the option itself, so messages still name it.
        auto takesValue = [&]() -> std::optional<std::string> {
            if (!hasValue) return std::nullopt;
            return arguments[++i];
        };

        if (option == "--help" || option == "-h") {
            // Parsing continues after this, so a bad argument later on is still refused.
            options.help = true;
        } else if (option == "--rate") {
            auto value = takesValue();
            double rate = 0;
            if (!value) return refuse("--rate needs a value in Hz");
            if (!readsAsFiniteNumber(*value, rate) || rate <= 0 || rate > 1000)
                return refuse("--rate wants a number of bursts a second above 0 and at most 1000, not '" +
                              *value + "'");
            options.rateHz = rate;
        } else if (option == "--values") {
            auto value = takesValue();
            if (!value) return refuse("--values needs four numbers, as in --values 1.5,2.25,-0.5,10");
            auto values = parseValueList(*value);
            if (!values)
                return refuse("--values wants four numbers separated by commas, as in 1.5,2.25,-0.5,10, not '" +
                              *value + "'");
            options.fixedValues = *values;
        } else if (option == "--silent") {
            options.silent = true;
        } else if (const auto kind = faultNamed(option)) {
            if (!setFault(*kind))
                return refuse("choose at most one of --bad-line, --five-lines, --split, --pause-in-line, --garbage and --noise");
        } else if (option == "--fault-every" || option == "--hangup-after" || option == "--seed") {
            auto value = takesValue();
            std::uint32_t count = 0;
            if (!value) return refuse(option + " needs a whole number");
            if (!readsAsCount(*value, count))
                return refuse(option + " wants a whole number, not '" + *value + "'");
            if (option == "--fault-every") {
                if (count == 0) return refuse("--fault-every wants a number of 1 or more");
                options.faultEvery = count;
            } else if (option == "--hangup-after") {
                if (count == 0) return refuse("--hangup-after wants a number of 1 or more");
                options.hangupAfter = count;
            } else {
                options.seed = count;
                // Tells "--seed 0" apart from no seed at all, as both leave seed at 0.
                options.seedGiven = true;
            }
        } else if (const ShapeOption* shape = shapeOptionNamed(option)) {
            auto value = takesValue();
            std::uint32_t count = 0;
            if (!value || !readsAsCount(*value, count) || count < shape->lowest || count > shape->highest)
                return refuse(std::string(shape->name) + " wants a whole number from " + std::to_string(shape->lowest) +
                              " to " + std::to_string(shape->highest));
            // Any field away from its default shows that a shape option came earlier. After
            // "--line-gap 5", lineGapMs is 5, so "--bursts-per-write 2" is refused, and so is a
            // second "--line-gap". The test must run before the new count is stored.
            if (options.lineGapMs != 0 || options.pauseAfterLine != 0 || options.burstsPerWrite != 1)
                return refuse("choose at most one of --line-gap, --pause-after-line and --bursts-per-write");
            options.*(shape->field) = count;
        } else if (option == "--count-up") {
            options.countUp = true;
        } else if (option == "--commands") {
            options.commands = true;
        } else {
            return refuse("unknown argument '" + option + "'");
        }
    }
    // Checked after the loop so that --count-up may stand before or after --values.
    if (options.countUp) {
        const auto& values = options.fixedValues;
        // The size test catches a missing --values, because all_of is true for an empty list. The
        // rest is stricter than --values itself: "1e1" passes there but has no reading in
        // hundredths.
        const bool counted = values.size() == 4 && std::all_of(values.begin(), values.end(), [](const std::string& value) {
            return parseHundredths(value).has_value();
        });
        if (!counted) return refuse("--count-up wants --values of at most two decimals each, as in 0.53,1.05,2.10,-0.59");
    }
    return ParseResult{options, {}};
}

const char* usageText() {
    // In a raw string the backslashes print as written, so "\r\n" appears as those four
    // characters. The ranges and defaults in this text are typed by hand and must be changed
    // together with the checks above and the defaults in Options.
    return R"(Usage: tqr350-simulator [options]

Plays the TQR350 instrument on a pseudo-terminal. The first line on standard output is the
path of the terminal to open (the instrument's serial port). At the chosen rate the simulator
sends a burst of four lines, "A <value>\r\nB ...\r\nC ...\r\nD ...\r\n", in one write; values
drift slowly unless fixed. A tick whose previous burst is still unread sends nothing, so
nothing piles up while the port is closed. A hang-up waits up to 2 s for the last bytes to
be read, because the kernel drops what is unread when the terminal hangs up.

Options:
  --rate HZ           bursts a second, above 0 and at most 1000 (default 10)
  --values A,B,C,D    fixed values, sent as typed (default: drifting values)
  --seed N            seed of the drift (default: from the clock)
  --silent            send nothing; only hold the terminal open
  --bad-line          fault: the third line of a burst carries no number ("C ERR")
  --five-lines        fault: a fifth line ("E ...") follows the four
  --split             fault: the burst comes in two writes, cut inside its second line,
                      with a pause of 100 ms between them
  --pause-in-line     fault: the same, cut inside the first line (after its tag and the
                      value's first character), so that the second write still holds four
                      line ends
  --garbage           fault: eight lines of random bytes (control bytes included), each
                      with an ESC byte where its number would be
  --noise             fault: 4096 random bytes of every value, line feeds included, as a
                      wrong baud rate or a loose ground brings (--fault-every 1 --rate 1000:
                      nothing but noise, as fast as it is read)
  --fault-every N     with a fault, every N-th burst is faulty (default 2)
  --count-up          every burst adds 0.01 to each value of --values (at most two decimals
                      each), so that every burst can be told from the others
  --line-gap MS       each line of a burst in a write of its own, MS milliseconds apart
  --pause-after-line N  a write ends after the N-th line (1 to 3) of a burst; the burst's
                      other lines go with the next write, so reads begin inside a burst
  --bursts-per-write N  N bursts (2 to 100) in each write, at the rate of writes
  --hangup-after N    close the terminal after N bursts sent and exit (the reader sees a
                      hang-up)
  --commands          take commands from standard input, one a line; its end ends the run:
                        values A,B,C,D | drift      fixed or drifting values
                        pause | hold | resume       stop the bursts; send only "\r\n" at the
                                                    rate instead; send bursts again
                        burst [regular|bad-line|five-lines|split|pause-in-line|garbage|noise]
                                                    send one burst now
                        raw TEXT                    send TEXT now (\r, \n, \t, \\ and \xNN escapes)
                        bad A|B|C|D|none            from now on that channel's line says "ERR"
                        long-line N                 send N bytes of "7" without a line end, as
                                                    fast as they are read (the rate waits)
                        count                       print "bursts sent: N" on standard output
                        hangup                      close the terminal and exit
  -h, --help          show this text

Exit status: 0 after SIGINT, SIGTERM, a hang-up or the end of the commands; 1 when the
pseudo-terminal cannot be made; 2 for bad arguments.
)";
}

}  // namespace simulator
