#pragma once

// The corpus: device lines as each model sends them, written out here as the devices have them,
// and the variants made of each line. Nothing here is built with the device library's own line
// builders; readings are laid out from their fields with the delimiter of the context.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace poll_corpus {

// A pseudo-random source of our own (splitmix64), so the corpus is the same on every machine.
class Prng {
public:
    explicit Prng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // A number below `bound` (bound > 0).
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

private:
    std::uint64_t state_;
};

// One piece of input: its bytes, and whether they arrive over two read passes.
struct Fed {
    std::string bytes;
    std::string second;  // the part that arrives on the next read pass (empty: one pass)
};

// The replies, notices and other lines each model's poll sees, without their line ends.
const std::vector<std::string_view>& kesto_v4_lines();
const std::vector<std::string_view>& dravik_v3_lines();
const std::vector<std::string_view>& kesto_v3_lines();
// The echoes of the command lines each model drops.
const std::vector<std::string_view>& kesto_v4_echoes();
const std::vector<std::string_view>& dravik_v3_echoes();
const std::vector<std::string_view>& kesto_v3_echoes();

// A reading's fields: "$V" stands for the value field, "$A" for the axis field.
const std::vector<std::vector<std::string_view>>& reading_shapes();
const std::vector<std::string_view>& reading_values();
const std::vector<std::string_view>& reading_axes();

// The fields joined by `delimiter`, the value and axis put in their places.
std::string reading_line(const std::vector<std::string_view>& shape, char delimiter, std::string_view value,
                         std::string_view axis);

// The pieces one after the other.
std::string joined(std::initializer_list<std::string_view> pieces);

// `piece` `count` times over.
std::string repeated(std::string_view piece, std::size_t count);

// A line of `length` bytes (no line end) that begins with `first` and holds a ';' a third of the
// way in and a '*' two thirds of the way in, '#' everywhere else.
std::string line_holding_ends(char first, std::size_t length);

// How many kinds of variant variants_of can make (the line as it is not counted).
inline constexpr std::size_t VARIANT_KINDS = 13;

// The line as it is (with `end`) and, after it, variants of it: each of the VARIANT_KINDS when
// `every` is set, else `count` of them chosen by `random`. `next` is the line that follows it in
// the corpus, for the variant that glues the two.
std::vector<Fed> variants_of(std::string_view line, std::string_view end, std::string_view next, bool every,
                             std::size_t count, Prng& random);

// Bytes as one printable line: printable ASCII as it is, backslash as "\\", CR "\r", LF "\n",
// TAB "\t" and every other byte as "\xHH".
std::string escaped(std::string_view bytes);

}  // namespace poll_corpus
