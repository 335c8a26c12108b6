#pragma once

#include <functional>

namespace app_lib::shell {

// Runs `task` on the main thread, in posting order, from the main loop's idle time. Callable from
// any thread and never blocks on the main thread. (g_main_context_invoke is not used: from a
// worker it may run the task right there when the main loop is between iterations.)
void post_to_main_thread(std::function<void()> task);

}  // namespace app_lib::shell
