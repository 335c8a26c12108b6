#include "models/kesto_v3/setters.hpp"

#include "models/kesto_v3/device.hpp"
#include "models/kesto_v3/settings_table.hpp"
#include "protocol/common_setters.hpp"

namespace qorv_hardware::devices::kesto_v3 {

using shared::setting_line;

std::string output_mode_command(KestoV3OutputMode mode) { return setting_line(rows::OUTPUT_MODE.setter, mode, CR); }

std::string delimiter_command(std::uint8_t delimiter) {
    return shared::device_line(rows::DELIMITER.setter.letters, static_cast<char>(delimiter), CR);
}

std::string echo_mode_command(KestoV3EchoMode mode) { return setting_line(rows::ECHO.setter, mode, CR); }

std::string record_marker_command(KestoV3RecordMarkerMode mode) {
    return setting_line(rows::RECORD_MARKER.setter, mode, CR);
}

std::string terminator_command(KestoV3TerminatorChar terminator) {
    return setting_line(rows::TERMINATOR.setter, terminator, CR);
}

std::string rf_channel_command(std::uint8_t channel) {
    // Channel 0 goes out with a blank in front of its digit.
    const std::string number = channel == 0 ? std::string(" 0") : std::to_string(channel);
    return std::string(rows::RF_CHANNEL.setter.letters) + ' ' + number + CR;
}

std::string units_reported_command(std::size_t slot, KestoV3UnitsReported units) {
    return setting_line(rows::UNITS_REPORTED.setter, slot, units, CR);
}

std::string scale_direction_command(std::size_t slot, KestoV3ScaleDirectionMode direction) {
    return setting_line(rows::SCALE_DIRECTION.setter, slot, direction, CR);
}

std::string long_scale_usage_command(std::size_t slot, KestoV3LongScaleUsageMode mode) {
    return setting_line(rows::LONG_SCALE.setter, slot, mode, CR);
}

void KestoV3Device::set_output_mode(KestoV3OutputMode mode) {
    settings_.output_mode = mode;
    queue(output_mode_command(mode));
}

void KestoV3Device::set_delimiter_char(std::uint8_t delimiter) {
    settings_.delimiter_char = KestoV3DelimiterChar{delimiter};
    queue(delimiter_command(delimiter));
}

void KestoV3Device::set_echo_mode(KestoV3EchoMode mode) {
    settings_.echo_mode = mode;
    queue(echo_mode_command(mode));
}

void KestoV3Device::set_record_marker_mode(KestoV3RecordMarkerMode mode) {
    settings_.record_marker_mode = mode;
    queue(record_marker_command(mode));
}

void KestoV3Device::set_terminator_char(KestoV3TerminatorChar terminator) {
    settings_.terminator_char = terminator;
    queue(terminator_command(terminator));
}

void KestoV3Device::set_rf_channel_selection(std::uint8_t channel) {
    settings_.rf_channel_selection = KestoV3RfChannelSelection{channel};
    queue(rf_channel_command(channel));
}

void KestoV3Device::set_transmitter_units_reported(std::size_t slot, KestoV3UnitsReported units) {
    if (auto* transmitter = learned_transmitter(slot)) {
        transmitter->units_reported = units;
        queue(units_reported_command(slot, units));
    }
}

void KestoV3Device::set_transmitter_scale_direction(std::size_t slot, KestoV3ScaleDirectionMode direction) {
    if (auto* transmitter = learned_transmitter(slot)) {
        transmitter->scale_direction = direction;
        queue(scale_direction_command(slot, direction));
    }
}

void KestoV3Device::set_transmitter_long_scale_usage(std::size_t slot, KestoV3LongScaleUsageMode mode) {
    if (auto* transmitter = learned_transmitter(slot)) {
        transmitter->long_scale_usage = mode;
        queue(long_scale_usage_command(slot, mode));
    }
}

}  // namespace qorv_hardware::devices::kesto_v3
