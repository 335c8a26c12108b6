// What every model's device object does through the real termios port against its simulator on a
// pseudo-terminal: a device at another rate is not recognized, unplugging gives I/O errors and the
// device can still be closed, and the lines still queued go out when it closes. A model takes part
// with one row; what only one model does stays in its own pty test. Polls and waits are bounded by
// count; no test measures time.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "models/dravik_v3/device.hpp"
#include "models/kesto_v3/device.hpp"
#include "models/kesto_v4/device.hpp"
#include "models/model_list.hpp"
#include "protocol/factory_default_code.hpp"
#include "pty_rows.hpp"
#include "testing/dravik_v3_simulator.hpp"
#include "testing/kesto_v3_simulator.hpp"
#include "testing/kesto_v4_simulator.hpp"
#include "typed_rows.hpp"

namespace qorv_hardware::testing {
namespace {

using devices::ConnectError;
using devices::DeviceError;
using devices::SerialBaudRate;

// The row of each model of the list, stated beside the row.
template <class Device>
struct PtyRowOf;

// What the rows share: the device and its simulator at one rate, a simulator that needs nothing
// before the connect, and an unplugged device that fails three polls, printing each read error.
template <class DeviceType, class SimulatorType, SerialBaudRate RATE_VALUE>
struct PtyRow {
    using Device = DeviceType;
    using Simulator = SimulatorType;
    static constexpr SerialBaudRate RATE = RATE_VALUE;

    static void before_connect(Simulator&) {}
    static constexpr int UNPLUGGED_POLLS = 3;
    static constexpr bool PRINTS_READ_ERRORS = true;
};

// The device took the factory default: once, and it holds the factory settings again.
template <class Simulator>
void expect_factory_default_taken(Simulator& sim) {
    auto& device = sim.behaviour();
    wait_until([&] { return device.factory_default_count() > 0; });
    EXPECT_EQ(device.factory_default_count(), 1u);
    EXPECT_EQ(device.settings(), device.factory_settings());
}

struct KestoV4Pty : PtyRow<devices::kesto_v4::KestoV4Device, KestoV4Simulator, SerialBaudRate::B38400> {
    static Simulator::Options options() { return {RATE, LineEnd::CrLf, "4.7.1"}; }
    static void queue_a_line(Device& device) {
        device.set<devices::kesto_v4::rows::SERIAL_ECHO>(devices::kesto_v4::KestoV4SerialEchoMode::Enabled);
    }

    static void queue_before_close(Device& device) {
        device.set<devices::kesto_v4::rows::SERIAL_RECORD_MARKER>(
            devices::kesto_v4::KestoV4SerialRecordMarkerMode::Enabled);
        device.device_default();
    }
    static std::vector<std::string> lines_after_connect() {
        return {"r 1", "r 2", "r 3", "r 4", "r 5",
                "r 6", "r 7", "r 8", "M 1", std::string("DEFAULT ") + QORV_FACTORY_DEFAULT_CODE};
    }
    static void expect_taken(Simulator& sim) { expect_factory_default_taken(sim); }
};
template <>
struct PtyRowOf<devices::kesto_v4::KestoV4Device> {
    using type = KestoV4Pty;
};

struct DravikV3Pty : PtyRow<devices::dravik_v3::DravikV3Device, DravikV3Simulator, SerialBaudRate::B19200> {
    static Simulator::Options options() { return {RATE, LineEnd::CrLf, "3.0.2"}; }

    // Settings away from the factory's, so that taking the default shows.
    static void before_connect(Simulator& sim) { sim.multiplexer().set_settings(dravik_v3_varied_settings()); }
    static void queue_a_line(Device& device) {
        device.set<devices::dravik_v3::rows::SERIAL_ECHO>(devices::dravik_v3::DravikV3SerialEchoMode::Enabled);
    }

    static void queue_before_close(Device& device) { device.device_default(); }
    static std::vector<std::string> lines_after_connect() {
        return {"r 1", "r 2", "r 3", std::string("DEFAULT ") + QORV_FACTORY_DEFAULT_CODE};
    }
    static void expect_taken(Simulator& sim) { expect_factory_default_taken(sim); }
};
template <>
struct PtyRowOf<devices::dravik_v3::DravikV3Device> {
    using type = DravikV3Pty;
};

// The receiver prints no read error, and is polled once unplugged.
struct KestoV3Pty : PtyRow<devices::kesto_v3::KestoV3Device, KestoV3Simulator, SerialBaudRate::B57600> {
    static Simulator::Options options() { return {RATE, LineEnd::Cr, "3.1.4"}; }
    static void queue_a_line(Device& device) {
        device.set<devices::kesto_v3::rows::ECHO>(devices::kesto_v3::KestoV3EchoMode::Enabled);
    }
    static constexpr int UNPLUGGED_POLLS = 1;
    static constexpr bool PRINTS_READ_ERRORS = false;

    static void queue_before_close(Device& device) {
        device.set<devices::kesto_v3::rows::RECORD_MARKER>(devices::kesto_v3::KestoV3RecordMarkerMode::Enabled);
    }
    static std::vector<std::string> lines_after_connect() {
        return {"r 1", "r 2", "r 3", "r 4", "r 5", "r 6", "r 7", "r 8", "M 1"};
    }
    static void expect_taken(Simulator& sim) {
        using devices::kesto_v3::KestoV3RecordMarkerMode;
        wait_until([&] { return sim.receiver().settings().record_marker_mode == KestoV3RecordMarkerMode::Enabled; });
        EXPECT_EQ(sim.receiver().settings().record_marker_mode, KestoV3RecordMarkerMode::Enabled);
    }
};
template <>
struct PtyRowOf<devices::kesto_v3::KestoV3Device> {
    using type = KestoV3Pty;
};

template <class Row>
class PtyContract : public ::testing::Test {};

using Rows = ListRows<devices::Models, PtyRowOf>::type;
TYPED_TEST_SUITE(PtyContract, Rows, RowName);

TYPED_TEST(PtyContract, ADeviceAtAnotherRateIsNotRecognized) {
    typename TypeParam::Simulator sim(TypeParam::options());
    ASSERT_TRUE(sim.valid()) << sim.error();
    auto connection = TypeParam::Device::connect(sim.slave_path(), SerialBaudRate::B9600);
    ASSERT_FALSE(connection.has_value());
    EXPECT_EQ(connection.error(), ConnectError::not_recognized(sim.slave_path(), SerialBaudRate::B9600));
}

TYPED_TEST(PtyContract, UnpluggingGivesReadErrorsAndTheDeviceCanStillBeClosed) {
    typename TypeParam::Simulator sim(TypeParam::options());
    ASSERT_TRUE(sim.valid()) << sim.error();
    auto connection = TypeParam::Device::connect(sim.slave_path(), TypeParam::RATE);
    ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
    typename TypeParam::Device device = std::move(connection->device);
    TypeParam::queue_a_line(device);

    sim.unplug();
    for (int i = 0; i < TypeParam::UNPLUGGED_POLLS; ++i) {
        ::testing::internal::CaptureStdout();
        auto result = device.poll();
        const std::string printed = ::testing::internal::GetCapturedStdout();
        ASSERT_FALSE(result.has_value());
        EXPECT_TRUE(std::holds_alternative<DeviceError::Io>(result.error().cause));
        EXPECT_FALSE(result.error().is_timeout());
        if (TypeParam::PRINTS_READ_ERRORS) {
            EXPECT_TRUE(printed.starts_with("Read error: ")) << printed;
            EXPECT_TRUE(printed.ends_with("\n"));
        } else {
            EXPECT_EQ(printed, "");
        }
    }
    device.close();  // the queued lines cannot go out; closing still succeeds
}

TYPED_TEST(PtyContract, LinesStillQueuedGoOutWhenTheDeviceCloses) {
    typename TypeParam::Simulator sim(TypeParam::options());
    ASSERT_TRUE(sim.valid()) << sim.error();
    TypeParam::before_connect(sim);
    std::size_t connect_lines = 0;
    {
        auto connection = TypeParam::Device::connect(sim.slave_path(), TypeParam::RATE);
        ASSERT_TRUE(connection.has_value()) << to_string(connection.error());
        typename TypeParam::Device device = std::move(connection->device);
        connect_lines = sim.received_lines().size();
        TypeParam::queue_before_close(device);
    }
    const auto expected = TypeParam::lines_after_connect();
    const auto lines = received_at_least(sim, connect_lines + expected.size());
    ASSERT_EQ(lines.size(), connect_lines + expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(connect_lines), lines.end()),
              expected);
    TypeParam::expect_taken(sim);
}

}  // namespace
}  // namespace qorv_hardware::testing
