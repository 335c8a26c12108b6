#include <gtest/gtest.h>

#include "devices/baud_rate.hpp"

using qorv_hardware::devices::baud_rate_value;
using qorv_hardware::devices::SerialBaudRate;

TEST(BaudRate, EveryMemberMapsToItsBaudNumber) {
    const std::pair<SerialBaudRate, std::uint32_t> cases[] = {
        {SerialBaudRate::B1200, 1200},   {SerialBaudRate::B2400, 2400},   {SerialBaudRate::B9600, 9600},
        {SerialBaudRate::B19200, 19200}, {SerialBaudRate::B38400, 38400}, {SerialBaudRate::B57600, 57600},
        {SerialBaudRate::B115200, 115200},
    };
    for (auto [rate, baud] : cases) EXPECT_EQ(baud_rate_value(rate), baud);
}
