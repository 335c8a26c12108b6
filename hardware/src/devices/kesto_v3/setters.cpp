/*
 * Builds the command line for each setting and implements the device setters, which update the
 * cached value first and then queue that line. Device-wide lines take the form letter, space, one
 * digit, CR. Slot lines insert the slot number counted from 1, so units_reported_command(0, …)
 * with digit '2' gives "U 1 2\r". The delimiter and RF channel lines are built differently, from
 * their raw values. Per-slot setters change nothing and queue nothing when the slot has no learned
 * transmitter.
 */
#include "devices/kesto_v3/setters.hpp"

#include "devices/kesto_v3/device.hpp"
#include "devices/shared/common_setters.hpp"

namespace qorv_hardware::devices::kesto_v3 {

namespace {

using shared::enabled_digit;
using shared::index_digit;
using shared::member_index;

// Produces exactly four characters; for example, device_line('O', '3') is "O 3\r".
std::string device_line(char letter, char digit) { return {letter, ' ', digit, '\r'}; }

std::string slot_line(char letter, std::size_t slot, char digit) {
    // The slot is converted from 0-based to 1-based: slot 7 is written as "8".
    return std::string{letter, ' '} + std::to_string(slot + 1) + ' ' + digit + '\r';
}

}  // namespace

std::string output_mode_command(KestoV3OutputMode mode) { return device_line('O', index_digit(mode)); }

std::string delimiter_command(std::uint8_t delimiter) {
    // The delimiter byte goes into the line unchanged rather than as a number, so ',' gives "D
    // ,\r".
    return std::string{'D', ' ', static_cast<char>(delimiter), '\r'};
}

std::string echo_mode_command(KestoV3EchoMode mode) { return device_line('E', enabled_digit(member_index(mode))); }

std::string record_marker_command(KestoV3RecordMarkerMode mode) {
    return device_line('M', enabled_digit(member_index(mode)));
}

std::string terminator_command(KestoV3TerminatorChar terminator) { return device_line('T', index_digit(terminator)); }

std::string rf_channel_command(std::uint8_t channel) {
    // Channel 0 is written as " 0", which makes "F  0\r" with two spaces. Any other channel is
    // plain decimal, so 12 gives "F 12\r".
    const std::string number = channel == 0 ? std::string(" 0") : std::to_string(channel);
    return "F " + number + '\r';
}

std::string units_reported_command(std::size_t slot, KestoV3UnitsReported units) {
    return slot_line('U', slot, index_digit(units));
}

std::string scale_direction_command(std::size_t slot, KestoV3ScaleDirectionMode direction) {
    return slot_line('S', slot, index_digit(direction));
}

std::string long_scale_usage_command(std::size_t slot, KestoV3LongScaleUsageMode mode) {
    return slot_line('G', slot, enabled_digit(member_index(mode)));
}

void KestoV3Device::set_output_mode(KestoV3OutputMode mode) {
    settings_.output_mode = mode;
    link_.command_queue().push(output_mode_command(mode));
}

void KestoV3Device::set_delimiter_char(std::uint8_t delimiter) {
    // The cache takes the new delimiter at once, so poll splits readings with it even before the
    // queued line has been written.
    settings_.delimiter_char = KestoV3DelimiterChar{delimiter};
    link_.command_queue().push(delimiter_command(delimiter));
}

void KestoV3Device::set_echo_mode(KestoV3EchoMode mode) {
    settings_.echo_mode = mode;
    link_.command_queue().push(echo_mode_command(mode));
}

void KestoV3Device::set_record_marker_mode(KestoV3RecordMarkerMode mode) {
    settings_.record_marker_mode = mode;
    link_.command_queue().push(record_marker_command(mode));
}

void KestoV3Device::set_terminator_char(KestoV3TerminatorChar terminator) {
    settings_.terminator_char = terminator;
    link_.command_queue().push(terminator_command(terminator));
}

void KestoV3Device::set_rf_channel_selection(std::uint8_t channel) {
    settings_.rf_channel_selection = KestoV3RfChannelSelection{channel};
    link_.command_queue().push(rf_channel_command(channel));
}

void KestoV3Device::set_transmitter_units_reported(std::size_t slot, KestoV3UnitsReported units) {
    // When no transmitter is learned in the slot, neither the cache nor the queue changes.
    if (auto* transmitter = learned_transmitter(slot)) {
        transmitter->units_reported = units;
        link_.command_queue().push(units_reported_command(slot, units));
    }
}

void KestoV3Device::set_transmitter_scale_direction(std::size_t slot, KestoV3ScaleDirectionMode direction) {
    if (auto* transmitter = learned_transmitter(slot)) {
        transmitter->scale_direction = direction;
        link_.command_queue().push(scale_direction_command(slot, direction));
    }
}

void KestoV3Device::set_transmitter_long_scale_usage(std::size_t slot, KestoV3LongScaleUsageMode mode) {
    if (auto* transmitter = learned_transmitter(slot)) {
        transmitter->long_scale_usage = mode;
        link_.command_queue().push(long_scale_usage_command(slot, mode));
    }
}

}  // namespace qorv_hardware::devices::kesto_v3
