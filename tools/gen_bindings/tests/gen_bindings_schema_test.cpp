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

// On error the EXPECT records the failure and an empty vector comes back, so later loops run over
// nothing; the size assertion in the first test catches that case.
std::vector<ModelSchema> schema() {
    auto models = gen_bindings::device_schema();
    EXPECT_TRUE(models.has_value()) << models.error();
    return models.value_or(std::vector<ModelSchema>{});
}

// Confirmed keys go into a set, which collapses duplicates; the count check in the test below
// catches two messages confirming one key.
std::set<std::string> confirmed(const SchemaLevel& level) {
    std::set<std::string> out;
    for (const auto& message : level.messages) {
        if (message.setting) out.insert(*message.setting);
    }
    return out;
}

TEST(DeviceSchema, EveryPendingFlagIsLoweredByExactlyOneMessage) {
    const auto models = schema();
    // One schema per model of the model list.
    ASSERT_EQ(models.size(), qorv_hardware::devices::Models::size);
    for (const ModelSchema& model : models) {
        for (const auto* level : {&model.device, &model.entry}) {
            const std::set<std::string> pending(level->pending.begin(), level->pending.end());
            // Building a set from `pending` drops repeats, so a size difference means a key is
            // listed twice.
            EXPECT_EQ(pending.size(), level->pending.size()) << model.model << ": a flag listed twice";
            // Set equality works both ways: every pending flag has a confirming message, and every
            // confirmed key has a pending flag.
            EXPECT_EQ(confirmed(*level), pending) << model.model;
            const auto confirming = std::count_if(level->messages.begin(), level->messages.end(),
                                                  [](const auto& message) { return message.setting.has_value(); });
            // Together with the set equality this rules out a key confirmed twice: 3 pending keys
            // with 4 confirming messages fail here even though the sets are equal.
            EXPECT_EQ(static_cast<std::size_t>(confirming), pending.size())
                << model.model << ": two messages, one flag";
        }
        // The per-axis list key itself must never be a device-level pending flag.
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
    // `entry_level` picks the per-entry level or the device level. An empty field or setting
    // stands for nullopt.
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
        // Projects each schema onto its model tag to find the case's model.
        const auto model = std::ranges::find(models, c.model, &ModelSchema::model);
        ASSERT_NE(model, models.end()) << c.model;
        EXPECT_EQ(model->list, c.list);
        EXPECT_EQ(model->entries, c.entries) << c.model;
        const SchemaLevel& level = c.entry_level ? model->entry : model->device;
        const auto message = std::ranges::find(level.messages, c.tag, &gen_bindings::SchemaMessage::tag);
        ASSERT_NE(message, level.messages.end()) << c.model << " " << c.tag;
        // `value_or("")` maps nullopt to the case's empty-string convention.
        EXPECT_EQ(message->field.value_or(""), c.field) << c.tag;
        EXPECT_EQ(message->setting.value_or(""), c.setting) << c.tag;
    }
}

// The keys of a level that a command sets.
std::vector<std::string> commanded(const SchemaLevel& level) {
    // Keys come in command order; the callers compare them as permutations, so that order is
    // ignored.
    std::vector<std::string> out;
    for (const auto& command : level.commands) out.push_back(command.setting);
    return out;
}

TEST(DeviceSchema, EverySettingButTheKeyboardDelimitersHasTheCommandOfItsRow) {
    for (const ModelSchema& model : schema()) {
        // `is_permutation` counts repeats: each device pending key must have exactly one command,
        // and no command may set a key without a flag.
        EXPECT_TRUE(std::ranges::is_permutation(commanded(model.device), model.device.pending)) << model.model;
        std::vector<std::string> entry_keys = model.entry.pending;
        // Set one delimiter at a time by a command of its own, not by a row's.
        if (model.model == "kestoV4") std::erase(entry_keys, "keyboardDelimiters");
        EXPECT_TRUE(std::ranges::is_permutation(commanded(model.entry), entry_keys)) << model.model;
    }
}

TEST(DeviceSchema, EachKeyNamesTheBindingThatSetsIt) {
    struct Case {
        std::string model;
        bool entry_level;
        std::string setting;
        std::string method;
    };
    const std::vector<Case> cases{
        {"dravikV3", false, "serialEcho", "dravikV3SetSerialEcho"},
        {"dravikV3", false, "serialTerminatorChar", "dravikV3SetSerialTerminatorChar"},
        {"dravikV3", true, "longScaleMode", "dravikV3SetLongScaleMode"},
        {"dravikV3", true, "encoderSensitivityMode", "dravikV3SetEncoderSensitivityMode"},
        {"kestoV3", false, "delimiterChar", "kestoV3SetDelimiterChar"},
        {"kestoV3", false, "rfChannelSelection", "kestoV3SetRfChannelSelection"},
        {"kestoV3", true, "unitsReported", "kestoV3SetTransmitterUnitsReported"},
        {"kestoV3", true, "longScaleUsage", "kestoV3SetTransmitterLongScaleUsage"},
        {"kestoV4", false, "keyboardOutputMode", "kestoV4SetKeyboardOutputMode"},
        {"kestoV4", false, "serialDelimiterChar", "kestoV4SetSerialDelimiterChar"},
        {"kestoV4", true, "outputPorts", "kestoV4SetOutputPorts"},
        {"kestoV4", true, "linearMultiplier", "kestoV4SetLinearMultiplier"},
    };
    const auto models = schema();
    for (const Case& c : cases) {
        const auto model = std::ranges::find(models, c.model, &ModelSchema::model);
        ASSERT_NE(model, models.end()) << c.model;
        const SchemaLevel& level = c.entry_level ? model->entry : model->device;
        // Looks up the level's command by the key it sets.
        const auto command = std::ranges::find(level.commands, c.setting, &gen_bindings::SchemaCommand::setting);
        ASSERT_NE(command, level.commands.end()) << c.model << " " << c.setting;
        EXPECT_EQ(command->method, c.method) << c.model << " " << c.setting;
    }
}

// A made-up model's command module: entries with only a name and the key they set.
app_lib::commands::CommandEntry command_setting(std::string_view name, std::string_view setting) {
    // Only the name, module "m" and key are filled in. An empty key marks a command that sets no
    // setting.
    return {.info = {.name = name, .module = "m", .setting = setting},
            .arguments = {},
            .describe_result = nullptr,
            .run = {}};
}

TEST(DeviceSchema, SettingCommandsGoToTheLevelOfTheirKey) {
    struct Case {
        std::string name;
        std::vector<app_lib::commands::CommandEntry> entries;
        std::string error;  // empty: added
    };
    // In the first case "m_default" sets nothing and is skipped; "m_set_b" goes to the entry level
    // through "bKey" and "m_set_a" to the device level. Their bindings are camel-cased to "mSetB"
    // and "mSetA".
    const std::vector<Case> cases{
        {"one per level, others skipped",
         {command_setting("m_default", ""), command_setting("m_set_b", "bKey"), command_setting("m_set_a", "a")},
         ""},
        {"a key of no level", {command_setting("m_set_c", "c")}, "m: m_set_c sets \"c\", not a key of one level"},
        {"a key set twice",
         {command_setting("m_set_a", "a"), command_setting("m_set_a_again", "a")},
         "m: two commands set \"a\""},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case so commands from an earlier case do not pile up. The device level
        // has pending "a" and the entry level has pending "bKey".
        std::vector<ModelSchema> models{{"m", "axes", 2, SchemaLevel{{}, {"a"}, {}}, SchemaLevel{{}, {"bKey"}, {}}}};
        const auto added = gen_bindings::add_setting_commands(models, "m", c.entries);
        // Success maps to the empty string, so both outcomes compare with `c.error`.
        EXPECT_EQ(added ? std::string() : added.error(), c.error) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(models[0].device.commands.size(), 1U);
            EXPECT_EQ(models[0].device.commands[0].method, "mSetA");
            EXPECT_EQ(models[0].entry.commands.size(), 1U);
            EXPECT_EQ(models[0].entry.commands[0].method, "mSetB");
        }
    }
    std::vector<ModelSchema> none;
    // A model tag missing from `models` is an error, even when there are no entries to add.
    EXPECT_EQ(gen_bindings::add_setting_commands(none, "m", {}).error(), "m: the schema has no such model");
}

TEST(DeviceSchema, RendersAConstModule) {
    const std::vector<ModelSchema> models{
        {"m", "axes", 2,
         SchemaLevel{{{"aSet", "a_value", "a"}, {"other", std::nullopt, std::nullopt}}, {"a"}, {{"a", "mSetA"}}},
         SchemaLevel{{{"bSet", "b", "bKey"}}, {"bKey"}, {}}},
    };
    const std::string text = gen_bindings::render_schema(models);
    // Cuts the text at the first "export const", dropping whatever the module writes above the
    // constant.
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
              "      commands: {\n"
              "        a: \"mSetA\",\n"
              "      },\n"
              "    },\n"
              "    entry: {\n"
              "      messages: {\n"
              "        bSet: { field: \"b\", setting: \"bKey\" },\n"
              "      },\n"
              "      pending: [\n"
              "        \"bKey\",\n"
              "      ],\n"
              "      commands: {\n"
              "      },\n"
              "    },\n"
              "  },\n"
              "} as const;\n");
}

}  // namespace
