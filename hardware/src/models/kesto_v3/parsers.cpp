/*
 * Maps each reply line of the receiver to a value. The prefix (either the query's wording or the
 * setter's confirmation) is cut off with the shared helpers. The rest is then read through a word
 * table or a small check of its own. Slot replies go through the shared axis parser under the
 * SLOTS rule, which reads the slot digit and stores it 0-based. The parsers keep no state, so
 * connect and the poll may call any of them in any order.
 */
#include "models/kesto_v3/parsers.hpp"

#include <array>
#include <optional>
#include <utility>

#include "protocol/decimal.hpp"
#include "protocol/reply_forms.hpp"

namespace qorv_hardware::devices::kesto_v3 {

namespace {

using shared::find_word;
using shared::rest_after;
using shared::Word;

using shared::parse_device_reply;

// The receiver's slot characters: "1" to "8".
constexpr shared::AxisRule SLOTS{TRANSMITTER_SLOT_COUNT, "Invalid Axis Index"};

// In a slot form, the first '#' marks the one byte that carries the slot number.
template <class V, std::size_t N>
ReplyOutcome<SlotReply<V>> parse_slot_reply(std::string_view line, std::string_view form,
                                            const std::array<Word<V>, N>& words, std::string_view error_text) {
    // Forwards to the shared axis parser, which checks the slot byte against SLOTS and fails with
    // "Invalid Axis Index" outside it.
    return shared::parse_axis_reply<shared::AxisReply>(line, form, words, SLOTS, error_text);
}

// Each state is listed with and without a trailing dot, so both spellings of the rest map to the
// same member.
template <class Mode>
constexpr std::array<Word<Mode>, 4> ON_OFF_WORDS{{
    {"on", Mode::Enabled},
    {"on.", Mode::Enabled},
    {"off", Mode::Disabled},
    {"off.", Mode::Disabled},
}};

// The last two are the bare byte that the receiver prints for these terminators, not a bracketed
// name.
constexpr std::array<Word<KestoV3TerminatorChar>, 6> TERMINATOR_WORDS{{
    {"<CR/LF>", KestoV3TerminatorChar::CrLf},
    {"<CR>", KestoV3TerminatorChar::Cr},
    {"<LF/CR>", KestoV3TerminatorChar::LfCr},
    {"<CR/CR>", KestoV3TerminatorChar::CrCr},
    {";", KestoV3TerminatorChar::Semicolon},
    {"*", KestoV3TerminatorChar::Asterisk},
}};

constexpr std::array<Word<KestoV3TransmitterAssociationMode>, 2> ASSOCIATION_WORDS{{
    {"enabled.", KestoV3TransmitterAssociationMode::Enabled},
    {"disabled.", KestoV3TransmitterAssociationMode::Disabled},
}};

// The trailing dot is part of each word, so a rest without it matches none of them.
constexpr std::array<Word<KestoV3UnitsReported>, 3> UNITS_WORDS{{
    {"MM.", KestoV3UnitsReported::MM},
    {"Inches.", KestoV3UnitsReported::Inches},
    {"DRO defined units.", KestoV3UnitsReported::DroDefined},
}};

constexpr std::array<Word<KestoV3LongScaleUsageMode>, 2> LONG_SCALE_WORDS{{
    {"Enabled", KestoV3LongScaleUsageMode::Enabled},
    {"Disabled", KestoV3LongScaleUsageMode::Disabled},
}};

// Both encoder types map to one member, so whether the receiver said type 1 or type 2 is not kept.
constexpr std::array<Word<KestoV3Transmitter>, 4> TRANSMITTER_WORDS{{
    {"unprogrammed", KestoV3Transmitter::None},
    {"Encoder Type: 1", KestoV3Transmitter::EncoderTransmitter},
    {"Encoder Type: 2", KestoV3Transmitter::EncoderTransmitter},
    {"SPC Type", KestoV3Transmitter::SPCTransmitter},
}};

// Channel numbers as the receiver writes them: decimal, no leading zero, a dot behind.
std::optional<std::uint8_t> channel_number(std::string_view rest) {
    // One or two digits plus the dot. "12." passes, while "7" (no dot) and "100." (too long) fail
    // here.
    if (rest.size() < 2 || rest.size() > 3 || rest.back() != '.') return std::nullopt;
    const std::string_view digits = rest.substr(0, rest.size() - 1);
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // "05." is refused for its leading zero, though "0." is accepted as channel 0.
    if (digits.size() == 2 && digits.front() == '0') return std::nullopt;
    unsigned value = 0;
    for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    // The cap is 16 channels, so "16." fails and "15." gives 15.
    if (value >= 16) return std::nullopt;
    return static_cast<std::uint8_t>(value);
}

}  // namespace

ReplyOutcome<std::string> parse_firmware_version_reply(std::string_view line) {
    // Whatever follows the banner is the version text.
    return parse_banner_reply(line, KESTO_FIRMWARE_BANNER);
}

ReplyOutcome<KestoV3OutputMode> parse_output_mode_reply(std::string_view line) {
    const auto rest = rest_after(line, "Output Mode now set to ", "Output Mode = ");
    if (!rest) return NOT_THIS_REPLY;
    // Only the digit counts; whatever follows it (a dot, a description) is not looked at.
    if (!rest->empty() && rest->front() >= '0' && rest->front() <= '4') {
        return static_cast<KestoV3OutputMode>(rest->front() - '0');
    }
    return DeviceError::parse("Invalid Output Mode");
}

ReplyOutcome<KestoV3DelimiterChar> parse_delimiter_reply(std::string_view line) {
    const auto rest = rest_after(line, "Delimiter now set to ", "Delimiter = ");
    // A trimmed line never ends in the prefix's blank, so an empty rest cannot come from the
    // receiver; it names no delimiter either way.
    if (!rest || rest->empty()) return NOT_THIS_REPLY;
    // A bare tab or blank would be trimmed from the line, so the receiver's named forms are
    // matched first.
    if (*rest == "<tab>") return KestoV3DelimiterChar{'\t'};
    if (*rest == "<space>") return KestoV3DelimiterChar{' '};
    // Any other rest is read as its first byte alone, so "Delimiter = ," gives 44 and the bytes
    // after it are ignored.
    return KestoV3DelimiterChar{static_cast<std::uint8_t>(rest->front())};
}

ReplyOutcome<KestoV3EchoMode> parse_echo_mode_reply(std::string_view line) {
    return parse_device_reply(line, "Echo Mode now set to ", "Echo Mode = ", ON_OFF_WORDS<KestoV3EchoMode>,
                              "Invalid Echo mode");
}

ReplyOutcome<KestoV3RecordMarkerMode> parse_record_marker_reply(std::string_view line) {
    return parse_device_reply(line, "Marker Mode now set to ", "Marker Mode = ", ON_OFF_WORDS<KestoV3RecordMarkerMode>,
                              "Invalid Record marker mode");
}

ReplyOutcome<KestoV3TerminatorChar> parse_terminator_reply(std::string_view line) {
    return parse_device_reply(line, "Terminator now set to ", "Terminator = ", TERMINATOR_WORDS,
                              "Invalid Terminator mode");
}

ReplyOutcome<KestoV3RfChannelSelection> parse_rf_channel_reply(std::string_view line) {
    // The first prefix is the query's reply and the second is the setter's confirmation. Both go
    // through the same number check.
    const auto rest = rest_after(line, "RF channel selection is ", "New RF channel being set to ");
    if (!rest) return NOT_THIS_REPLY;
    if (auto channel = channel_number(*rest)) return KestoV3RfChannelSelection{*channel};
    return DeviceError::parse("Invalid Channel Selection");
}

ReplyOutcome<KestoV3TransmitterAssociationMode> parse_association_mode_reply(std::string_view line) {
    // The receiver uses one wording for the query reply and the confirmation, so the same form is
    // passed twice.
    constexpr std::string_view form = "Associate Transmitters (Learning) is ";
    return parse_device_reply(line, form, form, ASSOCIATION_WORDS, "Association mode invalid");
}

ReplyOutcome<SlotReply<KestoV3UnitsReported>> parse_units_reported_reply(std::string_view line) {
    return parse_slot_reply(line, "Axis # reports position in ", UNITS_WORDS, "Invalid Units Reported");
}

ReplyOutcome<SlotReply<KestoV3ScaleDirectionMode>> parse_scale_direction_reply(std::string_view line) {
    // Exactly one digit behind the form, nothing after it.
    static constexpr std::array<Word<KestoV3ScaleDirectionMode>, 2> words{{
        {"0", KestoV3ScaleDirectionMode::Default},
        {"1", KestoV3ScaleDirectionMode::Reversed},
    }};
    return parse_slot_reply(line, "Scale direction for axis # is ", words, "Invalid Scale Direction Mode");
}

ReplyOutcome<SlotReply<KestoV3LongScaleUsageMode>> parse_long_scale_usage_reply(std::string_view line) {
    return parse_slot_reply(line, "Long scale operation for axis # is ", LONG_SCALE_WORDS,
                            "Invalid Long Scale Usage Mode");
}

ReplyOutcome<SlotReply<KestoV3Transmitter>> parse_transmitter_type_reply(std::string_view line) {
    // This form is the start of the units form, so a units line given to this parser is claimed
    // and fails as "Invalid Transmitter Type". A caller offering a line to both must try the units
    // parser first.
    return parse_slot_reply(line, "Axis # ", TRANSMITTER_WORDS, "Invalid Transmitter Type");
}

std::expected<double, DeviceError> parse_f64(std::string_view field) { return shared::parse_decimal_f64(field); }

}  // namespace qorv_hardware::devices::kesto_v3
