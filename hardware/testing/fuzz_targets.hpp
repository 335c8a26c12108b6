#pragma once

// Random and hostile device input for the reply parsers and the polls of the three models.
// The seeded test in CTest and the hand-run fuzz program (hardware_fuzz) share these.
//
// Each check feeds one input and answers with what went wrong, or nothing:
// - parsers: every parser of every model gets each line of the input (trimmed); it must answer
//   the same twice, and any axis or slot it names must be one the model has;
// - polls: the input reaches a connected device through the in-memory port (the device starts
//   in one of START_SETTINGS combinations of terminator, delimiter, output mode and record
//   marker). On the Kesto V3, before each of the receiver's confirmations in the input
//   ("Terminator now set to ;" and the like, a whole line ended by CR), the setter it answers is
//   called and its line goes out before the confirmation arrives; in one input in four a setter
//   is also called before a line that mostly confirms nothing. The input is fed whole, cut into
//   random pieces, and cut after every line end with no setter called (the device's order: a
//   confirmation is read before what follows it); these runs pause only where a line has ended
//   (at a call) and at the end. After every poll the buffer must keep its bounds (every byte
//   through its last line end within the waiting lines' 256 KiB, and no more than that and one
//   64 KiB line in all); the text of an `unrecognized` line, or of one that is not UTF-8, must
//   be a piece of the input as it was sent (so never joined across a dropped line) and at most
//   64 KiB long (and the ';' or '*' that ended it). Each cut must give the messages and errors of
//   the whole input, in the same order, through every confirmation to the end, except past where
//   the rule lets them part: a line over 64 KiB dropped as it arrived, which a confirmation held
//   ahead of it could have ended otherwise (when a line that may move the reading end comes
//   before a stretch of 64 KiB without a line end, only the lines that end before the first such
//   stretch are compared), lines the waiting lines' budget dropped, and a Kesto V3 setter that
//   went unconfirmed for 2 s on the port's clock (then taken as confirmed). The random cuts are
//   run again with the port's clock an hour further on before every poll and must give exactly
//   the same up to the first setter taken as confirmed. A last run feeds other cuts (of every
//   size up to past an over-long line) as they are read, with pauses of the device and, on the
//   Kesto V3, setter calls between pieces; the same bounds hold, and an hour between its polls
//   changes nothing up to the first setter taken as confirmed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace qorv_hardware::testing {

// How many combinations of settings a polled device may start in.
inline constexpr std::size_t START_SETTINGS = 90;

// One input for a check: its bytes, the seed of its cuts and calls, and which settings the
// devices start in (below START_SETTINGS).
struct FuzzInput {
    std::string_view bytes;
    std::uint64_t cut_seed = 0;
    std::size_t start = 0;
};

// The start settings of a random input with seed `seed`.
[[nodiscard]] constexpr std::size_t start_for_seed(std::uint64_t seed) {
    return static_cast<std::size_t>(seed % START_SETTINGS);
}

// Device input made of the protocols' own pieces (replies, echoes, numbers, fields, line ends)
// mixed with stray bytes, bytes that are not UTF-8 and, now and then, a run long enough to make
// a line over-long. At most about 200 KiB; one input in 32 is a random_reading_end_stream instead.
[[nodiscard]] std::string random_device_input(std::mt19937_64& random);

// A stream that moves the reading end while bytes are held: terminator, delimiter, output mode
// and record marker confirmations of the models, each followed, mostly, by what a change may
// find held (lines near and over 64 KiB that hold ';' and '*', runs of readings without a line
// end, two readings either side of an over-long run) and by readings ended by ';', '*' or a line
// end. At most about 300 KiB, now and then past the waiting lines' budget. Half of them keep every
// stretch without a CR under 64 KiB, so that no line can be over-long and the cuts are compared
// for the whole stream.
[[nodiscard]] std::string random_reading_end_stream(std::mt19937_64& random);

// Inputs that once showed a fault or have a shape worth keeping, spelled out, with the settings
// they need the devices to start in (none: any). Every run of the checks starts with them.
struct CorpusInput {
    std::string bytes;
    std::optional<std::size_t> start;
};
[[nodiscard]] const std::vector<CorpusInput>& corpus_inputs();

using FuzzCheck = std::function<std::optional<std::string>(const FuzzInput& input)>;

struct FuzzTarget {
    std::string_view name;  // "parsers", "kesto_v4_poll", "dravik_v3_poll", "kesto_v3_poll"
    FuzzCheck check;
};

[[nodiscard]] const std::vector<FuzzTarget>& fuzz_targets();

// The input with every byte that is not printable ASCII written as \xNN, for reports.
[[nodiscard]] std::string escaped(std::string_view bytes);

}  // namespace qorv_hardware::testing
