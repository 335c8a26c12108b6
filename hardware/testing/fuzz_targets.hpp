#pragma once

// Random and hostile device input for the reply parsers and the polls of the three models.
// The seeded test in CTest and the hand-run fuzz program (hardware_fuzz) share these.
//
// Each check feeds one input and answers with what went wrong, or nothing:
// - parsers: every parser of every model gets each line of the input (trimmed); it must answer
//   the same twice, and any axis or slot it names must be one the model has;
// - polls: the input reaches a connected device through the in-memory port, once in one piece
//   and once cut into random pieces (one per poll); the buffer must stay within its bounds, an
//   `unrecognized` text must be a piece of the input as it was sent, and both cuts must give the
//   same messages and errors in the same order. The cut run is made again with the port's clock
//   an hour further on before every poll and must give exactly the same.

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qorv_hardware::testing {

// Device input made of the protocols' own pieces (replies, echoes, numbers, fields, line ends)
// mixed with stray bytes, bytes that are not UTF-8 and, now and then, a run long enough to make
// a line over-long. At most about 200 KiB.
[[nodiscard]] std::string random_device_input(std::mt19937_64& random);

// Inputs that once showed a fault, spelled out: every run of the checks starts with them.
[[nodiscard]] const std::vector<std::string>& corpus_inputs();

using FuzzCheck = std::function<std::optional<std::string>(std::string_view input, std::uint64_t cut_seed)>;

struct FuzzTarget {
    std::string_view name;  // "parsers", "kesto_v4_poll", "dravik_v3_poll", "kesto_v3_poll"
    FuzzCheck check;
};

[[nodiscard]] const std::vector<FuzzTarget>& fuzz_targets();

// The input with every byte that is not printable ASCII written as \xNN, for reports.
[[nodiscard]] std::string escaped(std::string_view bytes);

}  // namespace qorv_hardware::testing
