/*
 * Exercises the termios serial port against pseudo-terminal devices: opening refuses
 * non-terminals, missing paths and ports already held, bytes pass untranslated both ways, a quiet
 * line times out and an unplugged device reports disconnection. On top of the port, the firmware
 * version query is run against simulated devices that answer only at their own rate, with a chosen
 * reply line end, a delay or silence. Detection then probes several simulators through the real
 * opener over a fake port list. Each test checks that its PtyHarness or banner device is valid
 * before it opens the device's slave path as a TermiosPort.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "link/query.hpp"
#include "link/termios_port.hpp"
#include "models/detection.hpp"
#include "models/dravik_v3/lines.hpp"
#include "models/kesto_v4/lines.hpp"
#include "testing/banner_device.hpp"
#include "testing/fake_port_lister.hpp"
#include "testing/pty_harness.hpp"

namespace {

using namespace qorv_hardware::devices;
using namespace qorv_hardware::messages;
using namespace qorv_hardware::testing;

// An open failure is recorded as a non-fatal expectation naming the path and error message, and
// nullptr is returned so the caller can stop with ASSERT_NE; on success the port is moved out of
// the result.
std::unique_ptr<TermiosPort> open_or_fail(const std::string& path, SerialBaudRate rate) {
    auto port = TermiosPort::open(path, rate);
    EXPECT_TRUE(port.has_value()) << path << ": " << (port ? "" : port.error().message);
    return port ? std::move(*port) : nullptr;
}

// Reads until `count` bytes arrived or `reads` reads have passed (each waits at most 10 ms).
std::string read_some(SerialPort& port, std::size_t count, int reads = 300) {
    std::string got;
    std::array<char, 256> chunk{};
    // The loop stops at whichever limit comes first, so a reply that never reaches `count` bytes
    // costs at most 300 reads of 10 ms, about three seconds.
    for (int i = 0; i < reads && got.size() < count; ++i) {
        auto n = port.read(chunk);
        if (n) {
            got.append(chunk.data(), *n);
        } else if (!n.error().is_timeout()) {
            break;
        }
    }
    return got;
}

// Every path must fail to open: a regular file, two character devices that are not terminals, a
// directory, and a missing path, which is the only one reported as NotFound. The process id in the
// file name keeps concurrent runs from sharing the file.
TEST(TermiosPort, RefusesWhatIsNotATtyCharacterDevice) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("not_a_port_" + std::to_string(::getpid()));
    std::FILE* created = std::fopen(file.c_str(), "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);

    const struct {
        std::string path;
        SerialErrorKind kind;
    } cases[] = {
        {file.string(), SerialErrorKind::NotATerminal},
        {"/dev/null", SerialErrorKind::NotATerminal},
        {"/dev/zero", SerialErrorKind::NotATerminal},
        {std::filesystem::temp_directory_path().string(), SerialErrorKind::NotATerminal},
        {"/dev/definitely-not-a-port", SerialErrorKind::NotFound},
    };
    for (const auto& c : cases) {
        const auto port = TermiosPort::open(c.path, SerialBaudRate::B9600);
        ASSERT_FALSE(port.has_value()) << c.path;
        EXPECT_EQ(port.error().kind, c.kind) << c.path;
    }
    std::filesystem::remove(file);
}

// While the first port is held, a second open of the same slave reports Busy. Once reset destroys
// the first port, the same path opens again.
TEST(TermiosPort, APortAlreadyOpenIsRefusedUntilItIsClosed) {
    PtyHarness device;
    ASSERT_TRUE(device.valid()) << device.error();
    auto first = open_or_fail(device.slave_path(), SerialBaudRate::B9600);
    ASSERT_NE(first, nullptr);
    const auto second = TermiosPort::open(device.slave_path(), SerialBaudRate::B9600);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().kind, SerialErrorKind::Busy);
    first.reset();
    EXPECT_NE(open_or_fail(device.slave_path(), SerialBaudRate::B9600), nullptr);
}

TEST(TermiosPort, CarriesBytesBothWaysUntranslatedAndTimesOutWhenQuiet) {
    // The harness runs at 9600 baud, takes LF as the end of a received line and puts CR after each
    // reply, which is why "pong\n" from the table arrives as "pong\n\r".
    PtyHarness device(PtyHarness::Options{SerialBaudRate::B9600, LF, LineEnd::Cr});
    ASSERT_TRUE(device.valid()) << device.error();
    device.set_reply_table({{"ping", {"pong\n"}}});
    device.start();
    auto port = open_or_fail(device.slave_path(), SerialBaudRate::B9600);
    ASSERT_NE(port, nullptr);

    std::array<char, 16> chunk{};
    // Nothing has been sent yet, so the first read must end as a timeout error rather than as a
    // read of zero bytes.
    const auto quiet = port->read(chunk);
    ASSERT_FALSE(quiet.has_value());
    EXPECT_TRUE(quiet.error().is_timeout());

    ASSERT_TRUE(port->write_all("ping\n").has_value());
    ASSERT_TRUE(port->flush().has_value());
    EXPECT_EQ(read_some(*port, 6), "pong\n\r");  // no CR/LF translation on either side

    // CR, LF, 0x03 and the flow-control bytes 0x11 and 0x13 must all arrive unchanged. If software
    // flow control were left on, the port would swallow the last two.
    ASSERT_TRUE(device.send_raw("\r\n\x03\x11\x13 raw"));
    EXPECT_EQ(read_some(*port, 9), "\r\n\x03\x11\x13 raw");
    // Only the line the port wrote reached the device; the port added no bytes of its own.
    EXPECT_EQ(device.received_lines(), std::vector<std::string>{"ping"});
}

TEST(TermiosPort, AnUnpluggedDeviceIsAnIoErrorNotATimeOut) {
    PtyHarness device;
    ASSERT_TRUE(device.valid()) << device.error();
    device.start();
    auto port = open_or_fail(device.slave_path(), SerialBaudRate::B9600);
    ASSERT_NE(port, nullptr);
    // After unplug, a read reports Disconnected rather than a timeout, so callers can tell a
    // vanished device from a quiet one.
    device.unplug();

    std::array<char, 16> chunk{};
    const auto read = port->read(chunk);
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().kind, SerialErrorKind::Disconnected);

    LineBuffer buffer;
    // Through query_firmware_version the same condition shows up as an Io cause, and is_timeout
    // stays false.
    const auto version = query_firmware_version(*port, buffer, LF, kesto_v4::KESTO_FIRMWARE_BANNER);
    ASSERT_FALSE(version.has_value());
    EXPECT_TRUE(std::holds_alternative<DeviceError::Io>(version.error().cause));
    EXPECT_FALSE(version.error().is_timeout());
}

TEST(TermiosPort, TheSimulatorAnswersOnlyAtItsOwnRate) {
    auto device = make_banner_device(DeviceModel::KestoV4, SerialBaudRate::B57600, "5.1");
    ASSERT_TRUE(device->valid()) << device->error();
    {
        // This port lives in its own scope so that it is closed before the 57600 port opens;
        // otherwise the second open would be refused as Busy.
        auto port = open_or_fail(device->slave_path(), SerialBaudRate::B9600);
        ASSERT_NE(port, nullptr);
        LineBuffer buffer;
        const auto version = query_firmware_version(*port, buffer, LF, kesto_v4::KESTO_FIRMWARE_BANNER);
        ASSERT_FALSE(version.has_value());
        EXPECT_TRUE(version.error().is_timeout());
    }
    // Lines reached the device but none was answered, so the failed query comes from the rate
    // mismatch and not from lost bytes.
    EXPECT_EQ(device->answered_line_count(), 0u);
    EXPECT_FALSE(device->received_lines().empty());  // the bytes arrived; the device ignored them
    auto port = open_or_fail(device->slave_path(), SerialBaudRate::B57600);
    ASSERT_NE(port, nullptr);
    LineBuffer buffer;
    EXPECT_EQ(query_firmware_version(*port, buffer, LF, kesto_v4::KESTO_FIRMWARE_BANNER).value_or("failed"), "5.1");
}

TEST(TermiosPort, FirmwareQueryOverEachReplyLineEnd) {
    const struct {
        DeviceModel model;
        LineEnd reply_end;
        bool answered;
        std::string_view left_over;
    } cases[] = {
        {DeviceModel::KestoV4, LineEnd::Lf, true, ""},    {DeviceModel::KestoV4, LineEnd::CrLf, true, ""},
        {DeviceModel::KestoV4, LineEnd::Cr, false, ""},  // an LF exchange never sees its line end
        {DeviceModel::KestoV3, LineEnd::Cr, true, ""},    {DeviceModel::KestoV3, LineEnd::CrLf, true, "\n"},
        {DeviceModel::DravikV3, LineEnd::CrLf, true, ""},
    };
    // In each case a model is paired with the line end the device puts after its reply. KestoV3
    // reads up to CR, so a CR LF reply leaves "\n" in the buffer. KestoV4 reads up to LF, so a
    // reply ending in CR alone never completes and times out.
    for (const auto& c : cases) {
        auto device = make_banner_device(c.model, SerialBaudRate::B19200, "3.3");
        ASSERT_TRUE(device->valid()) << device->error();
        device->set_reply_end(c.reply_end);
        auto port = open_or_fail(device->slave_path(), SerialBaudRate::B19200);
        ASSERT_NE(port, nullptr);
        LineBuffer buffer;
        // KestoV3 is the only model here whose exchange ends lines with CR. DravikV3 is matched
        // against its own banner, while both Kesto models use the KestoV4 banner.
        const char terminator = c.model == DeviceModel::KestoV3 ? CR : LF;
        const auto banner =
            c.model == DeviceModel::DravikV3 ? dravik_v3::DRAVIK_V3_FIRMWARE_BANNER : kesto_v4::KESTO_FIRMWARE_BANNER;
        const auto version = query_firmware_version(*port, buffer, terminator, banner);
        if (c.answered) {
            EXPECT_EQ(version.value_or("failed"), "3.3");
            (void)read_to_end(*port, buffer);
            EXPECT_EQ(buffer.view(), c.left_over);
        } else {
            ASSERT_FALSE(version.has_value());
            EXPECT_TRUE(version.error().is_timeout());
        }
    }
}

TEST(TermiosPort, ADelayedReplyIsPickedUpByALaterPass) {
    auto device = make_banner_device(DeviceModel::DravikV3, SerialBaudRate::B9600, "0.9");
    ASSERT_TRUE(device->valid()) << device->error();
    // The reply comes 25 ms after the query, longer than a single 10 ms read wait, so the query
    // has to keep reading over several passes rather than give up at its first timeout.
    device->set_reply_delay(std::chrono::milliseconds(25));
    auto port = open_or_fail(device->slave_path(), SerialBaudRate::B9600);
    ASSERT_NE(port, nullptr);
    LineBuffer buffer;
    EXPECT_EQ(query_firmware_version(*port, buffer, LF, dravik_v3::DRAVIK_V3_FIRMWARE_BANNER).value_or("failed"),
              "0.9");
}

TEST(TermiosPort, ASilentDeviceIsNotRecognized) {
    auto device = make_banner_device(DeviceModel::KestoV4, SerialBaudRate::B9600);
    ASSERT_TRUE(device->valid()) << device->error();
    device->set_silent(true);
    auto port = open_or_fail(device->slave_path(), SerialBaudRate::B9600);
    ASSERT_NE(port, nullptr);
    LineBuffer buffer;
    const auto version = query_firmware_version(*port, buffer, LF, kesto_v4::KESTO_FIRMWARE_BANNER);
    ASSERT_FALSE(version.has_value());
    // A silent device produces only a timeout, and from_firmware_query maps a timeout at this rate
    // to not_recognized for the path instead of an I/O failure.
    EXPECT_EQ(ConnectError::from_firmware_query(device->slave_path(), version.error(), SerialBaudRate::B9600),
              ConnectError::not_recognized(device->slave_path(), SerialBaudRate::B9600));
}

TEST(DetectionOnPtys, FindsEachModelAtTheSimulatorsRateThroughTheRealPort) {
    // Rates early in the probe order keep this quick; each model at a different one.
    auto dravik = make_banner_device(DeviceModel::DravikV3, SerialBaudRate::B19200, "d1");
    auto kesto_v3 = make_banner_device(DeviceModel::KestoV3, SerialBaudRate::B9600, "k3");
    auto kesto_v4 = make_banner_device(DeviceModel::KestoV4, SerialBaudRate::B9600, "k4");
    auto busy = make_banner_device(DeviceModel::KestoV4, SerialBaudRate::B9600, "busy");
    for (const auto* device : {dravik.get(), kesto_v3.get(), kesto_v4.get(), busy.get()}) {
        ASSERT_TRUE(device->valid()) << device->error();
    }
    // A port held open elsewhere (say by the connected device) fails to open and yields nothing.
    auto held = open_or_fail(busy->slave_path(), SerialBaudRate::B9600);
    ASSERT_NE(held, nullptr);

    // Ports are listed in the order kesto_v4, busy, dravik, kesto_v3, with USB ids on two of them.
    // Detection reports the ports it recognizes in list order, each with its rate and firmware
    // text, and it leaves out the held port.
    FakePortLister lister;
    lister.add_pty(*kesto_v4, PortKind::Usb, 0x04D8, 0x0000);
    lister.add_pty(*busy);
    lister.add_pty(*dravik, PortKind::Usb, 0x10C4, 0xEA60);
    lister.add_pty(*kesto_v3);
    // system_port_opener opens real termios ports, so each pty is probed at successive rates until
    // its simulator answers.
    const auto found = detect_device_ports(lister, system_port_opener());
    ASSERT_TRUE(found.has_value()) << found.error().message;
    EXPECT_EQ(*found, (std::vector<DevicePort>{
                          {DeviceModel::KestoV4, kesto_v4->slave_path(), SerialBaudRate::B9600, "k4"},
                          {DeviceModel::DravikV3, dravik->slave_path(), SerialBaudRate::B19200, "d1"},
                          {DeviceModel::KestoV3, kesto_v3->slave_path(), SerialBaudRate::B9600, "k3"},
                      }));
    // Each port was closed again: it opens at once.
    EXPECT_NE(open_or_fail(kesto_v4->slave_path(), SerialBaudRate::B9600), nullptr);
}

}  // namespace
