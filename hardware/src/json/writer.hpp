#pragma once

// Compact JSON writer: appends straight into a caller's text, no document is built first.
//
//   std::string out;
//   qorv_hardware::json::Writer w(out);
//   w.begin_object();
//   w.key("axis");  w.unsigned_integer(2);
//   write_position_field(w, 0.0254);          // "position":25.4
//   w.end_object();                           // {"axis":2,"position":25.4}
//
// Separators are placed by the writer: a comma goes before a key or an array element whenever
// something other than an opening bracket or a key precedes it in this writer's output. A value
// may be written without a container (a bare top-level value) after whatever the text already
// holds. To continue an object or array that is already open in the text (written by someone
// else), use Writer::continuing: the text before it then counts for the separators. Passing one
// Writer& along is the usual way to let another function continue an object.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qorv_hardware::json {

class Writer {
public:
    explicit Writer(std::string& out) : out_(out), start_(out.size()) {}

    static Writer continuing(std::string& out) { return Writer(out, 0); }

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();

    // Writes `"name":`; the value follows with one of the value calls below.
    void key(std::string_view name);

    void string(std::string_view text);
    void unsigned_integer(std::uint64_t value);
    void signed_integer(std::int64_t value);
    // Shortest round-trip form; whole numbers keep ".0"; not finite -> null.
    void floating(double value);
    void boolean(bool value);
    void null();
    // A complete JSON value that is already text (e.g. a value written by another writer).
    void raw(std::string_view json_value);

    std::string& text() { return out_; }

private:
    Writer(std::string& out, std::size_t start) : out_(out), start_(start) {}
    void separate();

    std::string& out_;
    std::size_t start_;
};

// What `write` writes into a fresh writer, as a new text.
template <class Write>
std::string written(Write&& write) {
    std::string out;
    Writer w(out);
    write(w);
    return out;
}

// Appends `text` between double quotes with the JSON escapes: \" \\ \b \t \n \f \r, other
// controls below 0x20 as \u00xx (lower-case hex); every other character unchanged (UTF-8). A
// byte that starts no well-formed UTF-8 sequence is written as \ufffd, one per byte, so the
// output is always valid JSON whatever bytes came from outside:
//   "a\xffb"  -> "a\ufffdb"        "\xe2\x82" (cut short) -> "\ufffd\ufffd"
void append_quoted(std::string& out, std::string_view text);

// `text` as a JSON string literal, written by append_quoted.
std::string quote(std::string_view text);

// Whether `text` is well-formed UTF-8 (what append_quoted writes unchanged).
bool is_utf8(std::string_view text);

// `text` with each byte that starts no well-formed UTF-8 sequence replaced by U+FFFD, as
// append_quoted writes it: for texts made from outside bytes.
std::string valid_utf8(std::string_view text);

// Appends the float layout of Writer::floating ("null" when not finite).
void append_double(std::string& out, double value);

// `value` in the float layout, as a new text.
std::string format_double(double value);

// Positions are held in metres and written in millimetres: the held value times 1000.0.
void serialize_position_mm(Writer& w, double metres);
void write_position_value(Writer& w, double metres);
// `"position":<millimetres>`
void write_position_field(Writer& w, double metres);
// `"axis":<index>`
void write_axis_field(Writer& w, std::size_t axis);

}  // namespace qorv_hardware::json
