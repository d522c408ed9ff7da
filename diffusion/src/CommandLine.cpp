/*
 * Reads the arguments as pairs of option and value on top of the defaults in CommandLine. A bad
 * option, a missing value or a number out of range throws with a text meant for the user.
 */
#include "CommandLine.h"

#include "mureva/common/HostPort.h"

#include <charconv>
#include <stdexcept>

namespace mureva::diffusion {
namespace {

// The whole text has to be the number: from_chars skips no blanks and stops at the first odd
// character, so "12ms" is refused because end falls short. A value too large for Number sets
// error.
template <typename Number>
Number parseNumber(const std::string& text, const std::string& option, Number low, Number high) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw std::invalid_argument(option + " needs a number from " + std::to_string(low) +
                                    " to " + std::to_string(high) + ", not \"" + text + "\"");
    return value;
}

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine out;
    // The value is consumed unseen, even if it looks like an option: "--models --listen" names a
    // file called --listen. When an option is repeated, the last value wins.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Checking names first lets the final else below stand for --models alone.
        if (option != "--listen" && option != "--step-ms" && option != "--models" &&
            option != "--max-connections")
            throw std::invalid_argument("unknown option \"" + option + "\"");
        if (i + 1 >= arguments.size())
            throw std::invalid_argument(option + " needs a value");
        const std::string& value = arguments[++i];
        if (option == "--listen") {
            const auto hostPort = mureva::common::splitHostPort(value);
            if (!hostPort || hostPort->port.empty())
                throw std::invalid_argument(
                    "--listen needs HOST:PORT ([HOST]:PORT for IPv6), not \"" + value + "\"");
            out.address = hostPort->host;
            out.port = parseNumber<unsigned short>(hostPort->port, option, 0, 65535);
        } else if (option == "--step-ms") {
            out.stepTime = std::chrono::milliseconds(parseNumber<int>(value, option, 0, 60'000));
        } else if (option == "--max-connections") {
            out.maxConnections = parseNumber<std::size_t>(value, option, 1, 1'000'000);
        } else {
            out.modelsFile = value;
        }
    }
    return out;
}

} // namespace mureva::diffusion
