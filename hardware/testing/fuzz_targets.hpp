#pragma once

// Random and hostile device input for the reply parsers and the polls of the three models.
// The seeded test in CTest and the hand-run fuzz program (hardware_fuzz) share these.
//
// Each check feeds one input and answers with what went wrong, or nothing:
// - parsers: every parser of every model gets each line of the input (trimmed); it must answer
//   the same twice, and any axis or slot it names must be one the model has;
// - polls: the input reaches a connected device through the in-memory port (its terminator, and
//   for the Kesto V3 its delimiter, output mode and record marker, set by the seed), once in one
//   piece and once cut into random pieces (one per poll). After every poll the buffer must keep
//   its bounds (every byte through its last line end within the waiting lines' 256 KiB, and no
//   more than that and one 64 KiB line in all); the text of an `unrecognized` line, or of one
//   that is not UTF-8, must be a piece of the input as it was sent (so never joined across a
//   dropped line) and at most 64 KiB long (and the ';' or '*' that ended it); both cuts must give
//   the same messages and errors in the same order, up to where the reading end first moves
//   (what a change finds held depends on the cuts). The cut run is made again with the port's
//   clock an hour further on before every poll and must give exactly the same. A third run feeds
//   other cuts (of every size up to past an over-long line) as they are read, with pauses of the
//   device and, on the Kesto V3, setter calls that move the reading end between pieces; the same
//   bounds hold, and an hour between its polls changes nothing.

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
// a line over-long. At most about 200 KiB; one input in 32 is a random_reading_end_stream instead.
[[nodiscard]] std::string random_device_input(std::mt19937_64& random);

// A stream that moves the reading end while bytes are held: terminator confirmations of the
// models, each followed, mostly, by what a change may find held (lines near and over 64 KiB that
// hold ';' and '*', runs of readings without a line end, two readings either side of an
// over-long run) and by readings ended by ';', '*' or a line end. At most about 300 KiB, now and
// then past the waiting lines' budget.
[[nodiscard]] std::string random_reading_end_stream(std::mt19937_64& random);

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
