/*
 * Tests detect_device_ports. It lists ports through a lister, skips the ones it must not touch,
 * and opens each remaining port through a PortOpener at the rates of PROBE_BAUD_ORDER, running
 * each model's firmware query. FakeOpener stands in for the real opener. It hands out
 * InMemoryPorts that answer "v" with an attached model's reply line, but only at that model's
 * rates and with its terminator. It also records every open and notes any open made while an
 * earlier port was still open. The cases cover filtering by USB ids and by name, refused opens,
 * probe order, and which rate and model win.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "models/detection.hpp"
#include "testing/banner_device.hpp"
#include "testing/fake_port_lister.hpp"
#include "testing/in_memory_port.hpp"

namespace {

using namespace qorv_hardware::devices;
using namespace qorv_hardware::messages;
using namespace qorv_hardware::testing;

// What is attached to a port: a model answering the firmware query at some rates.
struct Attached {
    DeviceModel model;
    // Rates at which the fake answers; at any other rate the port still opens but stays silent.
    std::set<SerialBaudRate> rates;
    // The responder adds "\r\n" when it sends this line.
    std::string reply_line;  // without line end
};

// The version defaults to "1.00", which the expected DevicePort values below repeat.
Attached device(DeviceModel model, std::set<SerialBaudRate> rates, std::string version = "1.00") {
    return Attached{model, std::move(rates), firmware_reply_line(model, version)};
}

// Opens in-memory ports that behave like the attached devices, and records every open.
class FakeOpener {
public:
    std::map<std::string, Attached> attached;
    // Opening at one of these name and rate pairs fails with InvalidInput before any port is made,
    // so detection has to go on to the next rate.
    std::set<std::pair<std::string, SerialBaudRate>> refused;  // a rate the port cannot take
    // Every open of these names fails with the stored error, whatever the rate.
    std::map<std::string, SerialError> unopenable;             // refused at every rate
    // Every call in call order, including failed opens; rates_opened reads this.
    std::vector<std::pair<std::string, SerialBaudRate>> opened;
    // One entry per successful open, in order, so tests can read each port's written text and
    // closed state after the scan.
    std::vector<InMemoryPort> ports;
    // Set if any earlier port is still open when a new open arrives; the tests expect detection to
    // close each port before opening the next.
    bool two_open_at_once = false;

    PortOpener opener() {
        return [this](const std::string& name,
                      SerialBaudRate rate) -> std::expected<std::unique_ptr<SerialPort>, SerialError> {
            for (const InMemoryPort& earlier : ports) {
                two_open_at_once = two_open_at_once || !earlier.closed();
            }
            opened.emplace_back(name, rate);
            if (refused.contains({name, rate})) {
                return std::unexpected(SerialError{SerialErrorKind::InvalidInput, "cannot set baud rate"});
            }
            if (const auto found = unopenable.find(name); found != unopenable.end()) {
                return std::unexpected(found->second);
            }
            InMemoryPort& port = ports.emplace_back();
            if (const auto found = attached.find(name); found != attached.end() && found->second.rates.contains(rate)) {
                // The responder holds its own copy of the Attached entry. It answers only the line
                // "v" ended by the model's terminator and returns an empty reply to everything
                // else.
                port.set_responder([device = found->second](std::string_view line, char terminator) {
                    if (terminator == model_terminator(device.model) && line == "v") {
                        return device.reply_line + "\r\n";
                    }
                    return std::string{};
                });
            }
            return port.handle();
        };
    }

    // The rates tried for one port name, in call order, counting refused opens.
    [[nodiscard]] std::vector<SerialBaudRate> rates_opened(const std::string& name) const {
        std::vector<SerialBaudRate> rates;
        for (const auto& [port, rate] : opened) {
            if (port == name) {
                rates.push_back(rate);
            }
        }
        return rates;
    }
};

PortInfo usb(std::string name, std::uint16_t vendor, std::uint16_t product) {
    return PortInfo{std::move(name), PortKind::Usb, vendor, product};
}

// A non-USB port, with both ids set to zero.
PortInfo builtin(std::string name) { return PortInfo{std::move(name), PortKind::Other, 0, 0}; }

// What a port with nothing on it should see: one open per rate of PROBE_BAUD_ORDER, in that order.
const std::vector<SerialBaudRate> ALL_RATES_IN_ORDER(PROBE_BAUD_ORDER.begin(), PROBE_BAUD_ORDER.end());

// An empty listing is a success with no entries. A listing error is passed out as it came, with
// nothing opened.
TEST(Detection, NoPortsGiveAnEmptyListAndAFailedListingIsReturnedUnchanged) {
    FakeOpener opener;
    FakePortLister empty;
    const auto none = detect_device_ports(empty, opener.opener());
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());

    FakePortLister failing;
    const SerialError error{SerialErrorKind::Other, "udev is not running"};
    failing.fail_with(error);
    const auto failed = detect_device_ports(failing, opener.opener());
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), error);
    EXPECT_TRUE(opener.opened.empty());
}

// Per these cases, vendor 0x10C4 is probed only with product 0xEA60, and vendor 0x04D8 only with
// 0xC246 or 0x0000. Other USB pairs are skipped, and ports of any other kind are always probed.
TEST(Detection, UsbPortsAreProbedOnlyWithAnAcceptedPairAndOthersAlways) {
    const struct {
        PortInfo port;
        bool probed;
    } cases[] = {
        {usb("a", 0x10C4, 0xEA60), true},  {usb("b", 0x04D8, 0xC246), true},
        {usb("c", 0x04D8, 0x0000), true},  {usb("d", 0x10C4, 0xC246), false},
        {usb("e", 0x04D8, 0xEA60), false}, {usb("f", 0x10C4, 0x0000), false},
        {usb("g", 0x0403, 0x6001), false}, {builtin("h"), true},
    };
    FakePortLister lister;
    for (const auto& c : cases) {
        EXPECT_EQ(is_probed_port(c.port), c.probed) << c.port.name;
        lister.add(c.port);
    }
    FakeOpener opener;
    // No device is attached anywhere, so every probed port goes through all rates and nothing is
    // found.
    const auto found = detect_device_ports(lister, opener.opener());
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(found->empty());
    for (const auto& c : cases) {
        // A probed port with nothing on it is tried at every rate, in order; a skipped one never opened.
        EXPECT_EQ(opener.rates_opened(c.port.name), c.probed ? ALL_RATES_IN_ORDER : std::vector<SerialBaudRate>{})
            << c.port.name;
    }
    // Ports were opened one at a time, and each was closed by the end.
    EXPECT_FALSE(opener.two_open_at_once);
    for (const InMemoryPort& port : opener.ports) {
        EXPECT_TRUE(port.closed());
    }
}

// The page sends a port's name back as a JSON string: one it could not write is never offered.
TEST(Detection, PortsThePageCouldNotNameAreNeitherProbedNorListed) {
    // The explicit length keeps the embedded NUL, which a plain C-string constructor would stop
    // at.
    const std::string nul_name("/dev/tty\0USB0", 13);
    const struct {
        std::string name;
        std::optional<std::string_view> reason;
    } cases[] = {
        {"/dev/ttyS0", std::nullopt},
        {"/dev/tty\xc3\xa9", std::nullopt},  // UTF-8 beyond ASCII is a name like any other
        {"/dev/tty\xff", "its name is not UTF-8"},
        {"/dev/ttyUSB\xc3", "its name is not UTF-8"},
        {"/dev/tty\xed\xa0\x80", "its name is not UTF-8"},
        {nul_name, "its name holds a NUL byte"},
    };
    FakePortLister lister;
    FakeOpener opener;
    for (const auto& c : cases) {
        EXPECT_EQ(unnameable_port_reason(c.name), c.reason) << c.name;
        lister.add(usb(c.name, 0x10C4, 0xEA60));
        // Every name has a device attached, so only the name check can keep the bad ones out of
        // the result.
        opener.attached.emplace(c.name, device(DeviceModel::KestoV4, {SerialBaudRate::B9600}));
    }
    std::vector<std::pair<std::string, std::string>> skipped;
    // The third argument is a listener, called with the port and the reason for each port it
    // leaves out.
    const auto found = detect_device_ports(lister, opener.opener(), [&](const PortInfo& port, std::string_view why) {
        skipped.emplace_back(port.name, why);
    });
    ASSERT_TRUE(found.has_value());
    std::vector<std::string> listed;
    for (const DevicePort& port : *found) listed.push_back(port.com_port);
    EXPECT_EQ(listed, (std::vector<std::string>{"/dev/ttyS0", "/dev/tty\xc3\xa9"}));
    EXPECT_EQ(skipped, (std::vector<std::pair<std::string, std::string>>{
                           {"/dev/tty\xff", "its name is not UTF-8"},
                           {"/dev/ttyUSB\xc3", "its name is not UTF-8"},
                           {"/dev/tty\xed\xa0\x80", "its name is not UTF-8"},
                           {nul_name, "its name holds a NUL byte"},
                       }));
    for (const auto& c : cases) {
        // A rejected name is never opened, and every accepted one is.
        EXPECT_EQ(opener.rates_opened(c.name).empty(), c.reason.has_value()) << c.name;
    }
    // Without a listener they are left out all the same.
    const auto quiet = detect_device_ports(lister, opener.opener());
    ASSERT_TRUE(quiet.has_value());
    EXPECT_EQ(quiet->size(), 2u);
}

// A port this user may not open, or one another program holds, is refused at every rate alike:
// it is tried once, named with the reason and what to do, and the scan goes on.
TEST(Detection, APortRefusedForPermissionOrAnotherHolderIsTriedOnceAndNamed) {
    // When an error has a reason, the port is tried once and reported to the listener. The other
    // errors give no reason and are tried at each of the 7 rates.
    const struct {
        SerialError error;
        std::optional<std::string_view> reason;
        std::size_t opens;
    } cases[] = {
        {{SerialErrorKind::PermissionDenied, "cannot open port: Permission denied"},
         "this user may not open it (permission denied): add the user to the group that owns the port, e.g. "
         "dialout, and log in again",
         1},
        {{SerialErrorKind::Busy, "port is in use"},
         "another program holds it (a second instance of this one, for example): close that program",
         1},
        {{SerialErrorKind::NotFound, "cannot open port: No such file or directory"}, std::nullopt, 7},
        {{SerialErrorKind::InvalidInput, "cannot set baud rate"}, std::nullopt, 7},
        {{SerialErrorKind::NotATerminal, "not a serial port"}, std::nullopt, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unopenable_port_reason(c.error), c.reason) << c.error.message;
        FakeOpener opener;
        opener.unopenable.emplace("/dev/ttyS0", c.error);
        opener.attached.emplace("/dev/ttyUSB0", device(DeviceModel::KestoV4, {SerialBaudRate::B9600}));
        FakePortLister lister({builtin("/dev/ttyS0"), usb("/dev/ttyUSB0", 0x10C4, 0xEA60)});
        std::vector<std::pair<std::string, std::string>> skipped;
        const auto found = detect_device_ports(
            lister, opener.opener(),
            [&](const PortInfo& port, std::string_view why) { skipped.emplace_back(port.name, why); });
        ASSERT_TRUE(found.has_value());
        // Whatever happens to ttyS0, the device on the next port is still found.
        EXPECT_EQ(*found,
                  (std::vector<DevicePort>{{DeviceModel::KestoV4, "/dev/ttyUSB0", SerialBaudRate::B9600, "1.00"}}))
            << c.error.message;
        EXPECT_EQ(opener.rates_opened("/dev/ttyS0").size(), c.opens) << c.error.message;
        if (c.reason) {
            EXPECT_EQ(skipped,
                      (std::vector<std::pair<std::string, std::string>>{{"/dev/ttyS0", std::string(*c.reason)}}));
        } else {
            EXPECT_TRUE(skipped.empty()) << c.error.message;
        }
    }
}

// Each attached model answers at one rate only and only to its own terminator, so a hit shows both
// the right probe and the right rate.
TEST(Detection, EachModelIsFoundByItsOwnProbeAtItsRate) {
    const struct {
        Attached attached;
        DeviceModel expected;
        SerialBaudRate rate;
    } cases[] = {
        {device(DeviceModel::DravikV3, {SerialBaudRate::B19200}, "2.5"), DeviceModel::DravikV3, SerialBaudRate::B19200},
        {device(DeviceModel::KestoV3, {SerialBaudRate::B1200}, "2.5"), DeviceModel::KestoV3, SerialBaudRate::B1200},
        {device(DeviceModel::KestoV4, {SerialBaudRate::B9600}, "2.5"), DeviceModel::KestoV4, SerialBaudRate::B9600},
    };
    for (const auto& c : cases) {
        FakeOpener opener;
        opener.attached.emplace("ttyUSB0", c.attached);
        FakePortLister lister({usb("ttyUSB0", 0x10C4, 0xEA60)});
        const auto found = detect_device_ports(lister, opener.opener());
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, std::vector<DevicePort>{(DevicePort{c.expected, "ttyUSB0", c.rate, "2.5"})});
    }
}

TEST(Detection, ProbesRunDravikThenKestoV3ThenKestoV4) {
    FakeOpener opener;
    opener.attached.emplace("p", device(DeviceModel::KestoV4, {SerialBaudRate::B9600}));
    FakePortLister lister({builtin("p")});
    ASSERT_TRUE(detect_device_ports(lister, opener.opener()).has_value());
    ASSERT_EQ(opener.ports.size(), 1u);
    // One port was opened, at the first rate. All three probes ran on it: Dravik's with "\n",
    // Kesto V3's with "\r", then Kesto V4's with "\n". Each probe sends its terminator twice and
    // then "v" with the terminator.
    EXPECT_EQ(opener.ports[0].written(), "\n\nv\n\r\rv\r\n\nv\n");
}

TEST(Detection, AKestoBannerOnACrExchangeIsAKestoV3) {
    // A receiver answering both line ends is taken as the Kesto V3, whose probe runs first.
    FakeOpener opener;
    FakePortLister lister({builtin("both")});
    InMemoryPort* port = nullptr;
    const PortOpener base = opener.opener();
    // Wraps the normal opener and swaps in a responder that answers "v" whatever the terminator.
    // The Kesto banner therefore reaches the Kesto V3 probe, on "\r", before the V4 probe.
    const PortOpener answers_both = [&](const std::string& name, SerialBaudRate rate) {
        auto opened = base(name, rate);
        port = &opener.ports.back();
        port->set_responder([](std::string_view line, char) {
            return line == "v" ? std::string("Tarvexon RF Receiver 9\r\n") : std::string{};
        });
        return opened;
    };
    const auto found = detect_device_ports(lister, answers_both);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->size(), 1u);
    EXPECT_EQ((*found)[0].type, DeviceModel::KestoV3);
}

TEST(Detection, TheFirstRateThatAnswersWinsAndOnePortGivesOneEntry) {
    FakeOpener opener;
    opener.attached.emplace("multi", device(DeviceModel::DravikV3,
                                            {SerialBaudRate::B115200, SerialBaudRate::B2400, SerialBaudRate::B1200}));
    opener.attached.emplace("refusing", device(DeviceModel::KestoV4, {SerialBaudRate::B9600, SerialBaudRate::B19200}));
    opener.refused.insert({"refusing", SerialBaudRate::B9600});
    FakePortLister lister({builtin("multi"), builtin("refusing")});
    const auto found = detect_device_ports(lister, opener.opener());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, (std::vector<DevicePort>{
                          {DeviceModel::DravikV3, "multi", SerialBaudRate::B2400, "1.00"},
                          {DeviceModel::KestoV4, "refusing", SerialBaudRate::B19200, "1.00"},
                      }));
    // multi answers at B2400, the third rate in probe order, and no rate after it is tried.
    // refusing fails to open at B9600 and answers at B19200.
    EXPECT_EQ(opener.rates_opened("multi"),
              (std::vector<SerialBaudRate>{SerialBaudRate::B9600, SerialBaudRate::B19200, SerialBaudRate::B2400}));
    EXPECT_EQ(opener.rates_opened("refusing"),
              (std::vector<SerialBaudRate>{SerialBaudRate::B9600, SerialBaudRate::B19200}));
}

TEST(Detection, ABadOrEmptyVersionIdentifiesNothingAndTheScanGoesOn) {
    FakeOpener opener;
    // A Dravik reply with a byte that is not UTF-8, and a Kesto banner with an empty version:
    // neither gives an entry.
    Attached bad_dravik = device(DeviceModel::DravikV3, {SerialBaudRate::B9600});
    bad_dravik.reply_line = "Dravik 3 \xff";
    opener.attached.emplace("bad", bad_dravik);
    Attached bare = device(DeviceModel::KestoV4, {SerialBaudRate::B9600});
    bare.reply_line = "Tarvexon RF Receiver ";
    opener.attached.emplace("bare", bare);
    opener.attached.emplace("good", device(DeviceModel::KestoV3, {SerialBaudRate::B9600}, "7"));
    FakePortLister lister({builtin("bad"), builtin("bare"), builtin("good")});
    const auto found = detect_device_ports(lister, opener.opener());
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, std::vector<DevicePort>{(DevicePort{DeviceModel::KestoV3, "good", SerialBaudRate::B9600, "7"})});
    // After the Dravik probe failed on bad bytes, probes 2 and 3 still ran at that rate.
    EXPECT_EQ(opener.ports[0].written(), "\n\nv\n\r\rv\r\n\nv\n");
    // Both unreadable ports are still tried at every rate.
    EXPECT_EQ(opener.rates_opened("bad"), ALL_RATES_IN_ORDER);
    EXPECT_EQ(opener.rates_opened("bare"), ALL_RATES_IN_ORDER);
}

TEST(Detection, AWriteFailureSkipsOnlyThatProbe) {
    FakeOpener opener;
    opener.attached.emplace("p", device(DeviceModel::KestoV4, {SerialBaudRate::B9600}, "4"));
    FakePortLister lister({builtin("p")});
    const PortOpener base = opener.opener();
    // The first write on every port this opener hands out fails once.
    const PortOpener first_write_fails = [&](const std::string& name, SerialBaudRate rate) {
        auto opened = base(name, rate);
        opener.ports.back().fail_next_write(SerialError{SerialErrorKind::Other, "glitch"});
        return opened;
    };
    const auto found = detect_device_ports(lister, first_write_fails);
    ASSERT_TRUE(found.has_value());
    // Only the Dravik probe lost its exchange; the Kesto probes ran on the same port and found the
    // V4 at B9600.
    EXPECT_EQ(*found, std::vector<DevicePort>{(DevicePort{DeviceModel::KestoV4, "p", SerialBaudRate::B9600, "4"})});
    EXPECT_EQ(opener.ports[0].written(), "\r\rv\r\n\nv\n");  // the Dravik probe stopped at its first write
}

}  // namespace
