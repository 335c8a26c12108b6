/*
 * Tests that CommandQueue keeps its order while it grows, and how a DeviceLink built on an
 * InMemoryPort sends its queued lines. make_link fills a queue and hands it to a link along with
 * the port's handle. The tests then check what the port saw. Lines go out in queue order and only
 * when the link closes, with a flush last. A failed write stops the rest. A moved link's queue is
 * sent once, by whoever owns it when it closes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/command_queue.hpp"
#include "link/device_link.hpp"
#include "testing/in_memory_port.hpp"

namespace {

using namespace qorv_hardware::devices;
using qorv_hardware::testing::InMemoryPort;

TEST(CommandQueue, StartsWithRoomForSixteenAndGrowsInOrder) {
    CommandQueue queue;
    EXPECT_TRUE(queue.empty());
    EXPECT_GE(queue.capacity(), COMMAND_QUEUE_CAPACITY);
    EXPECT_EQ(queue.pop(), std::nullopt);
    EXPECT_EQ(queue.front(), nullptr);

    // Interleave pushes and pops across the initial room so reclaiming the front is exercised.
    std::vector<std::string> taken;
    int next = 0;
    // Each of the 20 rounds pushes 7 lines and pops 3, so the queue grows by 4 per round. That
    // gives 140 pushed, 60 popped and 80 left, the numbers checked below.
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 7; ++i) {
            queue.push("r " + std::to_string(next++) + "\n");
        }
        for (int i = 0; i < 3; ++i) {
            taken.push_back(*queue.pop());
        }
    }
    EXPECT_EQ(queue.size(), 20u * 4u);
    // Lines "r 0" to "r 59" were popped, so the front is the 61st line pushed.
    EXPECT_EQ(*queue.front(), "r 60\n");
    // lines() copies the queue front to back without emptying it, since size() must still match
    // afterwards. Joined after the popped lines, the result must read "r 0" through "r 139".
    const std::vector<std::string> rest = queue.lines();
    ASSERT_EQ(rest.size(), queue.size());
    taken.insert(taken.end(), rest.begin(), rest.end());
    ASSERT_EQ(taken.size(), 140u);
    for (int i = 0; i < 140; ++i) {
        EXPECT_EQ(taken[static_cast<std::size_t>(i)], "r " + std::to_string(i) + "\n");
    }
}

DeviceLink make_link(const InMemoryPort& port, const std::vector<std::string>& queued) {
    CommandQueue queue;
    for (const auto& line : queued) {
        queue.push(line);
    }
    return DeviceLink(port.handle(), "COM3", SerialBaudRate::B9600, "2.1", LineBuffer{}, std::move(queue));
}

TEST(DeviceLink, ClosingWritesTheQueuedLinesInOrderThenDrainsAndCloses) {
    InMemoryPort port;
    {
        DeviceLink link = make_link(port, {"r 1\n", "DEFAULT 0000\n", "u 2\n"});
        EXPECT_TRUE(link.is_open());
        EXPECT_EQ(link.port_name(), "COM3");
        EXPECT_EQ(link.baud_rate(), SerialBaudRate::B9600);
        EXPECT_EQ(link.firmware_version(), "2.1");
        // While the link is open nothing is written; the queue only goes out on close.
        EXPECT_TRUE(port.writes().empty());
    }
    // Leaving the scope destroys the link, which writes the queue in order.
    EXPECT_EQ(port.writes(), (std::vector<std::string>{"r 1\n", "DEFAULT 0000\n", "u 2\n"}));
    ASSERT_FALSE(port.events().empty());
    EXPECT_EQ(port.events().back().kind, InMemoryPort::EventKind::Flush);
    EXPECT_TRUE(port.closed());
}

TEST(DeviceLink, ExplicitCloseIsIdempotentAndAnEmptyQueueWritesNothing) {
    InMemoryPort port;
    DeviceLink link = make_link(port, {});
    link.close();
    EXPECT_FALSE(link.is_open());
    EXPECT_TRUE(port.closed());
    EXPECT_TRUE(port.writes().empty());
    // A second close neither fails nor writes anything.
    link.close();
    EXPECT_TRUE(port.writes().empty());
}

TEST(DeviceLink, AFailedWriteEndsTheFinalWritesQuietlyAndStillCloses) {
    InMemoryPort port;
    port.fail_next_write(SerialError{SerialErrorKind::Disconnected, "unplugged"});
    { DeviceLink link = make_link(port, {"a\n", "b\n", "c\n"}); }
    // The failed first write ends the final writes, so "b\n" and "c\n" are never sent and no flush
    // follows, yet the port is still closed.
    EXPECT_TRUE(port.writes().empty());  // nothing after the failed first line
    EXPECT_EQ(port.flush_count(), 0u);
    EXPECT_TRUE(port.closed());
}

TEST(DeviceLink, MovesHandOverThePortAndItsQueueExactlyOnce) {
    InMemoryPort first;
    InMemoryPort second;
    DeviceLink link = make_link(first, {"one\n"});
    DeviceLink moved(std::move(link));
    EXPECT_TRUE(moved.is_open());
    EXPECT_TRUE(first.writes().empty());

    // Assigning over a live link closes it first, sending its queue.
    moved = make_link(second, {"two\n"});
    // first received "one\n" at the moment of assignment, not when link was moved from.
    EXPECT_EQ(first.writes(), std::vector<std::string>{"one\n"});
    EXPECT_TRUE(first.closed());
    // The new queue waits until moved itself is closed.
    EXPECT_FALSE(second.closed());

    moved.close();
    EXPECT_EQ(second.writes(), std::vector<std::string>{"two\n"});
    EXPECT_EQ(first.writes(), std::vector<std::string>{"one\n"});
}

}  // namespace
