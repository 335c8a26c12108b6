/*
 * Drives the pseudo-terminal harness through a real termios port to check how it cuts incoming
 * lines and when it answers them. One test uses a subclass whose reply names the byte that ended
 * each line, showing that CR and LF both end a line and that bytes with no ending are never handed
 * on. The other uses the plain harness with a reply table, checking that the silent flag holds
 * back table answers but not explicit sends. Every read is bounded by a count of reads through
 * read_until.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "link/termios_port.hpp"
#include "testing/pty_harness.hpp"

namespace {

using namespace qorv_hardware::devices;
using qorv_hardware::testing::LineEnd;
using qorv_hardware::testing::PtyHarness;

// Echoes each line back tagged with the byte that ended it, the way a model simulator
// derived from the harness would branch on it.
class EndingEcho final : public PtyHarness {
public:
    // Starting in this constructor rather than the base's means the harness can call this class's
    // on_line; stop() in the destructor ends that before the object is gone.
    EndingEcho() : PtyHarness(Options{SerialBaudRate::B9600, '\r', LineEnd::Lf, "\n"}) { start(); }
    ~EndingEcho() override { stop(); }
    EndingEcho(const EndingEcho&) = delete;
    EndingEcho& operator=(const EndingEcho&) = delete;

protected:
    // The reply goes out with an LF ending, so the line "v" ended by '\r' comes back as "v CR\n".
    std::vector<std::string> on_line(std::string_view line) override {
        return {std::string(line) + (ending_of_current_line() == '\r' ? " CR" : " LF")};
    }
};

// Reads 64-byte chunks until `wanted` appears or 300 reads have been made, so a reply that never
// comes ends the loop instead of hanging it; a read with no value adds nothing. The result can run
// past `wanted`.
std::string read_until(SerialPort& port, std::string_view wanted) {
    std::string got;
    std::array<char, 64> chunk{};
    for (int i = 0; i < 300 && got.find(wanted) == std::string::npos; ++i) {
        if (auto n = port.read(chunk)) {
            got.append(chunk.data(), *n);
        }
    }
    return got;
}

// "v" ends at the CR and "r 1" at the LF; "no end" never gets an ending, so it is neither received
// nor answered.
TEST(PtyHarness, CutsLinesAtEveryConfiguredEndingAndTellsWhichOne) {
    EndingEcho device;
    ASSERT_TRUE(device.valid()) << device.error();
    auto port = TermiosPort::open(device.slave_path(), SerialBaudRate::B9600);
    ASSERT_TRUE(port.has_value());
    ASSERT_TRUE((*port)->write_all("v\rr 1\nno end").has_value());
    EXPECT_EQ(read_until(**port, "r 1 LF\n"), "v CR\nr 1 LF\n");
    EXPECT_EQ(device.received_lines(), (std::vector<std::string>{"v", "r 1"}));
}

TEST(PtyHarness, SilenceAndSendAreIndependent) {
    PtyHarness device;
    ASSERT_TRUE(device.valid()) << device.error();
    // The table maps the line "q" to the single reply "answer".
    device.set_reply_table({{"q", {"answer"}}});
    device.set_silent(true);
    device.start();
    auto port = TermiosPort::open(device.slave_path(), SerialBaudRate::B9600);
    ASSERT_TRUE(port.has_value());
    ASSERT_TRUE((*port)->write_all("q\n").has_value());
    ASSERT_TRUE(device.send("stream 1"));  // unsolicited output goes out while silent
    EXPECT_EQ(read_until(**port, "stream 1\r\n"), "stream 1\r\n");
    // Let the first line be handled while still silent before speaking again.
    for (int i = 0; i < 2000 && device.received_lines().empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(device.received_lines(), std::vector<std::string>{"q"});
    // The line was received but the table answer was held back while silent.
    EXPECT_EQ(device.answered_line_count(), 0u);

    device.set_silent(false);
    // Surrounding blanks around q test how the table looks lines up.
    ASSERT_TRUE((*port)->write_all("  q \n").has_value());
    EXPECT_EQ(read_until(**port, "answer\r\n"), "answer\r\n");  // the table matches trimmed lines
    // Received lines keep their blanks; only the table lookup trims them.
    EXPECT_EQ(device.received_lines(), (std::vector<std::string>{"q", "  q "}));
}

}  // namespace
