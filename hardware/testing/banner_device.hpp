#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "link/baud_rate.hpp"
#include "models/messages.hpp"
#include "testing/pty_harness.hpp"

namespace qorv_hardware::testing {

// The firmware reply line of a model (without line end): its banner followed by `version`.
[[nodiscard]] std::string firmware_reply_line(messages::DeviceModel model, std::string_view version);

// The line terminator the model listens for: CR for the Kesto V3, LF for the others.
[[nodiscard]] char model_terminator(messages::DeviceModel model);

// A device that knows only the firmware query: it answers "v" (blanks trimmed) ended by its
// model's terminator with its banner and version, and ignores every other line. Enough for
// detection tests; started and ready to be opened at slave_path().
[[nodiscard]] std::unique_ptr<PtyHarness> make_banner_device(messages::DeviceModel model,
                                                             devices::SerialBaudRate baud_rate,
                                                             std::string version = "1.00");

}  // namespace qorv_hardware::testing
