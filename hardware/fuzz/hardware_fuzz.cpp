// Feeds random device input to the reply parsers and the polls of the three models for as long
// as asked, and stops at the first fault with the seed and the input that showed it.
//
//   hardware_fuzz [--seconds N] [--seed S] [--target NAME]    the corpus, then random inputs (default 60 s)
//   hardware_fuzz --seed S --count N [--target NAME]          N inputs from seed S (a replay)
//   hardware_fuzz [--target NAME] FILE...                     the inputs in these files
// The corpus inputs start the devices in the settings they need; a random input in those its
// seed gives (start_for_seed), so a seed replays alone.
// With --inputs streams every random input is a stream that moves the reading end while bytes
// are held (random_reading_end_stream), not one in 32.
//
// Build it with the ci preset to run under AddressSanitizer and UndefinedBehaviorSanitizer.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "testing/command_line.hpp"
#include "testing/fuzz_targets.hpp"

namespace {

using qorv_hardware::testing::FuzzTarget;
namespace testing = qorv_hardware::testing;

constexpr std::string_view PROGRAM = "hardware_fuzz";
constexpr std::string_view USAGE =
    "usage: hardware_fuzz [--seconds N] [--seed S] [--target NAME]   random inputs (default 60 s)\n"
    "       hardware_fuzz --seed S --count N [--target NAME]         N inputs from seed S (a replay)\n"
    "       hardware_fuzz [--target NAME] FILE...                    the inputs in these files\n"
    "targets: parsers, kesto_v4_poll, dravik_v3_poll, kesto_v3_poll (default: all)\n"
    "--inputs mixed|streams: random inputs of every kind (default), or only streams that move the\n"
    "  reading end while bytes are held (replay a seed with the same --inputs)\n";

// How often a random run says how far it has got.
constexpr std::chrono::seconds PROGRESS_EVERY{5};

bool wanted(const FuzzTarget& target, const std::string& only) { return only.empty() || target.name == only; }

// Runs one input through the targets, the devices starting in `start` (by default the seed's
// settings); reports and answers false on the first fault.
bool run_input(const std::string& input, std::uint64_t seed, const std::string& only, const std::string& origin,
               std::optional<std::size_t> start = std::nullopt) {
    for (const FuzzTarget& target : qorv_hardware::testing::fuzz_targets()) {
        if (!wanted(target, only)) continue;
        if (const auto failure = target.check({input, seed, start.value_or(testing::start_for_seed(seed))})) {
            const std::string file = "fuzz-failure-" + std::string(target.name) + "-" + std::to_string(seed) + ".bin";
            std::ofstream(file, std::ios::binary) << input;
            std::printf("%s: %.*s: %s\ninput (%zu bytes) written to %s\n", origin.c_str(),
                        static_cast<int>(target.name.size()), target.name.data(), failure->c_str(), input.size(),
                        file.c_str());
            return false;
        }
    }
    return true;
}

bool is_target(const std::string& name) {
    for (const FuzzTarget& target : testing::fuzz_targets()) {
        if (target.name == name) return true;
    }
    return false;
}

bool seen(const testing::ParsedToolLine& line, std::string_view flag) {
    for (const std::string_view f : line.flags_seen) {
        if (f == flag) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::off);  // the buffer's warnings about over-long lines are expected here
    double seconds = 60;
    std::uint64_t seed = std::random_device{}();
    std::uint64_t limit = UINT64_MAX;
    std::string only;
    std::string kind = "mixed";
    const testing::ToolOption options[] = {
        {"--seconds", testing::into(seconds)}, {"--seed", testing::into(seed)},   {"--count", testing::into(limit)},
        {"--target", testing::into(only)},     {"--inputs", testing::into(kind)},
    };
    const auto line = testing::parse_tool_line(argc, argv, options, /*takes_operands=*/true);
    if (!line) return testing::refuse_tool_line(PROGRAM, line.error(), USAGE);
    if (line->help) {
        std::printf("%s\n%.*s",
                    "Feeds random device input to the reply parsers and the three models' polls; stops at "
                    "the first fault\nwith its seed and writes the input to a file.",
                    static_cast<int>(USAGE.size()), USAGE.data());
        return 0;
    }
    if (!only.empty() && !is_target(only)) {
        return testing::refuse_tool_line(PROGRAM, "unknown target '" + only + "'", USAGE);
    }
    if (kind != "mixed" && kind != "streams") {
        return testing::refuse_tool_line(PROGRAM, "--inputs is mixed or streams", USAGE);
    }
    const bool streams = kind == "streams";
    if (seen(*line, "--count") && seen(*line, "--seconds")) {
        return testing::refuse_tool_line(PROGRAM, "--count and --seconds exclude each other", USAGE);
    }
    if (seen(*line, "--count")) seconds = 1e9;
    const std::vector<std::string>& files = line->operands;
    if (!files.empty() &&
        (seen(*line, "--seconds") || seen(*line, "--seed") || seen(*line, "--count") || seen(*line, "--inputs"))) {
        return testing::refuse_tool_line(PROGRAM, "files are read with --target only", USAGE);
    }

    if (!files.empty()) {
        std::vector<std::string> inputs;
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                return testing::refuse_tool_line(PROGRAM, "cannot read " + file + ": " + std::strerror(errno), USAGE);
            }
            inputs.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }
        for (std::size_t i = 0; i < files.size(); ++i) {
            // Sixteen cuts, the devices starting in settings spread over all of them.
            for (std::uint64_t cut = 0; cut < 16; ++cut) {
                if (!run_input(inputs[i], cut, only, files[i], cut * testing::START_SETTINGS / 16)) return 1;
            }
        }
        std::printf("%zu inputs, no fault\n", files.size());
        return 0;
    }

    const auto& corpus = qorv_hardware::testing::corpus_inputs();
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        if (!run_input(corpus[i].bytes, seed, only, "corpus input " + std::to_string(i), corpus[i].start)) return 1;
    }
    if (limit == UINT64_MAX) std::printf("seed %llu, %.0f s\n", static_cast<unsigned long long>(seed), seconds);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::duration<double>(seconds);
    auto next_report = start + PROGRESS_EVERY;
    std::uint64_t count = 0;
    for (; count < limit; ++count) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) break;
        if (now >= next_report) {
            const double elapsed = std::chrono::duration<double>(now - start).count();
            std::printf("%llu inputs, %.0f inputs/s, %.0f s\n", static_cast<unsigned long long>(count),
                        static_cast<double>(count) / elapsed, elapsed);
            std::fflush(stdout);
            next_report += PROGRESS_EVERY;
        }
        // Each input has a seed of its own, so a fault is replayed with --seed and --count 1.
        const std::uint64_t input_seed = seed + count;
        std::mt19937_64 random(input_seed);
        const std::string input = streams ? qorv_hardware::testing::random_reading_end_stream(random)
                                          : qorv_hardware::testing::random_device_input(random);
        if (!run_input(input, input_seed, only, (streams ? "stream seed " : "seed ") + std::to_string(input_seed))) {
            return 1;
        }
    }
    std::printf("%llu inputs, no fault\n", static_cast<unsigned long long>(count));
    return 0;
}
