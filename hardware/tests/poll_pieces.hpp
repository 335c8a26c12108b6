#pragma once

// What the polls of a device made of bytes cut into reads, for the suites that feed lines too long
// to keep and changes of the reading end.

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qorv_hardware::testing {

// Each message as JSON, each error as "error: " and its text, and how many lines the buffer
// dropped.
struct Polled {
    std::vector<std::string> messages;
    std::size_t dropped = 0;
    friend bool operator==(const Polled&, const Polled&) = default;
};

inline void PrintTo(const Polled& polled, std::ostream* out) {
    *out << "dropped " << polled.dropped << ", " << polled.messages.size() << " messages:";
    for (std::size_t i = 0; i < polled.messages.size() && i < 12; ++i) {
        const std::string& message = polled.messages[i];
        *out << "\n  "
             << (message.size() > 120 ? message.substr(0, 120) + "... (" + std::to_string(message.size()) + " bytes)"
                                      : message);
    }
}

// `bytes` cut at random points into reads of 1 to 9000 bytes, or with `short_at_ends` of 1 to 40
// around the ends of a long line only, so that a case stays quick.
inline std::vector<std::string> cut_at_random(const std::string& bytes, bool short_at_ends, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> length(1, short_at_ends ? 40 : 9000);
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t n = length(random);
        if (short_at_ends && at > 64 && at + 200 < bytes.size()) n = 4096;
        n = std::min(n, bytes.size() - at);
        pieces.push_back(bytes.substr(at, n));
        at += n;
    }
    return pieces;
}

// ";" and "*" at random among other bytes, as a line of junk holds them.
inline std::string with_ends_inside(std::size_t length) {
    std::string bytes;
    for (std::size_t i = 0; i < length; ++i) bytes += i % 7 == 3 ? ';' : i % 11 == 5 ? '*' : '#';
    return bytes;
}

inline std::string repeated(std::string_view piece, std::size_t times) {
    std::string bytes;
    for (std::size_t i = 0; i < times; ++i) bytes += piece;
    return bytes;
}

}  // namespace qorv_hardware::testing
