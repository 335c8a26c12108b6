/*
 * Pins the fixed texts of the two error types, where to_string and fmt formatting must agree. A
 * DeviceError's text depends only on its kind: a parse error appends its message, while UTF-8 and
 * io errors have one fixed text each. A ConnectError's text shows the port and baud number but
 * never the cause. Also checks that only an io timeout counts as a timeout, and that a
 * firmware-query failure becomes not-recognized only when it timed out.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "link/errors.hpp"

namespace {

using namespace qorv_hardware::devices;

// A parse error's message is appended even when it is empty. The UTF-8 error's bytes and position,
// and the io error's serial kind and text, never appear.
TEST(DeviceErrorText, EachMemberHasItsFixedText) {
    const struct {
        DeviceError error;
        const char* text;
    } cases[] = {
        {DeviceError::parse("Invalid axis index"), "error parsing message from the device: Invalid axis index"},
        {DeviceError::parse("Invalid units in position message."),
         "error parsing message from the device: Invalid units in position message."},
        {DeviceError::parse(""), "error parsing message from the device: "},
        {DeviceError::from_utf8("\xff\xfe", 0), "error formatting message from the device"},
        {DeviceError::from_utf8("ok \xc3", 3), "error formatting message from the device"},
        {DeviceError::io(timed_out("no reply")), "error communicating with the device"},
        {DeviceError::io(SerialError{SerialErrorKind::Disconnected, "hung up"}), "error communicating with the device"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_string(c.error), c.text);
        EXPECT_EQ(fmt::format("{}", c.error), c.text);
    }
}

// The kind decides, not the words: a parse error whose message says "timed out" is not a timeout.
TEST(DeviceErrorText, OnlyAnIoTimeOutIsATimeOut) {
    EXPECT_TRUE(DeviceError::io(timed_out("x")).is_timeout());
    EXPECT_FALSE(DeviceError::io(SerialError{SerialErrorKind::Other, "x"}).is_timeout());
    EXPECT_FALSE(DeviceError::io(SerialError{SerialErrorKind::Disconnected, "x"}).is_timeout());
    EXPECT_FALSE(DeviceError::parse("timed out").is_timeout());
    EXPECT_FALSE(DeviceError::from_utf8("\xff", 0).is_timeout());
}

// Even a default-constructed SerialError cause leaves the connection-failed text unchanged. Paths
// such as /dev/ttyUSB0 are printed as given.
TEST(ConnectErrorText, TemplatesShowPortAndBaudNumberButNoCause) {
    const struct {
        ConnectError error;
        const char* text;
    } cases[] = {
        {ConnectError::connection_failed("COM7", SerialError{SerialErrorKind::Busy, "port is in use"},
                                         SerialBaudRate::B115200),
         "Connection to serial device at COM7:115200 failed"},
        {ConnectError::communication_failed("COM3", DeviceError::parse("Invalid Echo mode"), SerialBaudRate::B9600),
         "Communication with the device at COM3:9600 failed"},
        {ConnectError::not_recognized("COM4", SerialBaudRate::B1200),
         "Serial device at COM4:1200 is not a Tarvexon device."},
        {ConnectError::not_recognized("/dev/ttyUSB0", SerialBaudRate::B2400),
         "Serial device at /dev/ttyUSB0:2400 is not a Tarvexon device."},
        {ConnectError::connection_failed("COM1", SerialError{}, SerialBaudRate::B19200),
         "Connection to serial device at COM1:19200 failed"},
        {ConnectError::communication_failed("COM2", DeviceError::io(timed_out("t")), SerialBaudRate::B38400),
         "Communication with the device at COM2:38400 failed"},
        {ConnectError::not_recognized("COM5", SerialBaudRate::B57600),
         "Serial device at COM5:57600 is not a Tarvexon device."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_string(c.error), c.text);
        EXPECT_EQ(fmt::format("{}", c.error), c.text);
    }
}

// A timed-out firmware query maps to not_recognized, and the timeout's own text is dropped.
TEST(ConnectError, FirmwareQueryTimeOutMeansNotRecognizedAndAnythingElseCommunicationFailed) {
    EXPECT_EQ(ConnectError::from_firmware_query("COM3", DeviceError::io(timed_out("spent")), SerialBaudRate::B9600),
              ConnectError::not_recognized("COM3", SerialBaudRate::B9600));

    const DeviceError others[] = {
        DeviceError::from_utf8("\xff", 0),
        DeviceError::io(SerialError{SerialErrorKind::Disconnected, "gone"}),
        DeviceError::parse("Invalid Output Mode"),
    };
    // Every other kind is kept unchanged as the cause of communication_failed.
    for (const DeviceError& error : others) {
        EXPECT_EQ(ConnectError::from_firmware_query("COM3", error, SerialBaudRate::B9600),
                  ConnectError::communication_failed("COM3", error, SerialBaudRate::B9600));
    }
}

}  // namespace
