#pragma once

// Building blocks of the models' reply parsers: reply forms with a wildcard byte, word tables,
// the device-wide reply behind one of two prefixes and the per-axis reply of one form. Only the
// shapes live here; every model passes its own forms, words, axis count and error texts.

#include <array>
#include <cstddef>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "link/errors.hpp"
#include "link/query.hpp"

namespace qorv_hardware::devices::shared {

// A per-axis reply: the axis it names (0-based) and the value it states.
template <class V>
struct AxisReply {
    std::size_t axis = 0;
    V value{};

    friend bool operator==(const AxisReply&, const AxisReply&) = default;
};

// In a form, '#' stands for one byte (an axis, slot or index digit); every other byte must be
// itself. A reply's form takes any byte there, a dropped line's form one of a range (echo_rules.hpp).
inline constexpr char FORM_WILDCARD = '#';

// Whether `line` begins with `form`, a wildcard standing for any byte from `low` to `high`.
[[nodiscard]] constexpr bool matches_form(std::string_view line, std::string_view form,
                                          char low = std::numeric_limits<char>::min(),
                                          char high = std::numeric_limits<char>::max()) {
    if (line.size() < form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == FORM_WILDCARD) {
            if (line[i] < low || line[i] > high) return false;
        } else if (form[i] != line[i]) {
            return false;
        }
    }
    return true;
}

// Where the `n`th wildcard of `form` stands (the first for 0): a form carries the positions of
// its own fields, so no parser counts bytes. A form without that wildcard gives its size.
[[nodiscard]] constexpr std::size_t field_at(std::string_view form, std::size_t n = 0) {
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == FORM_WILDCARD && n-- == 0) return i;
    }
    return form.size();
}

// One entry of a reply's word table: the exact text and the value it stands for.
template <class V>
struct Word {
    std::string_view text;
    V value;
};

template <class V, std::size_t N>
[[nodiscard]] constexpr std::optional<V> find_word(std::string_view rest, const std::array<Word<V>, N>& words) {
    for (const auto& word : words) {
        if (word.text == rest) return word.value;
    }
    return std::nullopt;
}

// The word tables the Kesto V4 and the Dravik V3 state their settings in. Both models'
// enumerations of these settings have the same members in the same order.
template <class Mode>
inline constexpr std::array<Word<Mode>, 2> ON_OFF_WORDS{{
    {"on.", Mode::Enabled},
    {"off.", Mode::Disabled},
}};

template <class Mode>
inline constexpr std::array<Word<Mode>, 2> ENABLED_DISABLED_WORDS{{
    {"Enabled.", Mode::Enabled},
    {"Disabled.", Mode::Disabled},
}};

template <class Mode>
inline constexpr std::array<Word<Mode>, 3> DELIMITER_WORDS{{
    {"<tab>.", Mode::Tab},
    {"<space>.", Mode::Space},
    {",.", Mode::Comma},
}};

template <class Mode>
inline constexpr std::array<Word<Mode>, 6> TERMINATOR_WORDS{{
    {"<CR/LF>.", Mode::CrLf},
    {"<CR>.", Mode::Cr},
    {"<LF/CR>.", Mode::LfCr},
    {"<CR/CR>.", Mode::CrCr},
    {";.", Mode::Semicolon},
    {"*.", Mode::Asterisk},
}};

inline constexpr std::array<std::string_view, 10> DIGIT_TEXTS{"0.", "1.", "2.", "3.", "4.",
                                                              "5.", "6.", "7.", "8.", "9."};

// "0." to "N-1." for the first N members of an enumeration, in index order.
template <class V, std::size_t N>
requires(N <= DIGIT_TEXTS.size()) [[nodiscard]] constexpr std::array<Word<V>, N> digit_words() {
    std::array<Word<V>, N> words{};
    for (std::size_t i = 0; i < N; ++i) {
        words[i] = Word<V>{DIGIT_TEXTS[i], static_cast<V>(i)};
    }
    return words;
}

// The rest of `line` behind whichever of the two prefixes it begins with, the first tried first
// (so the longer one goes first where one begins the other).
[[nodiscard]] constexpr std::optional<std::string_view> rest_after(std::string_view line, std::string_view first_prefix,
                                                                   std::string_view second_prefix) {
    if (line.starts_with(first_prefix)) return line.substr(first_prefix.size());
    if (line.starts_with(second_prefix)) return line.substr(second_prefix.size());
    return std::nullopt;
}

// A device-wide reply: one of two prefixes, then exactly one of the listed words; any other rest
// is a Parse error with `error_text`.
template <class V, std::size_t N>
[[nodiscard]] ReplyOutcome<V> parse_device_reply(std::string_view line, std::string_view first_prefix,
                                                 std::string_view second_prefix, const std::array<Word<V>, N>& words,
                                                 std::string_view error_text) {
    const auto rest = rest_after(line, first_prefix, second_prefix);
    if (!rest) return NOT_THIS_REPLY;
    if (auto value = find_word(*rest, words)) return *value;
    return DeviceError::parse(std::string(error_text));
}

// The two prefixes of a device-wide reply: the answer to a setting ("... now set to ") and the
// answer to a query, the longer first. The Kesto V4 and the Dravik V3 state these alike.
struct DeviceReplyForm {
    std::string_view first_prefix;
    std::string_view second_prefix;
};

inline constexpr DeviceReplyForm ECHO_REPLY{"Echo Mode now set to ", "Echo Mode = "};
inline constexpr DeviceReplyForm OUTPUT_MODE_REPLY{"Output Mode now set to ", "Output Mode = "};
inline constexpr DeviceReplyForm DELIMITER_REPLY{"Delimiter = ", "Delimiter now set to "};
inline constexpr DeviceReplyForm RECORD_MARKER_REPLY{"Serial Record Marker is now ", "Serial Record Marker is "};
inline constexpr DeviceReplyForm TERMINATOR_REPLY{"Terminator = ", "Terminator now set to "};

template <class V, std::size_t N>
[[nodiscard]] ReplyOutcome<V> parse_device_reply(std::string_view line, const DeviceReplyForm& form,
                                                 const std::array<Word<V>, N>& words, std::string_view error_text) {
    return parse_device_reply(line, form.first_prefix, form.second_prefix, words, error_text);
}

// The axis an axis character names: '1' up to the model's axis count, 0-based; any other byte
// is a Parse error with `error_text`.
[[nodiscard]] inline std::expected<std::size_t, DeviceError> axis_index(char digit, std::size_t axis_count,
                                                                        std::string_view error_text) {
    if (digit >= '1' && digit < static_cast<char>('1' + axis_count)) return static_cast<std::size_t>(digit - '1');
    return std::unexpected(DeviceError::parse(std::string(error_text)));
}

// Where a model's per-axis replies name their axis: how many axes there are and the error text
// of an axis character out of range.
struct AxisRule {
    std::size_t axis_count;
    std::string_view invalid_axis_text;

    [[nodiscard]] std::expected<std::size_t, DeviceError> index(char digit) const {
        return axis_index(digit, axis_count, invalid_axis_text);
    }
};

// A per-axis reply of one form, with the axis byte at the form's first wildcard and exactly one
// of the listed words after the form; any other rest is a Parse error with `error_text`. `Reply`
// is the model's pair of axis (or slot) and value.
template <template <class> class Reply = AxisReply, class V, std::size_t N>
[[nodiscard]] ReplyOutcome<Reply<V>> parse_axis_reply(std::string_view line, std::string_view form,
                                                      const std::array<Word<V>, N>& words, const AxisRule& axes,
                                                      std::string_view error_text) {
    if (!matches_form(line, form)) return NOT_THIS_REPLY;
    auto axis = axes.index(line[field_at(form)]);
    if (!axis) return std::move(axis).error();
    if (auto value = find_word(line.substr(form.size()), words)) return Reply<V>{*axis, *value};
    return DeviceError::parse(std::string(error_text));
}

// The axis field of a reading line: exactly one character (else a Parse error with
// `not_one_byte_text`), '1' up to the axis count (else one with `out_of_range_text`).
[[nodiscard]] inline std::expected<std::size_t, DeviceError> reading_axis(std::string_view field,
                                                                          std::size_t axis_count,
                                                                          std::string_view not_one_byte_text,
                                                                          std::string_view out_of_range_text) {
    if (field.size() != 1) return std::unexpected(DeviceError::parse(std::string(not_one_byte_text)));
    return axis_index(field.front(), axis_count, out_of_range_text);
}

}  // namespace qorv_hardware::devices::shared
