/*
 * Tasks posted from any thread go into one locked, process-wide deque. The `drain_scheduled` flag
 * keeps at most one idle source pending. `drain` swaps out the whole batch, clears the flag and
 * runs the tasks outside the lock, so a task that posts again is picked up by the next drain.
 */
#include "shell/main_thread.hpp"

#include <glib.h>

#include <deque>
#include <mutex>
#include <utility>

namespace app_lib::shell {

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool drain_scheduled = false;
};

// Leaked on purpose: workers may still post while the process ends.
Queue& queue() {
    static auto* q = new Queue;
    return *q;
}

gboolean drain(gpointer) {
    Queue& q = queue();
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(q.mutex);
        batch.swap(q.tasks);
        q.drain_scheduled = false;
    }
    for (auto& task : batch) {
        task();
    }
    return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_main_thread(std::function<void()> task) {
    Queue& q = queue();
    bool schedule = false;
    {
        std::lock_guard lock(q.mutex);
        q.tasks.push_back(std::move(task));
        // Only the post that turns the flag from false to true adds an idle source. For example,
        // three quick posts add one source between them.
        schedule = !std::exchange(q.drain_scheduled, true);
    }
    if (schedule) {
        g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
    }
}

}  // namespace app_lib::shell
