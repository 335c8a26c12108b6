// The parsers and the polls of the three models under seeded random device input: a short run
// of the checks hardware_fuzz makes for as long as a developer wants. A failure names its seed;
// `hardware_fuzz --seed S --count 1 --target NAME` runs that input again.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>

#include <spdlog/spdlog.h>

#include "testing/fuzz_targets.hpp"

namespace {

using qorv_hardware::testing::FuzzTarget;

constexpr std::uint64_t SEED = 20261216;

// Inputs per target: a few seconds each, under half a minute under the sanitizers (one input in
// 32 is a stream that moves the reading end, which costs the polls most); hardware_fuzz runs on
// for longer.
struct Budget {
    std::string_view target;
    int inputs;
    friend void PrintTo(const Budget& budget, std::ostream* out) { *out << budget.target; }
};

class RandomInput : public ::testing::TestWithParam<Budget> {
protected:
    // The buffer's warnings about over-long lines are expected here.
    void SetUp() override { spdlog::set_level(spdlog::level::off); }
    void TearDown() override { spdlog::set_level(spdlog::level::info); }
};

TEST_P(RandomInput, HoldsUpUnderSeededRandomInput) {
    const Budget budget = GetParam();
    const FuzzTarget* target = nullptr;
    for (const FuzzTarget& t : qorv_hardware::testing::fuzz_targets()) {
        if (t.name == budget.target) target = &t;
    }
    ASSERT_NE(target, nullptr);
    const auto& corpus = qorv_hardware::testing::corpus_inputs();
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const auto failure = target->check(
            {corpus[i].bytes, SEED, corpus[i].start.value_or(qorv_hardware::testing::start_for_seed(SEED))});
        ASSERT_FALSE(failure.has_value()) << "corpus input " << i << ": " << *failure;
    }
    for (int i = 0; i < budget.inputs; ++i) {
        const std::uint64_t seed = SEED + static_cast<std::uint64_t>(i);
        std::mt19937_64 random(seed);
        const std::string input = qorv_hardware::testing::random_device_input(random);
        const auto failure = target->check({input, seed, qorv_hardware::testing::start_for_seed(seed)});
        ASSERT_FALSE(failure.has_value()) << "seed " << seed << ": " << *failure
                                          << "\ninput: " << qorv_hardware::testing::escaped(input.substr(0, 2000));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, RandomInput,
                         ::testing::Values(Budget{"parsers", 2000}, Budget{"kesto_v4_poll", 100},
                                           Budget{"dravik_v3_poll", 100}, Budget{"kesto_v3_poll", 100}),
                         [](const auto& param_info) { return std::string(param_info.param.target); });

}  // namespace
