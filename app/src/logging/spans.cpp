// Spans: a command's name, target and fields, carried as context by the records logged inside.

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <type_traits>
#include <utility>

#include <fmt/format.h>

#include "json/writer.hpp"
#include "logging/logging.hpp"
#include "logging/registry.hpp"

namespace app_lib::logging {

namespace {

// Ids start at 1 and SpanRecord's default id is 0, so 0 never names an opened span. Relaxed
// ordering suffices because only uniqueness matters.
std::atomic<std::uint64_t> next_span_id{1};

// Spans entered on this thread, innermost last. Holding shared_ptrs keeps each record alive while
// entered, even after its Span is closed or moved.
thread_local std::vector<std::shared_ptr<const SpanRecord>> entered_spans;

// Sinks are copied under the lock and called after it is released. A callback can then add or
// remove sinks, which take the same non-recursive mutex, without deadlocking.
std::vector<std::shared_ptr<SpanSink>> span_sinks_snapshot() {
    auto& reg = detail::registry();
    std::scoped_lock lock(reg.mutex);
    return reg.span_sinks;
}

}  // namespace

std::string detail::span_context() {
    std::string context;
    // A span without fields adds just "name: "; with fields, values are space-separated inside
    // braces.
    for (const auto& span : entered_spans) {
        context += span->name;
        if (!span->fields.empty()) {
            context += '{';
            bool first = true;
            for (const auto& field : span->fields) {
                if (!first) {
                    context += ' ';
                }
                first = false;
                context += field.name;
                context += '=';
                context += format_field_value(field.value);
            }
            context += '}';
        }
        context += ": ";
    }
    return context;
}

std::string format_field_value(const FieldValue& value) {
    // Strings come out unquoted and unescaped, doubles in the JSON writer's number form, and
    // integers as plain decimals through fmt.
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) {
                return v;
            } else if constexpr (std::is_same_v<V, double>) {
                std::string out;
                qorv_hardware::json::Writer writer(out);
                writer.floating(v);
                return out;
            } else {
                return fmt::format("{}", v);
            }
        },
        value);
}

void add_span_sink(std::shared_ptr<SpanSink> sink) {
    auto& reg = detail::registry();
    std::scoped_lock lock(reg.mutex);
    reg.span_sinks.push_back(std::move(sink));
}

void remove_span_sink(const std::shared_ptr<SpanSink>& sink) {
    auto& reg = detail::registry();
    std::scoped_lock lock(reg.mutex);
    std::erase(reg.span_sinks, sink);
}

std::optional<Span> Span::open(Level level, std::string_view name, std::string_view target, std::source_location where,
                               std::vector<SpanField> fields) {
    // The filter is checked before the record is built. Fields the caller already made are simply
    // discarded on refusal.
    if (!enabled(level, target)) {
        return std::nullopt;
    }
    auto record = std::make_shared<SpanRecord>();
    record->id = next_span_id.fetch_add(1, std::memory_order_relaxed);
    record->level = level;
    record->name = name;
    record->target = target;
    record->file = where.file_name();
    record->line = where.line();
    record->fields = std::move(fields);
    // Sinks receive the new record before the Span owning it exists.
    for (const auto& sink : span_sinks_snapshot()) {
        sink->on_new_span(*record);
    }
    return Span(std::move(record));
}

Span::Span(std::shared_ptr<const SpanRecord> record) : record_(std::move(record)) {}

Span::Span(Span&& other) noexcept : record_(std::move(other.record_)) {}

Span& Span::operator=(Span&& other) noexcept {
    if (this != &other) {
        close();
        record_ = std::move(other.record_);
    }
    return *this;
}

Span::~Span() { close(); }

void Span::close() noexcept {
    if (!record_) {
        return;
    }
    const std::uint64_t id = record_->id;
    // The record is released before the sinks are told. A throwing sink therefore cannot leave the
    // span open, and a second close finds `record_` empty and returns.
    record_.reset();
    // `close` is noexcept and runs from the destructor. Catching everything keeps a sink's
    // exception, or one from copying the sink list, from terminating the process.
    try {
        for (const auto& sink : span_sinks_snapshot()) {
            sink->on_close(id);
        }
    } catch (...) {
        // A sink that fails to take the close loses it; the span is closed all the same.
    }
}

Span::Entered::Entered(const Span& span) : id_(span.record_->id) {
    entered_spans.push_back(span.record_);
    for (const auto& sink : span_sinks_snapshot()) {
        sink->on_enter(id_);
    }
}

Span::Entered::~Entered() {
    // The search runs from the innermost end, so the nearest entry with this id is removed even
    // when guards end out of order. `std::next(it).base()` turns the reverse iterator into the
    // forward iterator of the same element.
    auto it = std::ranges::find_if(entered_spans.rbegin(), entered_spans.rend(),
                                   [this](const auto& record) { return record->id == id_; });
    // When no entry matches, the stack is left alone, but sinks still receive the exit.
    if (it != entered_spans.rend()) {
        entered_spans.erase(std::next(it).base());
    }
    for (const auto& sink : span_sinks_snapshot()) {
        sink->on_exit(id_);
    }
}

}  // namespace app_lib::logging
