/*
 * Checks that each serial rate member maps to its baud number and its JSON and log names, and that
 * it survives a round trip through the JSON writer and reader. The all_rates table drives the
 * round trip. The reader accepts a bare string or a one-key object whose value is null. It treats
 * an empty object as null only when empty_object_is_unit is set.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "link/baud_rate.hpp"

using qorv_hardware::devices::baud_rate_value;
using qorv_hardware::devices::SerialBaudRate;
namespace devices = qorv_hardware::devices;
namespace json = qorv_hardware::json;

namespace {

// One row per SerialBaudRate member, pairing it with its number, its lowercase JSON spelling and
// the spelling fmt prints. A member missing from this table is never round-tripped below.
const struct {
    SerialBaudRate rate;
    std::uint32_t baud;
    const char* json_name;
    const char* log_name;
} all_rates[] = {
    {SerialBaudRate::B1200, 1200, "b1200", "B1200"},         {SerialBaudRate::B2400, 2400, "b2400", "B2400"},
    {SerialBaudRate::B9600, 9600, "b9600", "B9600"},         {SerialBaudRate::B19200, 19200, "b19200", "B19200"},
    {SerialBaudRate::B38400, 38400, "b38400", "B38400"},     {SerialBaudRate::B57600, 57600, "b57600", "B57600"},
    {SerialBaudRate::B115200, 115200, "b115200", "B115200"},
};

}  // namespace

// Keeps its own list of pairs, so baud_rate_value is checked apart from the table used by the
// round trip.
TEST(BaudRate, EveryMemberMapsToItsBaudNumber) {
    const std::pair<SerialBaudRate, std::uint32_t> cases[] = {
        {SerialBaudRate::B1200, 1200},     {SerialBaudRate::B2400, 2400},   {SerialBaudRate::B9600, 9600},
        {SerialBaudRate::B19200, 19200},   {SerialBaudRate::B38400, 38400}, {SerialBaudRate::B57600, 57600},
        {SerialBaudRate::B115200, 115200},
    };
    for (auto [rate, baud] : cases) EXPECT_EQ(baud_rate_value(rate), baud);
}

TEST(BaudRate, NamesAndJsonRoundTrip) {
    for (const auto& c : all_rates) {
        EXPECT_EQ(baud_rate_value(c.rate), c.baud);
        EXPECT_EQ(devices::baud_rate_json_name(c.rate), c.json_name);
        EXPECT_EQ(devices::baud_rate_log_name(c.rate), c.log_name);
        EXPECT_EQ(fmt::format("{}", c.rate), c.log_name);

        std::string out;
        json::Writer w(out);
        devices::write_baud_rate_value(w, c.rate);
        EXPECT_EQ(out, std::string("\"") + c.json_name + "\"");
        // The writer emits a quoted JSON string, and reading that text back must give the same
        // member.
        EXPECT_EQ(devices::read_baud_rate(nlohmann::json::parse(out)), c.rate);
        // The map form, whose key is the rate's name and whose value is null, reads as the same
        // member.
        EXPECT_EQ(devices::read_baud_rate(nlohmann::json::object({{c.json_name, nullptr}})), c.rate);
    }
}

// The empty object stands for null only where the caller asks for it (inside a DevicePort).
TEST(BaudRate, EmptyObjectCountsAsUnitOnlyWhenAsked) {
    const auto value = nlohmann::json::object({{"b9600", nlohmann::json::object()}});
    // Without the option, an object value is refused with exactly this message.
    EXPECT_EQ(devices::read_baud_rate(value).error(), "invalid type: map, expected unit");
    EXPECT_EQ(devices::read_baud_rate(value, {.empty_object_is_unit = true}), SerialBaudRate::B9600);
    EXPECT_EQ(devices::read_baud_rate(nlohmann::json(9600)).error(),
              "invalid type: integer `9600`, expected string or map");
}
