// What only the Kesto V3 types do (eight nullable transmitter slots, the enumerations no command
// takes, the one described name that differs from its JSON name); what every model's types do is
// in model_types_test.cpp.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model_type_checks.hpp"
#include "model_type_rows.hpp"
#include "models/kesto_v3/types.hpp"

using namespace qorv_hardware::devices::kesto_v3;
namespace json = qorv_hardware::json;
using model_checks::value_json;

static_assert(std::tuple_size_v<KestoV3Transmitters> == 8);

TEST(KestoV3Types, TransmitterSlotsAlwaysWriteEightElements) {
    struct Case {
        std::vector<std::size_t> learned;
    };
    for (const Case& c : {Case{{}}, Case{{7}}, Case{{0, 3}}, Case{{0, 1, 2, 3, 4, 5, 6, 7}}}) {
        KestoV3Settings s = model_type_rows::KestoV3Types::sample_settings();
        s.delimiter_char = {9};
        s.transmitters = {};
        for (std::size_t slot : c.learned) {
            s.transmitters[slot] = KestoV3TransmitterSettings{
                KestoV3UnitsReported::Inches, KestoV3ScaleDirectionMode::Reversed, KestoV3LongScaleUsageMode::Enabled};
        }
        const auto parsed = nlohmann::json::parse(value_json(s));
        EXPECT_EQ(parsed["delimiterChar"], 9);
        const auto& slots = parsed.at("transmitters");
        ASSERT_EQ(slots.size(), 8U);
        for (std::size_t i = 0; i < 8; ++i) {
            const bool learned = std::find(c.learned.begin(), c.learned.end(), i) != c.learned.end();
            if (learned) {
                EXPECT_EQ(slots[i].dump(),
                          R"({"longScaleUsage":"enabled","scaleDirection":"reversed","unitsReported":"inches"})");
            } else {
                EXPECT_TRUE(slots[i].is_null()) << i;
            }
        }
    }
}

TEST(KestoV3Types, EnumerationsNoCommandTakesAreWrittenAndDescribed) {
    using model_checks::described_members;
    using model_checks::written_names;
    json::TypeCollection collection;
    register_kesto_v3_types(collection);

    EXPECT_EQ(written_names<KestoV3TransmitterAssociationMode>(), (std::vector<std::string>{"enabled", "disabled"}));
    EXPECT_EQ(described_members(collection, "KestoV3TransmitterAssociationMode"),
              written_names<KestoV3TransmitterAssociationMode>());
    EXPECT_EQ(written_names<KestoV3Transmitter>(),
              (std::vector<std::string>{"none", "encoderTransmitter", "sPCTransmitter"}));
    // The one member whose described name differs from its JSON name.
    EXPECT_EQ(described_members(collection, "KestoV3Transmitter"),
              (std::vector<std::string>{"none", "encoderTransmitter", "spctransmitter"}));
    // The baud rate of baudSet is referred to, not described again here.
    EXPECT_NE(collection.find_by_name("SerialBaudRate"), nullptr);
}
