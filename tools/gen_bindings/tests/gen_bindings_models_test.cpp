// The page's model module as read from the model list: each model's record must hold what the
// page's reducers and fresh flags read of it, and the module must name each model's reducers and
// flag types as the page imports them.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model_module.hpp"
#include "models/model_list.hpp"

namespace {

using gen_bindings::ModelAxisFlag;
using gen_bindings::ModelEntry;

// Records come back in model-list order, so case i is compared with record i.
TEST(ModelModule, OneRecordPerModelOfTheList) {
    struct Case {
        std::string tag;
        std::string name;
        std::string label;
        std::string list;
        bool entries_may_be_empty;
        std::string entry_message;
        std::string entry_message_type;
        std::string unknown_message_text;
        std::string unknown_entry_message_text;
        std::string status_message;
        std::string status_field;
        std::vector<ModelAxisFlag> axis_flags;
    };
    // kestoV3 has empty status strings and no axis flags. In the other two models, a flag whose
    // second member is nullopt has no byte name of its own.
    const std::vector<Case> cases{
        {"dravikV3",
         "DravikV3",
         "Dravik v3",
         "perAxisSettings",
         false,
         "dravikV3AxisMessage",
         "DravikV3AxisMessage",
         "Unsupported message type: ",
         "Unsupported message type: ",
         "axisStatusUpdate",
         "axis_status",
         {{"connected", std::nullopt}}},
        {"kestoV3",
         "KestoV3",
         "Kesto v3",
         "transmitters",
         true,
         "transmitterMessage",
         "KestoV3TransmitterMessage",
         "Unhandled message: ",
         "Unhandled message ",
         "",
         "",
         {}},
        {"kestoV4",
         "KestoV4",
         "Kesto v4",
         "perAxisSettings",
         false,
         "kestoV4AxisMessage",
         "KestoV4AxisMessage",
         "Unhandled message ",
         "Unhandled message ",
         "axisStatusUpdated",
         "axis_status",
         {{"connected", "connectedByte"}, {"ok", "okByte"}, {"lowBattery", "lowBatteryByte"}}},
    };
    // On failure the error text is printed before the assertion stops the test.
    const auto models = gen_bindings::model_entries<qorv_hardware::devices::Models>();
    ASSERT_TRUE(models.has_value()) << models.error();
    // Sizes are checked first so that `(*models)[i]` below stays in range.
    ASSERT_EQ(models->size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const ModelEntry& m = (*models)[i];
        EXPECT_EQ(m.tag, c.tag);
        EXPECT_EQ(m.name, c.name) << c.tag;
        EXPECT_EQ(m.label, c.label) << c.tag;
        EXPECT_EQ(m.list, c.list) << c.tag;
        EXPECT_EQ(m.entries_may_be_empty, c.entries_may_be_empty) << c.tag;
        EXPECT_EQ(m.entry_message, c.entry_message) << c.tag;
        EXPECT_EQ(m.entry_message_type, c.entry_message_type) << c.tag;
        EXPECT_EQ(m.unknown_message_text, c.unknown_message_text) << c.tag;
        EXPECT_EQ(m.unknown_entry_message_text, c.unknown_entry_message_text) << c.tag;
        EXPECT_EQ(m.status_message, c.status_message) << c.tag;
        EXPECT_EQ(m.status_field, c.status_field) << c.tag;
        // Axis flags are compared as whole vectors, so their order counts.
        EXPECT_EQ(m.axis_flags, c.axis_flags) << c.tag;
    }
}

// A made-up model, so that the rendered module can be checked without depending on the real list.
// `with_axes` switches the status message, status field and flags on together.
ModelEntry made_up(bool with_axes) {
    ModelEntry m{};
    m.tag = "gaugeX";
    m.name = "GaugeX";
    m.label = "Gauge x";
    m.settings_type = "GaugeXSettings";
    m.message_type = "GaugeXMessage";
    m.entry_settings_type = "GaugeXHeadSettings";
    m.entry_message_type = "GaugeXHeadMessage";
    m.list = "heads";
    // Ties "may be empty" to "no axes", so the `without` text shows both the nullable entry
    // settings and the null axis status.
    m.entries_may_be_empty = !with_axes;
    m.entry_message = "headMessage";
    m.unknown_message_text = "Odd message: ";
    m.unknown_entry_message_text = "Odd head message: ";
    if (with_axes) {
        m.status_message = "headsSeen";
        m.status_field = "seen";
        m.axis_flags = {{"connected", std::nullopt}, {"warm", "warmByte"}};
    }
    return m;
}

// The module is checked in fragments by substring search, not as a whole text.
bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ModelModule, NamesTheReducersFlagsAndViewOfEachModel) {
    const std::string with_axes = gen_bindings::render_model_module({made_up(true)});
    const std::string without = gen_bindings::render_model_module({made_up(false)});
    struct Case {
        const std::string* text;
        std::string part;
        bool present;
    };
    // A fragment marked true must appear and one marked false must not. A nullopt flag mask
    // renders as `null`, and a flag with a byte name renders as that name in quotes.
    const std::vector<Case> cases{
        {&with_axes,
         "  gaugeX: {\n    label: \"Gauge x\",\n    schema: deviceSchema.gaugeX,\n"
         "    entryMessage: \"headMessage\",\n    unknownMessageText: \"Odd message: \",\n"
         "    unknownEntryMessageText: \"Odd head message: \",\n",
         true},
        {&with_axes,
         "    axisStatus: {\n      message: \"headsSeen\",\n      field: \"seen\",\n"
         "      masks: { connected: null, warm: \"warmByte\" },\n    },\n    panel: \"GaugeXPanel\",\n",
         true},
        {&without, "    axisStatus: null,\n    panel: \"GaugeXPanel\",\n", true},
        {&with_axes,
         "export type GaugeXSettingsPending = PendingOf<GaugeXSettings, \"heads\">;\n"
         "export type GaugeXHeadPending = EntryPendingOf<GaugeXSettingsPending, \"heads\">;\n"
         "export interface GaugeXAxisFlags {\n  reported: boolean;\n  connected: boolean;\n"
         "  warm: boolean;\n}\n",
         true},
        {&without, "export interface GaugeXAxisFlags", false},
        {&with_axes,
         "export function reduceGaugeXHeadMessage(\n  message: GaugeXHeadMessage,\n"
         "  settings: GaugeXHeadSettings,\n",
         true},
        // An entry that may be empty takes null.
        {&without, "  settings: GaugeXHeadSettings | null,\n", true},
        {&with_axes,
         "  axisStatuses: GaugeXAxisFlags[],\n): ReducedWithAxes<GaugeXSettings, GaugeXSettingsPending, "
         "GaugeXAxisFlags> {\n  return reduceModelMessageWithAxes(\n",
         true},
        {&without,
         "): Reduced<GaugeXSettings, GaugeXSettingsPending> {\n  return reduceModelMessage(deviceModels.gaugeX, "
         "reduceGaugeXHeadMessage, message, settings, settingsPending);\n",
         true},
        {&with_axes, "export type ConnectedDeviceView = GaugeXDeviceView;\n", true},
        {&with_axes, "  gaugeX: ModelRows<GaugeXMessage, GaugeXSettings, GaugeXHeadMessage, GaugeXHeadSettings>;\n",
         true},
    };
    // Failures are labelled by the fragment, since a case has no other name.
    for (const Case& c : cases) EXPECT_EQ(holds(*c.text, c.part), c.present) << c.part;
}

}  // namespace
