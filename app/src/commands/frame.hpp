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
// closes; the answer goes to the reply function from the body's lane (the reply only hands it on,
// see ipc::ReplyFn). The arguments are read on the caller's thread, so calls reach the device
// lock in the order they were dispatched. A parameter list whose length does not match the
// body's arguments does not compile.

#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <asio/post.hpp>

#include "commands/arguments.hpp"
#include "core/ipc.hpp"
#include "core/state.hpp"
#include "json/type_description.hpp"
#include "json/writer.hpp"
#include "logging/logging.hpp"
#include "models/messages.hpp"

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
    // The settings key a command made from a settings row sets ("unitsReported"); empty for the
    // others. The page's model schema names each key's command by it.
    std::string_view setting = {};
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
ipc::JsonText result_json(const T& value) {
    return ipc::JsonText::written([&](qorv_hardware::json::Writer& w) { ResultJson<T>::write(w, value); });
}

inline ipc::JsonText result_json() { return ipc::JsonText::null(); }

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

// One call runs in four stages, each its own function below: read the arguments (on the
// caller's thread), open the span, post to the body's lane, answer (on the lane).

// Stage 1: the arguments in parameter order; the first failure ends the reading.
template <class... A, std::size_t... I>
std::expected<std::tuple<A...>, std::string> read_arguments(const CallArgs& args, std::string_view command,
                                                            std::span<const ArgumentEntry> params,
                                                            std::index_sequence<I...> /*indices*/) {
    std::tuple<std::optional<A>...> values;
    std::string failure;
    auto read_one = [&]<std::size_t N>(std::integral_constant<std::size_t, N> /*index*/) {
        using T = std::tuple_element_t<N, std::tuple<A...>>;
        auto read =
            read_call_arg(args, command, params[N].key, [](const nlohmann::json& v) { return ArgKind<T>::read(v); });
        if (!read) {
            failure = std::move(read.error());
            return false;
        }
        std::get<N>(values).emplace(std::move(*read));
        return true;
    };
    (void)read_one;  // no parameters: nothing to read
    if (!(read_one(std::integral_constant<std::size_t, I>{}) && ...)) {
        return std::unexpected(std::move(failure));
    }
    return std::tuple<A...>(std::move(*std::get<I>(values))...);
}

// Stage 2: the information-level span named after the command, with the arguments as its
// fields; none when the filter turns it off.
template <class... A, std::size_t... I>
std::optional<logging::Span> open_span(const CommandInfo& info, [[maybe_unused]] const std::tuple<A...>& values,
                                       [[maybe_unused]] std::span<const ArgumentEntry> params,
                                       std::index_sequence<I...> /*indices*/) {
    if (!logging::enabled(logging::Level::Info, info.module)) {
        return std::nullopt;
    }
    std::vector<logging::SpanField> fields;
    fields.reserve(sizeof...(A));
    (fields.push_back({std::string(params[I].name), ArgKind<A>::log_value(std::get<I>(values))}), ...);
    return logging::Span::open(logging::Level::Info, info.name, info.module, info.where, std::move(fields));
}

// Stage 3: the body's lane: the device strand for a body that takes the state, the pool for
// any other.
template <Context C, class Task>
void post_to_lane(state::AppState& state, Task task) {
    if constexpr (C == Context::State) {
        asio::post(state.device_strand(), std::move(task));
    } else {
        asio::post(state.pool(), std::move(task));
    }
}

template <Context C, class Body, class Tuple>
auto call_body(Body& body, state::AppState& state, Tuple& args) {
    return std::apply(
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
}

// Stage 4: the body inside its span, the span closed, and the answer: its value as JSON, its
// error text, or the internal-error text when it threw.
template <class Value, Context C, class Body, class Tuple>
ipc::CommandReply answer(Body& body, state::AppState& state, Tuple& args, std::optional<logging::Span> span,
                         std::string_view name) {
    try {
        auto result = [&] {
            std::optional<logging::Span::Entered> entered;
            if (span) {
                entered.emplace(*span);
            }
            return call_body<C>(body, state, args);
        }();
        span.reset();
        if (!result) {
            return ipc::CommandReply::failure(std::move(result.error()));
        }
        if constexpr (std::is_void_v<Value>) {
            return ipc::CommandReply::success(result_json());
        } else {
            return ipc::CommandReply::success(result_json(*result));
        }
    } catch (...) {
        return ipc::CommandReply::failure(internal_error_text(name));
    }
}

// What CommandEntry::run holds: the stages in order. Every way through answers once.
template <class Value, Context C, class Body, class... A>
struct CommandRun {
    CommandInfo info;
    std::vector<ArgumentEntry> arguments;
    Body body;

    void operator()(state::AppState& state, const CallArgs& call_args, const ipc::ReplyFn& reply) const {
        constexpr auto indices = std::index_sequence_for<A...>{};
        try {
            auto read = read_arguments<A...>(call_args, info.name, arguments, indices);
            if (!read) {
                ipc::deliver(reply, ipc::CommandReply::failure(std::move(read.error())));
                return;
            }
            auto span = open_span(info, *read, arguments, indices);
            post_to_lane<C>(state, [&state, name = info.name, body = body, args = std::move(*read),
                                    span = std::move(span), reply]() mutable {
                ipc::deliver(reply, answer<Value, C>(body, state, args, std::move(span), name));
            });
        } catch (...) {
            // Nothing was posted: the task is made whole before it is handed over.
            ipc::deliver(reply, ipc::CommandReply::failure(internal_error_text(info.name)));
        }
    }
};

template <class Body>
using body_value = typename command_result_value<typename body_traits<Body>::result>::type;
template <class Body>
using body_args = typename body_context<typename body_traits<Body>::params>::args;

template <class Body, class... A>
CommandEntry make_entry(CommandInfo info, std::span<const Param> params, Body body,
                        std::type_identity<std::tuple<A...>> /*args*/) {
    static_assert((ArgumentKind<std::remove_cvref_t<A>> && ...), "every parameter needs an ArgKind");
    static_assert((std::is_same_v<A, std::remove_cvref_t<A>> && ...), "take arguments by value");
    using Value = body_value<Body>;
    constexpr Context context = body_context<typename body_traits<Body>::params>::value;
    constexpr std::array<InlineType (*)(TypeCollection&), sizeof...(A)> describe{&describe_argument<A>...};
    std::vector<ArgumentEntry> arguments;
    arguments.reserve(sizeof...(A));
    for (std::size_t i = 0; i < sizeof...(A); ++i) {
        arguments.push_back({params[i].key, params[i].name, describe[i]});
    }
    CommandEntry entry{info, arguments, &describe_result<Value>, {}};
    entry.run = CommandRun<Value, context, Body, A...>{info, std::move(arguments), std::move(body)};
    return entry;
}

}  // namespace detail

// The parameter keys are counted where the command is made: a list that does not match the
// body's arguments does not compile.
template <class Body, std::size_t N>
CommandEntry make_command(CommandInfo info, const Param (&params)[N], Body body) {
    static_assert(N == std::tuple_size_v<detail::body_args<Body>>, "one parameter key for each argument of the body");
    return detail::make_entry(info, std::span<const Param>(params), std::move(body),
                              std::type_identity<detail::body_args<Body>>{});
}

template <class Body, std::size_t N>
CommandEntry make_command(CommandInfo info, const std::array<Param, N>& params, Body body) {
    static_assert(N == std::tuple_size_v<detail::body_args<Body>>, "one parameter key for each argument of the body");
    return detail::make_entry(info, std::span<const Param>(params), std::move(body),
                              std::type_identity<detail::body_args<Body>>{});
}

// A command without arguments.
template <class Body>
CommandEntry make_command(CommandInfo info, Body body) {
    return make_command(info, std::array<Param, 0>{}, std::move(body));
}

}  // namespace app_lib::commands
