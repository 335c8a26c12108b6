/*
 * Builds the command lines of the settings that are not plain table rows, and their setters. Each
 * setter stores the value in the cached settings first, then queues its line under its row through
 * queue_awaiting_confirmation.
 */
#include "models/kesto_v3/setters.hpp"

#include "models/kesto_v3/device.hpp"
#include "models/kesto_v3/settings_table.hpp"
#include "protocol/common_setters.hpp"

namespace qorv_hardware::devices::kesto_v3 {

std::string output_mode_command(KestoV3OutputMode mode) { return KestoV3Device::setter_line<rows::OUTPUT_MODE>(mode); }

std::string terminator_command(KestoV3TerminatorChar terminator) {
    return KestoV3Device::setter_line<rows::TERMINATOR>(terminator);
}

std::string delimiter_command(std::uint8_t delimiter) {
    // The delimiter goes out as its raw byte after the row's letters, e.g. 9 gives "D " plus a tab
    // plus CR.
    return shared::device_line(rows::DELIMITER.setter.letters, static_cast<char>(delimiter), CR);
}

std::string rf_channel_command(std::uint8_t channel) {
    // Channel 0 goes out with a blank in front of its digit.
    const std::string number = channel == 0 ? std::string(" 0") : std::to_string(channel);
    return std::string(rows::RF_CHANNEL.setter.letters) + ' ' + number + CR;
}

void KestoV3Device::set_output_mode(KestoV3OutputMode mode) {
    settings_.output_mode = mode;
    queue_awaiting_confirmation<rows::OUTPUT_MODE>(output_mode_command(mode));
}

void KestoV3Device::set_terminator_char(KestoV3TerminatorChar terminator) {
    settings_.terminator_char = terminator;
    queue_awaiting_confirmation<rows::TERMINATOR>(terminator_command(terminator));
}

void KestoV3Device::set_delimiter_char(std::uint8_t delimiter) {
    // No range check is made here, so the cached delimiter takes whatever byte the caller passes.
    settings_.delimiter_char = KestoV3DelimiterChar{delimiter};
    queue_awaiting_confirmation<rows::DELIMITER>(delimiter_command(delimiter));
}

void KestoV3Device::set_rf_channel_selection(std::uint8_t channel) {
    settings_.rf_channel_selection = KestoV3RfChannelSelection{channel};
    queue_awaiting_confirmation<rows::RF_CHANNEL>(rf_channel_command(channel));
}

}  // namespace qorv_hardware::devices::kesto_v3
