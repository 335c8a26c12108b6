#pragma once

// Steps of connect that every model takes the same way: opening the port and identifying the
// device with the firmware query, the query-and-store sequence of the settings, and the
// query lines of the LF-terminated models. What each model asks, in which order, and how it
// ends its exchanges stays in the model.

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "link/baud_rate.hpp"
#include "link/device_link.hpp"
#include "link/errors.hpp"
#include "link/line_buffer.hpp"
#include "link/query.hpp"
#include "link/serial_port.hpp"

namespace qorv_hardware::devices::shared {

// What the opening of connect leaves for the setting queries.
struct IdentifiedPort {
    std::unique_ptr<SerialPort> port;
    LineBuffer buffer;
    std::string firmware_version;
    std::string port_name;
    SerialBaudRate baud_rate{};

    // How a later step's failure ends connect: ConnectError::communication_failed on this port.
    [[nodiscard]] std::unexpected<ConnectError> failed(DeviceError error) const {
        return std::unexpected(ConnectError::communication_failed(port_name, std::move(error), baud_rate));
    }

    // The link a connected device polls through, its queue opened with a reading request for
    // each of the `axis_count` axes ("r <axis + 1>" + LF in all three models).
    [[nodiscard]] DeviceLink into_link(std::size_t axis_count) &&;
};

// Opens `port_name` with `opener` and runs the firmware query (`terminator`, `banner`) on it.
// The line buffer it starts knows the model's own line ends (`line_ends`).
// An open failure is ConnectError::connection_failed, a failed query is mapped by
// ConnectError::from_firmware_query.
[[nodiscard]] std::expected<IdentifiedPort, ConnectError> open_and_identify(const std::string& port_name,
                                                                            SerialBaudRate baud_rate,
                                                                            const PortOpener& opener, char terminator,
                                                                            std::string_view banner,
                                                                            std::string_view line_ends = CR_OR_LF);

// "<letters> <axis + 1>" + terminator (LF unless told): the query of one axis's setting.
[[nodiscard]] std::string lf_axis_query(std::string_view letters, std::size_t axis, char terminator = LF);

// Runs connect's exchanges one after another, each storing its value; once one fails the later
// ones are not sent, and result() gives that first failure. `Exchange` is called as
// exchange(query, parser) and answers like send_and_await_reply.
template <class Exchange>
class QuerySteps {
public:
    explicit QuerySteps(Exchange exchange) : exchange_(std::move(exchange)) {}

    // Stores the reply's value in `target`, or with `value_of` what it gives of the reply.
    template <class Parser, class Target, class ValueOf = std::identity>
    QuerySteps& read(std::string_view query, Parser&& parser, Target& target, ValueOf value_of = {}) {
        if (error_) return *this;
        auto reply = exchange_(query, std::forward<Parser>(parser));
        if (!reply) {
            error_ = std::move(reply).error();
        } else {
            target = Target{value_of(std::move(*reply))};
        }
        return *this;
    }

    // Stores the value a per-axis reply states (the axis it names is not compared).
    template <class Parser, class Target>
    QuerySteps& read_axis_value(std::string_view query, Parser&& parser, Target& target) {
        return read(query, std::forward<Parser>(parser), target, [](auto reply) { return std::move(reply.value); });
    }

    // Every device-wide setting row (query line, parser, field), in table order.
    template <class Settings, class... Rows>
    QuerySteps& read_rows(const std::tuple<Rows...>& rows, Settings& settings) {
        std::apply([&](const auto&... row) { (read(row.query, row.parser, settings.*(row.field)), ...); }, rows);
        return *this;
    }

    // Every per-axis setting row (query letters, parser, field) for `axis`, in table order.
    template <class AxisSettings, class... Rows>
    QuerySteps& read_axis_rows(const std::tuple<Rows...>& rows, std::size_t axis, AxisSettings& settings,
                               char terminator = LF) {
        std::apply(
            [&](const auto&... row) {
                (read_axis_value(lf_axis_query(row.query, axis, terminator), row.parser, settings.*(row.field)), ...);
            },
            rows);
        return *this;
    }

    [[nodiscard]] bool failed() const { return error_.has_value(); }

    [[nodiscard]] std::expected<void, DeviceError> result() && {
        if (error_) return std::unexpected(std::move(*error_));
        return {};
    }

private:
    Exchange exchange_;
    std::optional<DeviceError> error_;
};

// The exchanges of a model: the query line, then the reply wait of `wait`.
[[nodiscard]] inline auto exchange(SerialPort& port, LineBuffer& buffer, ReplyWait wait) {
    return [&port, &buffer, wait](std::string_view query, auto&& parser) {
        return send_and_await_reply(port, buffer, query, wait, std::forward<decltype(parser)>(parser));
    };
}

// The exchanges of the LF-terminated models: the query line, LF-ended replies, the shared budget.
[[nodiscard]] inline auto lf_exchange(SerialPort& port, LineBuffer& buffer) { return exchange(port, buffer, {}); }

}  // namespace qorv_hardware::devices::shared
