// qorv_test_host: the application core without a window, for tests that drive it from another
// process (the Chromium tier's page bridge). Test-only; it opens no network listener.
//
// One JSON object a line on standard input, one a line on standard output:
//   {"id": 1, "cmd": "connect_device", "args": {...}}  ->  {"id": 1, "ok": true, "value": ...}
//                                                       or {"id": 1, "ok": false, "error": "..."}
//   (the error text exactly as the page's call would be rejected with it)
//   {"id": 2, "sim": "start", "model": "kestoV4", "baud": 9600, ...}  ->  {"id": 2, "ok": true,
//       "value": {"name": "sim1", "port": "/dev/pts/7"}}; other "sim" actions steer a device by
//       "name" (see simulated_device.hpp)
//   every event the core emits  ->  {"event": "device-message-received", "payload": "<the JSON
//       text exactly as emitted>"}
// The first line out is {"ready": true, "pollPauseMs": N}. Standard input at its end stops the
// host. Whatever else writes to standard output (the polls' read-error lines) goes to standard
// error instead.
//
//   qorv_test_host [--poll-pause-ms N]     N: the polling task's pause, 50 unless a test asks

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <spdlog/sinks/stdout_sinks.h>
#include <nlohmann/json.hpp>

#include "core/state.hpp"
#include "host/simulated_device.hpp"
#include "json/writer.hpp"
#include "logging/logging.hpp"
#include "shell/bridge_protocol.hpp"
#include "support/command_host.hpp"

namespace {

using nlohmann::json;

// The protocol's own output: a private copy of the original standard output, one whole line
// at a time from any thread.
class LineOut {
public:
    LineOut() {
        const int fd = ::dup(STDOUT_FILENO);
        out_ = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
    }
    ~LineOut() {
        if (out_ != nullptr) std::fclose(out_);
    }
    LineOut(const LineOut&) = delete;
    LineOut& operator=(const LineOut&) = delete;

    void write(std::string line) {
        line += '\n';
        const std::lock_guard lock(mutex_);
        if (out_ == nullptr) return;
        std::fwrite(line.data(), 1, line.size(), out_);
        std::fflush(out_);
    }

private:
    std::mutex mutex_;
    std::FILE* out_ = nullptr;
};

std::string answer(const json& id, bool ok, std::string_view value_or_error) {
    std::string line = "{\"id\":" + id.dump() + ",\"ok\":";
    if (ok) {
        line += "true,\"value\":";
        line += value_or_error;
    } else {
        line += "false,\"error\":";
        qorv_hardware::json::append_quoted(line, value_or_error);
    }
    line += '}';
    return line;
}

// A command's answer as the window's bridge would hand it to the page.
std::string command_answer(const json& id, const app_lib::ipc::CommandReply& reply) {
    if (!reply.ok) return answer(id, false, reply.payload);
    const std::string_view value = reply.payload.empty() ? std::string_view("null") : reply.payload;
    return answer(id, true, value);
}

constexpr std::string_view kToken = "host";

// The call as the window's bridge receives it from the page, so its argument checks and texts
// are the window's.
std::expected<app_lib::shell::IpcRequest, std::string> as_page_request(const json& line) {
    json message = line;
    message["token"] = kToken;
    message["session"] = "host";
    message["id"] = 0;
    message["kind"] = "invoke";
    auto request = app_lib::shell::parse_request(message.dump(), kToken);
    if (!request) return std::unexpected(request.error().reason);
    return std::move(*request);
}

std::chrono::nanoseconds poll_pause_from(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) != "--poll-pause-ms") continue;
        const std::string_view value(argv[i + 1]);
        unsigned ms = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), ms);
        if (ec == std::errc{} && end == value.data() + value.size()) return std::chrono::milliseconds(ms);
        std::cerr << "--poll-pause-ms takes a whole number of milliseconds\n";
        std::exit(2);
    }
    return app_lib::state::POLL_PAUSE;
}

}  // namespace

int main(int argc, char** argv) {
    // The host never outlives the test process that started it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const auto pause = poll_pause_from(argc, argv);
    LineOut out;

    auto config = app_lib::logging::LoggingConfig::from_env();
    config.sinks = {std::make_shared<spdlog::sinks::stderr_sink_mt>()};
    (void)app_lib::logging::install(std::move(config));

    const auto epoch = app_test::host::Clock::now();
    auto bench = std::make_shared<app_test::host::SimulatorBench>(epoch);
    app_test::CommandHost::Options options;
    options.port_lister = bench;
    options.poll_pause = pause;
    auto host = std::make_unique<app_test::CommandHost>(options);
    host->forward_events([&out](std::string_view event, std::string payload) {
        std::string line = "{\"event\":";
        qorv_hardware::json::append_quoted(line, event);
        line += ",\"payload\":";
        qorv_hardware::json::append_quoted(line, payload);
        out.write(std::move(line) + "}");
    });
    out.write("{\"ready\":true,\"pollPauseMs\":" +
              std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(pause).count()) + "}");

    std::string text;
    while (std::getline(std::cin, text)) {
        if (text.empty()) continue;
        const json line = json::parse(text, nullptr, /*allow_exceptions=*/false);
        if (!line.is_object()) {
            out.write(answer(nullptr, false, "a line must be one JSON object"));
            continue;
        }
        const json id = line.value("id", json());
        if (line.contains("sim")) {
            auto handled = bench->handle(line);
            out.write(handled ? answer(id, true, handled->dump()) : answer(id, false, handled.error()));
            continue;
        }
        auto request = as_page_request(line);
        if (!request) {
            out.write(answer(id, false, request.error()));
            continue;
        }
        host->handler()(request->cmd, std::move(request->args),
                        [&out, id](app_lib::ipc::CommandReply reply) { out.write(command_answer(id, reply)); });
    }

    // The connected device closes while its simulator still listens, then the simulators go.
    host.reset();
    bench->clear();
    return 0;
}
