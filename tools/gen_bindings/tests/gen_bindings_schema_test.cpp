// The page's model schema as read from the settings rows: the page lowers a pending flag only
// when a message confirms that setting, so a flag that no message confirms would keep its
// control waiting forever.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/model_list.hpp"
#include "schema.hpp"

namespace {

using gen_bindings::ModelSchema;
using gen_bindings::SchemaLevel;

std::vector<ModelSchema> schema() {
    auto models = gen_bindings::device_schema();
    EXPECT_TRUE(models.has_value()) << models.error();
    return models.value_or(std::vector<ModelSchema>{});
}

std::set<std::string> confirmed(const SchemaLevel& level) {
    std::set<std::string> out;
    for (const auto& message : level.messages) {
        if (message.setting) out.insert(*message.setting);
    }
    return out;
}

TEST(DeviceSchema, EveryPendingFlagIsLoweredByExactlyOneMessage) {
    const auto models = schema();
    ASSERT_EQ(models.size(), qorv_hardware::devices::Models::size);
    for (const ModelSchema& model : models) {
        for (const auto* level : {&model.device, &model.entry}) {
            const std::set<std::string> pending(level->pending.begin(), level->pending.end());
            EXPECT_EQ(pending.size(), level->pending.size()) << model.model << ": a flag listed twice";
            EXPECT_EQ(confirmed(*level), pending) << model.model;
            const auto confirming = std::count_if(level->messages.begin(), level->messages.end(),
                                                  [](const auto& message) { return message.setting.has_value(); });
            EXPECT_EQ(static_cast<std::size_t>(confirming), pending.size())
                << model.model << ": two messages, one flag";
        }
        EXPECT_EQ(std::ranges::find(model.device.pending, model.list), model.device.pending.end()) << model.model;
    }
}

TEST(DeviceSchema, ListsAndRowsAsTheWritersSpellThem) {
    struct Case {
        std::string model;
        std::string list;
        std::size_t entries;
        bool entry_level;
        std::string tag;
        std::string field;  // empty: the message confirms nothing
        std::string setting;
    };
    const std::vector<Case> cases{
        {"dravikV3", "perAxisSettings", 3, false, "serialDelimiterModeSet", "serial_delimiter_mode",
         "serialDelimiterChar"},
        {"dravikV3", "perAxisSettings", 3, false, "dravikV3AxisMessage", "", ""},
        {"dravikV3", "perAxisSettings", 3, true, "encoderSensitivityModeSet", "encoder_sensitivity_mode",
         "encoderSensitivityMode"},
        {"kestoV3", "transmitters", 8, false, "rfChannelSet", "rf_channel", "rfChannelSelection"},
        {"kestoV3", "transmitters", 8, false, "transmitterLearned", "", ""},
        {"kestoV3", "transmitters", 8, true, "transmitterAssociated", "", ""},
        {"kestoV3", "transmitters", 8, true, "longScaleUsageSet", "long_scale_usage", "longScaleUsage"},
        {"kestoV4", "perAxisSettings", 8, false, "serialOutputModeSet", "output_mode", "serialOutputMode"},
        {"kestoV4", "perAxisSettings", 8, false, "axisStatusUpdated", "", ""},
        // Confirmed beside the rows: each delimiter is asked on its own.
        {"kestoV4", "perAxisSettings", 8, true, "keyboardDelimitersSet", "keyboard_delimiters", "keyboardDelimiters"},
    };
    const auto models = schema();
    for (const Case& c : cases) {
        const auto model = std::ranges::find(models, c.model, &ModelSchema::model);
        ASSERT_NE(model, models.end()) << c.model;
        EXPECT_EQ(model->list, c.list);
        EXPECT_EQ(model->entries, c.entries) << c.model;
        const SchemaLevel& level = c.entry_level ? model->entry : model->device;
        const auto message = std::ranges::find(level.messages, c.tag, &gen_bindings::SchemaMessage::tag);
        ASSERT_NE(message, level.messages.end()) << c.model << " " << c.tag;
        EXPECT_EQ(message->field.value_or(""), c.field) << c.tag;
        EXPECT_EQ(message->setting.value_or(""), c.setting) << c.tag;
    }
}

TEST(DeviceSchema, RendersAConstModule) {
    const std::vector<ModelSchema> models{
        {"m", "axes", 2, SchemaLevel{{{"aSet", "a_value", "a"}, {"other", std::nullopt, std::nullopt}}, {"a"}},
         SchemaLevel{{{"bSet", "b", "bKey"}}, {"bKey"}}},
    };
    const std::string text = gen_bindings::render_schema(models);
    const std::string body = text.substr(text.find("export const"));
    EXPECT_EQ(body,
              "export const deviceSchema = {\n"
              "  m: {\n"
              "    list: \"axes\",\n"
              "    entries: 2,\n"
              "    device: {\n"
              "      messages: {\n"
              "        aSet: { field: \"a_value\", setting: \"a\" },\n"
              "        other: null,\n"
              "      },\n"
              "      pending: [\n"
              "        \"a\",\n"
              "      ],\n"
              "    },\n"
              "    entry: {\n"
              "      messages: {\n"
              "        bSet: { field: \"b\", setting: \"bKey\" },\n"
              "      },\n"
              "      pending: [\n"
              "        \"bKey\",\n"
              "      ],\n"
              "    },\n"
              "  },\n"
              "} as const;\n");
}

}  // namespace
