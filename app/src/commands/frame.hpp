#pragma once

// The invocation frame every page command runs in, and the command entries of the table.
//
// A command is made from its name, module, parameter keys and a body:
//
//   CommandEntry entry = make_command(
//       {"kesto_v4_set_units_reported", "app_lib::commands::kesto_v4"},
//       {Param("axis"), Param("units")},
//       [](state::AppState& state, std::size_t axis, KestoV4UnitsReported units) -> CommandResult<void> {
//           ...   // runs on the device strand: state.device() is the locked slot
//           return {};
//       });
//
// The argument types come from the body's parameters (see ArgKind in arguments.hpp), the result
// type from its return type: CommandResult<void> answers null, CommandResult<std::optional<T>>
// null or T, CommandResult<std::vector<T>> an array, CommandResult<T> T (see ResultJson). A body
// whose first parameter is `state::AppState&` runs on the device strand (holds the device lock
// for its whole run); any other body runs on the pool outside the lock, and one whose first
// parameter is `const state::PortScanner&` gets the state's port scanner there.
//
// One call, in order: every argument is read by key in parameter order (the first failure
// answers "invalid args `{key}` for command `{name}`: {reason}" and nothing else happens: no
// span, no lock); then the information-level span named after the command is opened with the
// arguments as fields (only when the filter admits it); then the body runs inside it; the span
// closes; the answer goes to the reply function outside the lock. The arguments are read on the
// caller's thread, so calls reach the device lock in the order they were dispatched.

#include <cstddef>
#include <exception>
#include <expected>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <asio/post.hpp>

#include "commands/arguments.hpp"
#include "ipc.hpp"
#include "json/type_description.hpp"
#include "json/writer.hpp"
#include "logging.hpp"
#include "models/messages.hpp"
#include "state.hpp"

namespace app_lib::commands {

template <class T>
using CommandResult = std::expected<T, std::string>;

// One parameter: its JSON key and its declared name (the same except for "delimiterIndex",
// declared as "delimiter_index"); the declared name names the span field and the description.
struct Param {
    std::string_view key;
    std::string_view name;

    constexpr Param(const char* json_key) : key(json_key), name(json_key) {}  // NOLINT: implicit on purpose
    constexpr Param(std::string_view json_key, std::string_view declared_name) : key(json_key), name(declared_name) {}
};

struct CommandInfo {
    std::string_view name;
    std::string_view module;  // span target, e.g. "app_lib::commands::connection"
    std::string_view doc = {};
    std::source_location where = std::source_location::current();
};

using TypeCollection = qorv_hardware::json::TypeCollection;
using InlineType = qorv_hardware::json::InlineType;

struct ArgumentEntry {
    std::string_view key;
    std::string_view name;
    InlineType (*describe)(TypeCollection&);
};

struct CommandEntry {
    CommandInfo info;
    std::vector<ArgumentEntry> arguments;
    // The success type's description; nothing (the empty tuple) when it is null only.
    std::optional<InlineType> (*describe_result)(TypeCollection&);
    // Reads the arguments and starts the body; the reply is called exactly once.
    std::function<void(state::AppState&, const CallArgs&, ipc::ReplyFn)> run;
};

// How a success value is written. Specialise for further result types (DeviceSettings).
template <class T>
struct ResultJson;

template <>
struct ResultJson<qorv_hardware::messages::DevicePort> {
    static void write(qorv_hardware::json::Writer& w, const qorv_hardware::messages::DevicePort& port) {
        qorv_hardware::messages::write_device_port(w, port);
    }
};

template <class T>
struct ResultJson<std::optional<T>> {
    static void write(qorv_hardware::json::Writer& w, const std::optional<T>& value) {
        if (value) {
            ResultJson<T>::write(w, *value);
        } else {
            w.null();
        }
    }
};

template <class T>
struct ResultJson<std::vector<T>> {
    static void write(qorv_hardware::json::Writer& w, const std::vector<T>& values) {
        w.begin_array();
        for (const auto& value : values) {
            ResultJson<T>::write(w, value);
        }
        w.end_array();
    }
};

// The answer for a success value: compact JSON, "null" for nothing.
template <class T>
std::string result_json(const T& value) {
    std::string out;
    out.reserve(128);
    qorv_hardware::json::Writer w(out);
    ResultJson<T>::write(w, value);
    return out;
}

inline std::string result_json() { return "null"; }

// The reply for a call that ended by an exception (memory exhausted and the like).
std::string internal_error_text(std::string_view command);

namespace detail {

template <class T>
struct body_traits : body_traits<decltype(&T::operator())> {};

template <class R, class... A>
struct body_traits<R (*)(A...)> {
    using result = R;
    using params = std::tuple<A...>;
};
template <class C, class R, class... A>
struct body_traits<R (C::*)(A...) const> : body_traits<R (*)(A...)> {};
template <class C, class R, class... A>
struct body_traits<R (C::*)(A...)> : body_traits<R (*)(A...)> {};

template <class T>
struct command_result_value;
template <class T>
struct command_result_value<std::expected<T, std::string>> {
    using type = T;
};

// What a body takes before its arguments.
enum class Context { None, State, Scanner };

template <class Tuple>
struct body_context {
    static constexpr Context value = Context::None;
    using args = Tuple;
};
template <class... Rest>
struct body_context<std::tuple<state::AppState&, Rest...>> {
    static constexpr Context value = Context::State;
    using args = std::tuple<Rest...>;
};
template <class... Rest>
struct body_context<std::tuple<const state::PortScanner&, Rest...>> {
    static constexpr Context value = Context::Scanner;
    using args = std::tuple<Rest...>;
};

template <class T>
std::optional<InlineType> describe_result(TypeCollection& collection) {
    if constexpr (std::is_void_v<T>) {
        (void)collection;
        return std::nullopt;
    } else {
        return qorv_hardware::json::inline_type_of<T>(collection);
    }
}

template <class T>
InlineType describe_argument(TypeCollection& collection) {
    return qorv_hardware::json::inline_type_of<T>(collection);
}

// Reads the arguments in parameter order; the first failure ends the reading.
template <class... A, std::size_t... I>
std::expected<std::tuple<A...>, std::string> read_arguments(const CallArgs& args, std::string_view command,
                                                            const std::vector<ArgumentEntry>& params,
                                                            std::index_sequence<I...>) {
    std::tuple<std::optional<A>...> values;
    std::string failure;
    bool ok = true;
    auto read_one = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
        if (!ok) {
            return;
        }
        using T = std::tuple_element_t<N, std::tuple<A...>>;
        auto read = read_call_arg(args, command, params[N].key, [](const nlohmann::json& v) { return ArgKind<T>::read(v); });
        if (read) {
            std::get<N>(values).emplace(std::move(*read));
        } else {
            ok = false;
            failure = std::move(read.error());
        }
    };
    (read_one(std::integral_constant<std::size_t, I>{}), ...);
    (void)read_one;  // no parameters: nothing to read
    if (!ok) {
        return std::unexpected(std::move(failure));
    }
    return std::tuple<A...>(std::move(*std::get<I>(values))...);
}

template <class... A, std::size_t... I>
std::vector<logging::SpanField> span_fields(const std::tuple<A...>& values, const std::vector<ArgumentEntry>& params,
                                            std::index_sequence<I...>) {
    std::vector<logging::SpanField> fields;
    fields.reserve(sizeof...(A));
    (fields.push_back({std::string(params[I].name), ArgKind<A>::log_value(std::get<I>(values))}), ...);
    return fields;
}

// Calls `reply` at most once, whichever path gets there first.
class ReplyOnce {
public:
    explicit ReplyOnce(ipc::ReplyFn reply);
    void operator()(ipc::CommandReply answer) const noexcept;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

template <class Value, Context C, class Body, class Tuple>
ipc::CommandReply run_body(Body& body, state::AppState& state, Tuple& args) {
    auto result = std::apply(
        [&](auto&... a) {
            if constexpr (C == Context::State) {
                return body(state, std::move(a)...);
            } else if constexpr (C == Context::Scanner) {
                return body(state.scan_ports(), std::move(a)...);
            } else {
                (void)state;
                return body(std::move(a)...);
            }
        },
        args);
    if (!result) {
        return {false, std::move(result.error())};
    }
    if constexpr (std::is_void_v<Value>) {
        return {true, result_json()};
    } else {
        return {true, result_json(*result)};
    }
}

}  // namespace detail

template <class Body>
CommandEntry make_command(CommandInfo info, std::initializer_list<Param> params, Body body) {
    using traits = detail::body_traits<Body>;
    using Value = typename detail::command_result_value<typename traits::result>::type;
    constexpr detail::Context context = detail::body_context<typename traits::params>::value;
    using Args = typename detail::body_context<typename traits::params>::args;

    return [&]<class... A>(std::type_identity<std::tuple<A...>>) {
        static_assert((ArgumentKind<std::remove_cvref_t<A>> && ...), "every parameter needs an ArgKind");
        static_assert((std::is_same_v<A, std::remove_cvref_t<A>> && ...), "take arguments by value");
        std::vector<ArgumentEntry> arguments;
        for (const Param& p : params) {
            arguments.push_back({p.key, p.name, nullptr});
        }
        if (arguments.size() != sizeof...(A)) {
            std::terminate();  // a table entry whose keys do not match its body: a programming error
        }
        {
            std::size_t i = 0;
            ((arguments[i++].describe = &detail::describe_argument<A>), ...);
        }

        CommandEntry entry;
        entry.info = info;
        entry.describe_result = &detail::describe_result<Value>;
        entry.arguments = arguments;
        entry.run = [info, arguments, body = std::move(body)](state::AppState& state, const CallArgs& call_args,
                                                             ipc::ReplyFn reply) {
            detail::ReplyOnce answer(std::move(reply));
            try {
                auto read = detail::read_arguments<A...>(call_args, info.name, arguments,
                                                         std::index_sequence_for<A...>{});
                if (!read) {
                    answer({false, std::move(read.error())});
                    return;
                }
                std::optional<logging::Span> span;
                if (logging::enabled(logging::Level::Info, info.module)) {
                    span = logging::Span::open(
                        logging::Level::Info, info.name, info.module, info.where,
                        detail::span_fields(*read, arguments, std::index_sequence_for<A...>{}));
                }
                auto task = [&state, info, body, answer, args = std::move(*read), span = std::move(span)]() mutable {
                    ipc::CommandReply reply_value;
                    try {
                        {
                            std::optional<logging::Span::Entered> entered;
                            if (span) {
                                entered.emplace(*span);
                            }
                            reply_value = detail::run_body<Value, context>(body, state, args);
                        }
                        span.reset();
                    } catch (...) {
                        reply_value = {false, internal_error_text(info.name)};
                    }
                    // The answer leaves the device lock first.
                    try {
                        asio::post(state.pool(), [answer, reply_value = std::move(reply_value)]() mutable {
                            answer(std::move(reply_value));
                        });
                    } catch (...) {
                        answer({false, internal_error_text(info.name)});
                    }
                };
                if constexpr (context == detail::Context::State) {
                    asio::post(state.device_strand(), std::move(task));
                } else {
                    asio::post(state.pool(), std::move(task));
                }
            } catch (...) {
                answer({false, internal_error_text(info.name)});
            }
        };
        return entry;
    }(std::type_identity<Args>{});
}

template <class Body>
CommandEntry make_command(CommandInfo info, Body body) {
    return make_command(info, {}, std::move(body));
}

}  // namespace app_lib::commands
