/*
 * Pins DevicePort's JSON and log forms. device_port_json writes an object with the type tag first
 * and then port, baud rate and firmware. read_device_port accepts those keys in any order, a baud
 * rate written as a string or as a single-key map with a null or empty-object value, or an array
 * of the tag followed by the three fields. Each refused input has an exact error text. The log
 * form is the member name followed by its fields in braces.
 */
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "models/messages.hpp"

using qorv_hardware::devices::SerialBaudRate;
using qorv_hardware::messages::DeviceModel;
using qorv_hardware::messages::DevicePort;
namespace messages = qorv_hardware::messages;
using Json = nlohmann::json;

namespace {

// The port several tests expect to read back.
const DevicePort kesto_v4_com3{DeviceModel::KestoV4, "COM3", SerialBaudRate::B9600, "2.1"};

// Returns the refusal text. If parsing succeeds it returns a fixed marker instead, so a case that
// wrongly succeeds fails the comparison with a readable value.
std::string read_failure(const char* text) {
    auto r = messages::read_device_port(Json::parse(text));
    return r ? std::string("read a port") : r.error();
}

}  // namespace

TEST(DevicePortJson, WritesTypeFirstThenFieldsInOrder) {
    EXPECT_EQ(messages::device_port_json(kesto_v4_com3),
              R"({"type":"kestoV4","comPort":"COM3","baudRate":"b9600","fwVersion":"2.1"})");
    // A quote inside the firmware text must come out escaped.
    EXPECT_EQ(messages::device_port_json({DeviceModel::DravikV3, "/dev/ttyUSB0", SerialBaudRate::B115200, "V3 \"x\""}),
              R"({"type":"dravikV3","comPort":"/dev/ttyUSB0","baudRate":"b115200","fwVersion":"V3 \"x\""})");
}

TEST(DevicePortJson, WrittenPortsReadBack) {
    for (DeviceModel model : {DeviceModel::DravikV3, DeviceModel::KestoV3, DeviceModel::KestoV4}) {
        // Each value from 0 to 6 is cast to SerialBaudRate and paired with each model. Every port
        // must read back equal, including the tab in the firmware text.
        for (std::uint8_t i = 0; i < 7; ++i) {
            const DevicePort port{model, "COM" + std::to_string(i), static_cast<SerialBaudRate>(i), "fw\t1"};
            auto back = messages::read_device_port(Json::parse(messages::device_port_json(port)));
            ASSERT_TRUE(back.has_value()) << back.error();
            EXPECT_EQ(*back, port);
        }
    }
}

// Unknown keys are skipped whatever their value, including nested objects and arrays.
TEST(DevicePortJson, ReadsKeysInAnyOrderAndIgnoresOthers) {
    auto r = messages::read_device_port(Json::parse(
        R"({"fwVersion":"2.1","baudRate":"b9600","extra":{"anything":[1,2]},"type":"kestoV4","comPort":"COM3"})"));
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, kesto_v4_com3);
}

TEST(DevicePortJson, ReadsBaudRateObjectFormsWithNullOrEmptyObject) {
    for (const char* baud : {R"({"b9600":null})", R"({"b9600":{}})"}) {
        // In the format string, doubled braces are literal and {} takes the baud form.
        auto r = messages::read_device_port(
            Json::parse(fmt::format(R"({{"type":"kestoV4","comPort":"COM3","baudRate":{},"fwVersion":"2.1"}})", baud)));
        ASSERT_TRUE(r.has_value()) << baud << ": " << r.error();
        EXPECT_EQ(*r, kesto_v4_com3);
    }
}

TEST(DevicePortJson, ReadsTheArrayForm) {
    // The array form gives the type first, then the port, baud rate and firmware in that order.
    auto r = messages::read_device_port(Json::parse(R"(["kestoV3","COM7","b2400","1.0"])"));
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_EQ(*r, (DevicePort{DeviceModel::KestoV3, "COM7", SerialBaudRate::B2400, "1.0"}));
}

// Tags and keys are case-sensitive, so "ComPort" counts as a missing comPort. In the array form,
// lengths count the fields after the tag: ["kestoV4"] reports length 0, and five elements report
// length 4 against 3 expected. An empty array reports the missing type.
TEST(DevicePortJson, RefusalTexts) {
    const struct {
        const char* input;
        const char* text;
    } cases[] = {
        {R"("COM3")", "invalid type: string \"COM3\", expected internally tagged enum DevicePort"},
        {"null", "invalid type: null, expected internally tagged enum DevicePort"},
        {"7", "invalid type: integer `7`, expected internally tagged enum DevicePort"},
        {R"({"comPort":"COM3","baudRate":"b9600","fwVersion":"2.1"})", "missing field `type`"},
        {R"({"type":1,"comPort":"COM3","baudRate":"b9600","fwVersion":"2.1"})",
         "invalid type: integer `1`, expected variant identifier"},
        {R"({"type":"KestoV4","comPort":"COM3","baudRate":"b9600","fwVersion":"2.1"})",
         "unknown variant `KestoV4`, expected one of `dravikV3`, `kestoV3`, `kestoV4`"},
        {R"({"type":"kestov4","comPort":"COM3","baudRate":"b9600","fwVersion":"2.1"})",
         "unknown variant `kestov4`, expected one of `dravikV3`, `kestoV3`, `kestoV4`"},
        {R"({"type":"kestoV4","baudRate":"b9600","fwVersion":"2.1"})", "missing field `comPort`"},
        {R"({"type":"kestoV4","comPort":"COM3","fwVersion":"2.1"})", "missing field `baudRate`"},
        {R"({"type":"kestoV4","comPort":"COM3","baudRate":"b9600"})", "missing field `fwVersion`"},
        {R"({"type":"kestoV4","ComPort":"COM3","baudRate":"b9600","fwVersion":"2.1"})", "missing field `comPort`"},
        {R"({"type":"kestoV4","comPort":3,"baudRate":"b9600","fwVersion":"2.1"})",
         "invalid type: integer `3`, expected a string"},
        {R"({"type":"kestoV4","comPort":"COM3","baudRate":"b9600","fwVersion":null})",
         "invalid type: null, expected a string"},
        // A bad value is reported before a missing field.
        {R"({"type":"kestoV4","baudRate":"B9600"})",
         "unknown variant `B9600`, expected one of `b1200`, `b2400`, `b9600`, `b19200`, `b38400`, `b57600`, "
         "`b115200`"},
        {R"({"type":"kestoV4","comPort":"COM3","baudRate":9600,"fwVersion":"2.1"})",
         "invalid type: integer `9600`, expected string or map"},
        {R"({"type":"kestoV4","comPort":"COM3","baudRate":{},"fwVersion":"2.1"})",
         "invalid value: map, expected map with a single key"},
        {R"({"type":"kestoV4","comPort":"COM3","baudRate":{"b9600":null,"b1200":null},"fwVersion":"2.1"})",
         "invalid value: map, expected map with a single key"},
        {R"({"type":"kestoV4","comPort":"COM3","baudRate":{"b9600":1},"fwVersion":"2.1"})",
         "invalid type: integer `1`, expected unit"},
        {R"({"type":"kestoV4","comPort":"COM3","baudRate":{"b9600":{"a":null}},"fwVersion":"2.1"})",
         "invalid type: map, expected unit"},
        {"[]", "missing field `type`"},
        {R"(["kestoV4"])", "invalid length 0, expected struct variant DevicePort::KestoV4 with 3 elements"},
        {R"(["dravikV3","COM3","b9600"])",
         "invalid length 2, expected struct variant DevicePort::DravikV3 with 3 elements"},
        {R"(["kestoV3",5])", "invalid type: integer `5`, expected a string"},
        {R"(["kestoV4","COM3","b9600","2.1",null])", "invalid length 4, expected 3 elements in sequence"},
        {R"(["kestoV5","COM3","b9600","2.1"])",
         "unknown variant `kestoV5`, expected one of `dravikV3`, `kestoV3`, `kestoV4`"},
        {R"([true,"COM3","b9600","2.1"])", "invalid type: boolean `true`, expected variant identifier"},
    };
    // Every input is valid JSON for nlohmann, so each refusal comes from read_device_port.
    for (const auto& c : cases) EXPECT_EQ(read_failure(c.input), c.text) << c.input;
}

// String fields are quoted with escapes and the baud rate is printed as its member name. fmt
// formatting must give the same text as device_port_log_form.
TEST(DevicePortLog, MemberNameThenFieldsInBraces) {
    EXPECT_EQ(messages::device_port_log_form(kesto_v4_com3),
              R"(KestoV4 { com_port: "COM3", baud_rate: B9600, fw_version: "2.1" })");
    EXPECT_EQ(fmt::format("{}", DevicePort{DeviceModel::DravikV3, "a\"b", SerialBaudRate::B115200, ""}),
              R"(DravikV3 { com_port: "a\"b", baud_rate: B115200, fw_version: "" })");
}

// Changing the copy's port name must leave the original unchanged.
TEST(DevicePortJson, CopiesOwnTheirTexts) {
    DevicePort a = kesto_v4_com3;
    DevicePort b = a;
    b.com_port += "9";
    EXPECT_EQ(a.com_port, "COM3");
}
