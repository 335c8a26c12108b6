// Feeds random device input to the reply parsers and the polls of the three models for as long
// as asked, and stops at the first fault with the seed and the input that showed it.
//
//   hardware_fuzz [--seconds N] [--seed S] [--target NAME]    the corpus, then random inputs (default 60 s)
//   hardware_fuzz --seed S --count N [--target NAME]          N inputs from seed S (a replay)
//   hardware_fuzz [--target NAME] FILE...                     the inputs in these files
//
// Build it with the ci preset to run under AddressSanitizer and UndefinedBehaviorSanitizer.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

#include "testing/fuzz_targets.hpp"

namespace {

using qorv_hardware::testing::FuzzTarget;

bool wanted(const FuzzTarget& target, const std::string& only) { return only.empty() || target.name == only; }

// Runs one input through the targets; reports and answers false on the first fault.
bool run_input(const std::string& input, std::uint64_t seed, const std::string& only, const std::string& origin) {
    for (const FuzzTarget& target : qorv_hardware::testing::fuzz_targets()) {
        if (!wanted(target, only)) continue;
        if (const auto failure = target.check(input, seed)) {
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

}  // namespace

int main(int argc, char** argv) {
    spdlog::set_level(spdlog::level::off);  // the buffer's warnings about over-long lines are expected here
    double seconds = 60;
    std::uint64_t seed = std::random_device{}();
    std::uint64_t limit = UINT64_MAX;
    std::string only;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--count" && i + 1 < argc) {
            limit = std::strtoull(argv[++i], nullptr, 10);
            seconds = 1e9;
        } else if (arg == "--target" && i + 1 < argc) {
            only = argv[++i];
        } else {
            files.emplace_back(arg);
        }
    }

    if (!files.empty()) {
        for (const std::string& file : files) {
            std::ifstream in(file, std::ios::binary);
            const std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (std::uint64_t cut = 0; cut < 16; ++cut) {
                if (!run_input(input, cut, only, file)) return 1;
            }
        }
        std::printf("%zu inputs, no fault\n", files.size());
        return 0;
    }

    const auto& corpus = qorv_hardware::testing::corpus_inputs();
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        if (!run_input(corpus[i], seed, only, "corpus input " + std::to_string(i))) return 1;
    }
    if (limit == UINT64_MAX) std::printf("seed %llu, %.0f s\n", static_cast<unsigned long long>(seed), seconds);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::uint64_t count = 0;
    for (; count < limit && std::chrono::steady_clock::now() < end; ++count) {
        // Each input has a seed of its own, so a fault is replayed with --seed and --count 1.
        const std::uint64_t input_seed = seed + count;
        std::mt19937_64 random(input_seed);
        const std::string input = qorv_hardware::testing::random_device_input(random);
        if (!run_input(input, input_seed, only, "seed " + std::to_string(input_seed))) return 1;
    }
    std::printf("%llu inputs, no fault\n", static_cast<unsigned long long>(count));
    return 0;
}
