/*
 * Checks the exact error texts for reading a JSON value as a string and for reading one named key
 * of a command's argument object. A key's own read error is wrapped in a frame that names the key
 * and the command, and a missing key gets its own message inside that same frame.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "json/command_arg.hpp"
#include "json/primitive_reader.hpp"

namespace json = qorv_hardware::json;
using Json = nlohmann::json;

TEST(PrimitiveReader, StringArguments) {
    EXPECT_EQ(json::read_string(Json::parse("\"COM3\"")), "COM3");
    EXPECT_EQ(json::read_string(Json::parse("3")).error(), "invalid type: integer `3`, expected a string");
    EXPECT_EQ(json::read_string(Json::parse("null")).error(), "invalid type: null, expected a string");
}

TEST(PrimitiveReader, CommandArgumentFrame) {
    const auto args = Json::parse(R"({"port":3,"name":"COM3"})");
    // A present key of the right type gives its value unwrapped, whatever other keys the object
    // holds.
    EXPECT_EQ(json::read_command_arg(args, "connect_device", "name", json::read_string), "COM3");
    EXPECT_EQ(json::read_command_arg(args, "connect_device", "port", json::read_string).error(),
              "invalid args `port` for command `connect_device`: invalid type: integer `3`, expected a string");
    EXPECT_EQ(json::read_command_arg(args, "x", "multiplier", json::read_string).error(),
              "invalid args `multiplier` for command `x`: command x missing required key multiplier");
    // A bytes payload gets its own message, naming the command and key but with no frame.
    EXPECT_EQ(json::bytes_payload_text("connect_device", "port"),
              "command connect_device expected a value for key port but the IPC call used a bytes payload");
}
