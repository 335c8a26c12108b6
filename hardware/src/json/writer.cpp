/*
 * Implements the compact writer and the text helpers it shares with the error texts. Every value
 * call and every opening bracket first runs separate(), which decides from the last character
 * written whether a comma is due; closing brackets are pushed with no separator. Strings pass
 * through one UTF-8 check that walks the text sequence by sequence, so is_utf8, valid_utf8 and
 * append_quoted agree on which bytes are well formed. Doubles take to_chars' shortest scientific
 * form, which append_double lays out again as plain decimal or exponent form. The position helpers
 * scale metres to millimetres on the way out.
 */
#include "json/writer.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace qorv_hardware::json {

void Writer::separate() {
    // Nothing written since start_ means no comma. For a continuing writer start_ is 0, so the
    // text already in the string counts.
    if (out_.size() == start_) return;
    const char last = out_.back();
    // After an opening bracket or a key's colon the next item is the first in its place. After
    // anything else it follows an earlier item, e.g. `{"a":1` then key("b") gives `{"a":1,"b":`.
    if (last != '{' && last != '[' && last != ':') out_.push_back(',');
}

void Writer::begin_object() {
    separate();
    out_.push_back('{');
}

// A closing bracket never takes a comma, so separate() is not called here or in end_array.
void Writer::end_object() { out_.push_back('}'); }

void Writer::begin_array() {
    separate();
    out_.push_back('[');
}

void Writer::end_array() { out_.push_back(']'); }

void Writer::key(std::string_view name) {
    separate();
    append_quoted(out_, name);
    out_.push_back(':');
}

void Writer::string(std::string_view text) {
    separate();
    append_quoted(out_, text);
}

void Writer::unsigned_integer(std::uint64_t value) {
    separate();
    std::array<char, 24> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    (void)ec;  // 24 bytes hold every 64-bit value
    out_.append(buf.data(), end);
}

void Writer::signed_integer(std::int64_t value) {
    separate();
    std::array<char, 24> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    (void)ec;
    out_.append(buf.data(), end);
}

void Writer::floating(double value) {
    separate();
    append_double(out_, value);
}

void Writer::boolean(bool value) {
    separate();
    out_.append(value ? "true" : "false");
}

void Writer::null() {
    separate();
    out_.append("null");
}

void Writer::raw(std::string_view json_value) {
    separate();
    out_.append(json_value);
}

namespace {

// Length of the well-formed UTF-8 sequence that starts at `i` (shortest form, no surrogate, at
// most U+10FFFF), or 0 when the byte there starts none.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // A lead byte's high bits fix the length, 2 to 4, and the smallest code point that length may
    // encode.
    if (b0 < 0x80) return 1;
    std::size_t len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xe0) == 0xc0) {
        len = 2, cp = b0 & 0x1f, min = 0x80;
    } else if ((b0 & 0xf0) == 0xe0) {
        len = 3, cp = b0 & 0x0f, min = 0x800;
    } else if ((b0 & 0xf8) == 0xf0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence that runs past the end of the text is rejected rather than read out of bounds,
    // e.g. a lone "\xe2\x82" at the end.
    if (len > s.size() - i) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Each continuation byte must have the form 10xxxxxx, and its six low bits extend the code
        // point.
        if ((b & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3f);
    }
    // This rejects overlong forms (C0 80 encodes 0, below the minimum 0x80), values past U+10FFFF,
    // and UTF-16 surrogate halves.
    if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    return len;
}

}  // namespace

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8_sequence_length(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

namespace {

// Appends `text` sequence by sequence: each ASCII byte through `ascii`, each well-formed longer
// sequence unchanged, and `replacement` for each byte that starts none (text from outside, a
// port name or a device line, need not be UTF-8).
template <class Ascii>
void append_as_utf8(std::string& out, std::string_view text, std::string_view replacement, Ascii ascii) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t len = utf8_sequence_length(text, i);
        if (len == 0) {
            out.append(replacement);
            // Only one byte is skipped, so the bytes after a bad lead byte are examined again. A
            // cut-short "\xe2\x82" thus yields two replacements.
            ++i;
        } else if (len == 1) {
            ascii(text[i]);
            ++i;
        } else {
            out.append(text.substr(i, len));
            i += len;
        }
    }
}

}  // namespace

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Outside a JSON string the replacement is U+FFFD's own three UTF-8 bytes.
    append_as_utf8(out, text, "\xef\xbf\xbd", [&out](char c) { out.push_back(c); });
    return out;
}

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    append_as_utf8(out, text, "\\ufffd", [&out](char c) {
        switch (c) {
            case '"': out.append("\\\""); break;
            case '\\': out.append("\\\\"); break;
            case '\b': out.append("\\b"); break;
            case '\t': out.append("\\t"); break;
            case '\n': out.append("\\n"); break;
            case '\f': out.append("\\f"); break;
            case '\r': out.append("\\r"); break;
            default:
                if (const auto byte = static_cast<unsigned char>(c); byte < 0x20) {
                    out.append("\\u00");
                    out.push_back(hex[byte >> 4]);
                    out.push_back(hex[byte & 0x0f]);
                } else {
                    out.push_back(c);
                }
        }
    });
    out.push_back('"');
}

std::string quote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    append_quoted(out, text);
    return out;
}

void append_double(std::string& out, double value) {
    // JSON has no NaN or infinity, so these values are written as null.
    if (!std::isfinite(value)) {
        out.append("null");
        return;
    }
    // The scientific form of to_chars is the shortest round trip: d[.ddd]e±XX.
    std::array<char, 40> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    (void)ec;  // 40 bytes hold every double in this form
    std::string_view sci(buf.data(), static_cast<std::size_t>(end - buf.data()));

    // The sign is emitted first, so the digit and point handling below sees only the magnitude.
    if (sci.front() == '-') {
        out.push_back('-');
        sci.remove_prefix(1);
    }
    const auto e_pos = sci.find('e');
    std::string digits;
    // The mantissa digits are gathered without the point, e.g. 2.54e+01 gives "254" with exponent
    // 1.
    for (const char c : sci.substr(0, e_pos)) {
        if (c != '.') digits.push_back(c);
    }
    int exponent = 0;
    const auto exp_text = sci.substr(e_pos + 1);
    const char* exp_begin = exp_text.data() + (exp_text.front() == '+' ? 1 : 0);
    std::from_chars(exp_begin, exp_text.data() + exp_text.size(), exponent);

    // Digits before the decimal point.
    const int point = exponent + 1;
    const auto n = static_cast<int>(digits.size());
    // A value at or above 1 with at most 16 integer digits is written in plain decimal.
    if (point > 0 && point <= 16) {
        // For a whole number the digits are padded with zeros and ".0" is added, e.g. 1e+02 has
        // digits "1" and point 3, giving "100.0".
        if (n <= point) {
            out.append(digits);
            out.append(static_cast<std::size_t>(point - n), '0');
            out.append(".0");
        } else {
            // Otherwise the point goes inside the digits, e.g. "254" with point 2 gives "25.4".
            out.append(digits, 0, static_cast<std::size_t>(point));
            out.push_back('.');
            out.append(digits, static_cast<std::size_t>(point));
        }
    } else if (point <= 0 && point > -5) {
        out.append("0.");
        out.append(static_cast<std::size_t>(-point), '0');
        out.append(digits);
    } else {
        // Everything else keeps the exponent form without '+' or padding: 1.5e+20 gives "1.5e20"
        // and 1e+17 gives "1e17" (with no ".0").
        out.push_back(digits.front());
        if (n > 1) {
            out.push_back('.');
            out.append(digits, 1);
        }
        out.push_back('e');
        std::array<char, 8> ebuf{};
        auto [eend, eec] = std::to_chars(ebuf.data(), ebuf.data() + ebuf.size(), exponent);
        (void)eec;
        out.append(ebuf.data(), eend);
    }
}

std::string format_double(double value) {
    std::string out;
    append_double(out, value);
    return out;
}

void serialize_position_mm(Writer& w, double metres) {
    // The product is written (not the device's own text); a non-finite product is null.
    w.floating(metres * 1000.0);
}

void write_position_value(Writer& w, double metres) { serialize_position_mm(w, metres); }

void write_position_field(Writer& w, double metres) {
    w.key("position");
    write_position_value(w, metres);
}

void write_axis_field(Writer& w, std::size_t axis) {
    w.key("axis");
    w.unsigned_integer(axis);
}

}  // namespace qorv_hardware::json
