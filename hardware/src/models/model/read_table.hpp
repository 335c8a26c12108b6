#pragma once

// Connect's reading of a settings table whose axes are all present (no empty slots): the
// device-wide rows, then for each axis its rows and whatever else the model asks of the axis.

#include <cstddef>
#include <expected>
#include <utility>

#include "link/errors.hpp"
#include "link/expected_chain.hpp"
#include "link/line_buffer.hpp"
#include "link/serial_port.hpp"
#include "protocol/connect_steps.hpp"

namespace qorv_hardware::devices::model {

// Values are stored by the query's position; the axis a reply names is not compared.
// `after_axis(steps, axis, axis_settings)` asks what an axis has beyond its rows; the first
// failed exchange ends the reading and is the answer.
template <class Settings, class DeviceRows, class AxisRows, class AfterAxis>
[[nodiscard]] std::expected<Settings, DeviceError> read_table(SerialPort& port, LineBuffer& buffer,
                                                              const DeviceRows& device_rows, const AxisRows& axis_rows,
                                                              AfterAxis&& after_axis) {
    Settings settings;
    shared::QuerySteps steps(shared::lf_exchange(port, buffer));
    steps.read_rows(device_rows, settings);
    for (std::size_t axis = 0; axis < settings.per_axis_settings.size(); ++axis) {
        auto& axis_settings = settings.per_axis_settings[axis];
        steps.read_axis_rows(axis_rows, axis, axis_settings);
        after_axis(steps, axis, axis_settings);
    }
    return transform(std::move(steps).result(), [&settings] { return std::move(settings); });
}

}  // namespace qorv_hardware::devices::model
