/*
 * Holds the fixed corpus tables, the builders that lay lines out from pieces, the variant maker
 * and the escaper that writes bytes as one readable line. Each table is a function-local static
 * returned by reference, so it is built on first call and lives until exit, and the string_views
 * taken from it stay valid. A reading line comes from one shape, value and axis joined by
 * reading_line. variants_of takes a line, its line end and the line after it, and makes variants
 * whose kinds and positions come from the Prng the caller passes, so one seed and one order of
 * calls always give the same corpus.
 */
#include "corpus.hpp"

#include <array>
#include <cstdio>

namespace poll_corpus {

using namespace std::string_view_literals;

// The splitmix64 step: the state only ever moves by the fixed addition, and the shifts and
// multiplies mix a copy of it, so the n-th output depends only on the seed and n; unsigned
// overflow wraps, which the language defines.
std::uint64_t Prng::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31U);
}

// Well-formed replies sit beside broken ones: a missing final period, lowercase words, axes 0 and
// 9, words where numbers belong, bytes outside ASCII, cut-off lines, unknown text and another
// model's banner.
const std::vector<std::string_view>& kesto_v4_lines() {
    static const std::vector<std::string_view> lines{
        "Tarvexon RF Receiver 4.2",
        "Tarvexon RF Receiver \xff\xfe",
        "Echo Mode now set to on.",
        "Echo Mode now set to off.",
        "Echo Mode = on.",
        "Echo Mode = off.",
        "Echo Mode = on",
        "Echo Mode = maybe.",
        "Echo mode = on.",
        "Echo Mode =",
        "Output Mode now set to 0.",
        "Output Mode now set to 1.",
        "Output Mode = 2.",
        "Output Mode = 3.",
        "Output Mode = 4.",
        "Output Mode = 3",
        "Keyboard output mode is now 0.",
        "Keyboard output mode is now 1.",
        "Keyboard output mode is 2.",
        "Keyboard output mode is 3.",
        "Keyboard output mode is 5.",
        "Keyboard output mode is now x.",
        "Delimiter = <tab>.",
        "Delimiter = <space>.",
        "Delimiter = ,.",
        "Delimiter now set to ,.",
        "Delimiter = ;.",
        "Delimiter = <tab>",
        "Serial Record Marker is now on.",
        "Serial Record Marker is now off.",
        "Serial Record Marker is on.",
        "Serial Record Marker is off.",
        "Serial Record Marker is maybe.",
        "Terminator = <CR/LF>.",
        "Terminator = <CR>.",
        "Terminator = <LF/CR>.",
        "Terminator = <CR/CR>.",
        "Terminator = ;.",
        "Terminator = *.",
        "Terminator now set to <CR>.",
        "Terminator = <CR>",
        "Axis 1 reports position in MM",
        "Axis 2 reports position  in Inches",
        "Axis 8 reports position by DRO defined",
        "Axis 3 reports position  by DRO defined",
        "Axis 9 reports position in MM",
        "Axis 0 reports position in MM",
        "Axis 2 reports position in mm",
        "Axis x reports position in MM",
        "Scale direction for axis 1 is 0.",
        "Scale direction for axis 8 is 1.",
        "Scale direction for axis 4 is 2.",
        "Scale direction for axis 9 is 0.",
        "Long scale operation for axis 1 is Enabled.",
        "Long scale operation for axis 2 is Disabled.",
        "Long ABS scale operation for axis 8 is Disabled.",
        "Long scale operation for axis 1 Enabled.",
        "Long ABS scale operation for axis 3 is Maybe.",
        "Long ABS scale operation for axis 3",
        "Long scale operation for axis 9 is Enabled.",
        "Long",
        "Axis 1 output port is: Serial and Keyboard.",
        "Axis 5 output port is: Serial Only.",
        "Axis 8 output port is: Keyboard Only.",
        "Axis 2 output port is: Nothing.",
        "Axis 0 output port is: Serial Only.",
        "Axis 1 linear multiplier value is 1.00000.",
        "Axis 2 linear multiplier value now 0.50000.",
        "Axis 3 Scaler value is 1.5",
        "Axis 4 Scaler value now 2.25000.",
        "Axis 1 linear multiplier value is 5.00000.",
        "Axis 1 linear multiplier value is 0.10000.",
        "Axis 1 linear multiplier value is x.",
        "Axis 9 linear multiplier value is 1.00000.",
        "Axis 1 linear multiplier value is nan.",
        "Axis 1 linear multiplier value is 1e0.",
        "Axis 1 linear multiplier value is \xff.",
        "Axis 1 linear multiplier value is .",
        "Axis 1 Resolution is 0.",
        "Axis 5 Resolution is 3.",
        "Axis 8 Resolution is 4.",
        "Axis 2 Resolution is 5.",
        "Axis 9 Resolution is 1.",
        "Keyboard Delimiter for axis 1, index: 1 is No delimiter.",
        "Keyboard Delimiter for axis 2, index: 3 is <TAB>.",
        "Keyboard Delimiter for axis 3, index: 2 is <SPACE>.",
        "Keyboard Delimiter for axis 4, index: 1 is ,.",
        "Keyboard Delimiter for axis 5, index: 2 is <ARROW_RIGHT>.",
        "Keyboard Delimiter for axis 6, index: 3 is <ARROW_LEFT>.",
        "Keyboard Delimiter for axis 7, index: 1 is <ARROW_UP>.",
        "Keyboard Delimiter for axis 8, index: 2 is <ARROW_DOWN>.",
        "Axis 4 Keyboard Delimiter 2 is now: <ENTER>.",
        "Axis 1 Keyboard Delimiter 3 is now: <TAB>.",
        "Keyboard Delimiter for axis 1, index: 4 is ,.",
        "Keyboard Delimiter for axis 9, index: 1 is ,.",
        "Axis 4 Keyboard Delimiter 2 is now: <HOME>.",
        "Axis Status: 07 00 FF",
        "Axis Status: ff 0a +1",
        "Axis Status: 07",
        "Axis Status: 07 00",
        "Axis Status: zz",
        "Axis Status: 07 00 \xff\xfe",
        "Axis Status: ",
        "Cannot complete command.  RF Axis has not yet reported.",
        "Axis 0 has not reported",
        "Axis 8 has not reported",
        "Axis 9 has not reported",
        "Axis 1 is an SPC transmitter.  This command not allowed.",
        "Axis 9 is an SPC transmitter.  This command not allowed.",
        "Hello there",
        "\xff\xfe\xfd",
        "Ready",
        "\x0bvertical tab",
        "Dravik 3 2.1",
    };
    // A reference to the one static vector, so callers share it and never copy the views.
    return lines;
}

// Lowercase query commands and uppercase set commands with their arguments, as the device echoes
// them back.
const std::vector<std::string_view>& kesto_v4_echoes() {
    static const std::vector<std::string_view> lines{
        "stat",   "status", "r 1",          "e",     "o",    "d",        "m",
        "t",      "u 1",    "s 2",          "g 3",   "ko",   "ko 1",     "kd 1 2",
        "lm 4",   "dr 5",   "op 6",         "E 1",   "O 3",  "D 2",      "M 0",
        "T 4",    "U 1 2",  "S 1 0",        "G 2 1", "KO 1", "KD 1 2 3", "LM 1 1.50000",
        "DR 1 2", "OP 1 1", "DEFAULT 0000", "es 1",
    };
    return lines;
}

// Besides broken forms like those of the other models, the list holds echoes glued to the reply
// with no end between them (as in "DR 1 2Axis 1 Resolution is 2."), an echo padded with trailing
// blanks, and the other model's banner.
const std::vector<std::string_view>& dravik_v3_lines() {
    static const std::vector<std::string_view> lines{
        "Dravik 3 2.1",
        "Dravik 3 \xff",
        "Echo Mode now set to on.",
        "Echo Mode = off.",
        "Echo Mode = maybe.",
        "Echo Mode = on",
        "Output Mode now set to 0.",
        "Output Mode = 1.",
        "Output Mode = 2.",
        "Output Mode = 3.",
        "Output Mode = 4.",
        "Delimiter = <tab>.",
        "Delimiter now set to <space>.",
        "Delimiter = ,.",
        "Delimiter = |.",
        "Serial Record Marker is now on.",
        "Serial Record Marker is off.",
        "Serial Record Marker is on",
        "Terminator = <CR/LF>.",
        "Terminator now set to <CR>.",
        "Terminator = <LF/CR>.",
        "Terminator = <CR/CR>.",
        "Terminator = ;.",
        "Terminator = *.",
        "Terminator = <LF>.",
        "Axis 1 reports position in MM",
        "Axis 3 reports position  in Inches",
        "Axis 2 reports position by DRO defined",
        "Axis 4 reports position in MM",
        "Axis 0 reports position in MM",
        "Scale direction for axis 1 is 0.",
        "Scale direction for axis 3 is 1.",
        "Scale direction for axis 2 is 2.",
        "Scale direction for axis 4 is 0.",
        "Long ABS scale operation for axis 1 is Enabled.",
        "Long ABS scale operation for axis 3 is Disabled.",
        "Long scale operation for axis 1 is Enabled.",
        "Long ABS scale operation for axis 2 is On.",
        "Long ABS scale operation for axis 5 is Enabled.",
        "Axis 1 linear multiplier value is 1.00000.",
        "Axis 2 linear multiplier value now 0.50000.",
        "Axis 1 Scaler value is 0.50000.",
        "Axis 1 linear multiplier value is 0.05000.",
        "Axis 3 linear multiplier value is 4.99999.",
        "Axis 1 linear multiplier value is x.",
        "Axis 1 linear multiplier value is \xff\xfe.",
        "Axis 4 linear multiplier value is 1.00000.",
        "Axis 1 linear multiplier value is 1",
        "Axis 1 Resolution is 0.",
        "Axis 3 Resolution is 4.",
        "Axis 2 Resolution is 5.",
        "Axis 4 Resolution is 2.",
        "Axis 1 Sensitivity is 0.",
        "Axis 2 Sensitivity is 3.",
        "Axis 2 Sensitivity is 4.",
        "Axis 0 Sensitivity is 1.",
        "Axis Status: 5",
        "Axis Status: 12",
        "Axis Status: 0",
        "Axis Status: 9",
        "Axis Status: x",
        "Axis Status: \xff",
        "Axis Status:",
        "DR 1 2Axis 1 Resolution is 2.",
        "LM 1 1.5Axis 1 linear multiplier value is 1.50000.",
        "ES 2 3Axis 2 Sensitivity is 3.",
        "DR 1 2      ",
        "LM 12",
        "Cannot complete command.  RF Axis has not yet reported.",
        "Axis 1 has not reported",
        "Hello there",
        "\xff\xfe\xfd",
        "Ready",
        "Tarvexon RF Receiver 4.2",
    };
    return lines;
}

// The same query and set commands as the replies above use, plus "ko 1" and "op 1", which appear
// among the other model's echoes.
const std::vector<std::string_view>& dravik_v3_echoes() {
    static const std::vector<std::string_view> lines{
        "stat",
        "status",
        "r 1",
        "e",
        "o",
        "d",
        "m",
        "t",
        "u 1",
        "s 2",
        "g 3",
        "lm 1",
        "dr 2",
        "es 3",
        "E 1",
        "O 3",
        "D 2",
        "M 0",
        "T 4",
        "U 1 1",
        "S 2 0",
        "G 3 1",
        "LM 1 1.50000",
        "DR 1 2",
        "ES 2 3",
        "DEFAULT 0000",
        "ko 1",
        "op 1",
    };
    return lines;
}

// Most replies here have no final period; lines with one, with wrong case, a colon instead of '=',
// a channel with a leading zero, a missing blank after "Axis", leading blanks or two replies run
// together are the broken forms.
const std::vector<std::string_view>& kesto_v3_lines() {
    static const std::vector<std::string_view> lines{
        "Tarvexon RF Receiver 2.10",
        "Tarvexon RF Receiver \xff",
        "Output Mode = 3",
        "Output Mode now set to 3.",
        "Output Mode = 0",
        "Output Mode = 4",
        "Output Mode = 5",
        "Output Mode =",
        "Delimiter = ,",
        "Delimiter = <tab>",
        "Delimiter = <space>",
        "Delimiter = <tab>.",
        "Delimiter = abc",
        "Delimiter now set to ;",
        "Echo Mode = on.",
        "Echo Mode = on",
        "Echo Mode now set to off",
        "Echo Mode = ON",
        "Echo Mode: on",
        "Marker Mode now set to off",
        "Marker Mode = on.",
        "Marker Mode = maybe",
        "Terminator = <CR>",
        "Terminator = <CR/LF>",
        "Terminator now set to <LF/CR>",
        "Terminator = <CR/CR>",
        "Terminator = ;",
        "Terminator = *",
        "Terminator = <CR>.",
        "RF channel selection is 0.",
        "New RF channel being set to 15.",
        "RF channel selection is 9.",
        "RF channel selection is 16.",
        "RF channel selection is 07.",
        "RF channel selection is 3",
        "Associate Transmitters (Learning) is enabled.",
        "Associate Transmitters (Learning) is disabled.",
        "Associate Transmitters (Learning) is enabled",
        "Axis 8 reports position in DRO defined units.",
        "Axis 1 reports position in MM.",
        "Axis 2 reports position in Inches.",
        "Axis 9 reports position in MM.",
        "Axis 1 reports position in mm.",
        "Scale direction for axis 2 is 1",
        "Scale direction for axis 3 is 0",
        "Scale direction for axis 2 is 1.",
        "Scale direction for axis 0 is 1",
        "Long scale operation for axis 4 is Enabled",
        "Long scale operation for axis 8 is Disabled",
        "Long scale operation for axis 4 is Enabled.",
        "Axis 5 SPC Type",
        "Axis 1 unprogrammed",
        "Axis 3 Encoder Type: 1",
        "Axis 3 Encoder Type: 2",
        "Axis 5 Encoder Type: 3",
        "Axis 0 unprogrammed",
        "Axis5 unprogrammed",
        "Axis 3 is warm",
        "No transmitter associated with ID.",
        "   No transmitter associated with ID. slot 4",
        "No transmitter associated",
        "Hello there",
        "\xff\xfe",
        "Axis Status: 07 00 FF",
        "Echo Mode = on.Delimiter = ,",
    };
    return lines;
}

// Includes single letters with no argument, an argument after two blanks ("F  5"), "x" and a bare
// "r".
const std::vector<std::string_view>& kesto_v3_echoes() {
    static const std::vector<std::string_view> lines{
        "r 1", "o",   "d",   "e",   "m",    "t",   "f",     "a",     "l",     "u 1", "s 2", "g 3", "O 3",
        "D ,", "E 1", "M 0", "T 1", "F  5", "A 1", "U 1 0", "S 3 1", "G 8 0", "x",   "r",   "L 1", "stat",
    };
    return lines;
}

// Fields other than the two placeholders go in literally; the last five shapes have a trailing
// extra field, only a value, a lowercase unit, '#' in place of '*', or two extra fields.
const std::vector<std::vector<std::string_view>>& reading_shapes() {
    static const std::vector<std::vector<std::string_view>> shapes{
        {"$V", "$A"},
        {"$V", "MM", "$A"},
        {"$V", "IN", "$A"},
        {"*", "$V", "$A"},
        {"*", "$V", "MM", "$A"},
        {"*", "$V", "IN", "$A"},
        {"$V", "MM", "$A", "87"},
        {"*", "$V", "IN", "$A", "x"},
        {"$V"},
        {"$V", "mm", "$A"},
        {"#", "$V", "MM", "$A"},
        {"$V", "IN", "$A", "1", "2"},
    };
    return shapes;
}

// Beside ordinary numbers there are forms a parser may reject or misread: empty, a lone '.', '-',
// "inf", "nan", a unit glued on, an exponent past double range and non-ASCII bytes.
const std::vector<std::string_view>& reading_values() {
    static const std::vector<std::string_view> values{
        "12.5", "-0.001", "+3", ".5", "1e-3",  "0",     "1234.5678", "inf",
        "nan",  "abc",    "",   ".",  "1.5mm", "1e400", "-",         "\xff\xfe",
    };
    return values;
}

// Includes axes 0, 9 and 10, an empty axis and a non-digit.
const std::vector<std::string_view>& reading_axes() {
    static const std::vector<std::string_view> axes{"1", "2", "3", "4", "8", "0", "9", "10", "", "x", "\xff"};
    return axes;
}

// The delimiter goes before every field after the first, so empty fields still leave their
// delimiters: shape {"*","$V","MM","$A"} with ',', "12.5" and "1" gives "*,12.5,MM,1", and
// {"$V","$A"} with an empty value gives ",1". No line end is added.
std::string reading_line(const std::vector<std::string_view>& shape, char delimiter, std::string_view value,
                         std::string_view axis) {
    std::string line;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) line += delimiter;
        if (shape[i] == "$V") {
            line += value;
        } else if (shape[i] == "$A") {
            line += axis;
        } else {
            line += shape[i];
        }
    }
    return line;
}

std::string joined(std::initializer_list<std::string_view> pieces) {
    std::string bytes;
    for (const std::string_view piece : pieces) bytes += piece;
    return bytes;
}

// Reserves the full size once; a count of zero or an empty piece gives an empty string.
std::string repeated(std::string_view piece, std::size_t count) {
    std::string bytes;
    bytes.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i) bytes += piece;
    return bytes;
}

// For length 9 and 'A' the marks fall at 9/3 = 3 and 18/3 = 6, giving "A##;##*##"; length 4 gives
// "A;*#".
std::string line_holding_ends(char first, std::size_t length) {
    std::string line(length, '#');
    // An empty line has no first byte to set.
    if (length == 0) return line;
    line[0] = first;
    // At length 3 or less, length/3 is 0 or the thirds fall on few bytes, so the marks are left
    // out and the line is `first` then '#'; for length 2 the ';' would overwrite `first` at index
    // 0.
    if (length > 3) {
        line[length / 3] = ';';
        line[length * 2 / 3] = '*';
    }
    return line;
}

namespace {

// The line ends a variant may carry instead of the context's own.
constexpr std::array<std::string_view, 5> OTHER_ENDS{"\n", "\r", "\r\n", "\n\r", "\r\r"};
// The bytes a variant may insert or flip a byte to.
constexpr std::string_view INSERTED =
    "\r\n\t ;*,.0123456789MINx\x0b\xff\x7f"
    "\0"sv;

// An index from 0 to size inclusive, so a cut or insert can fall before the first byte or after
// the last; for an empty line it returns 0 without drawing, so the draws that follow shift by one.
std::size_t position_in(std::size_t size, Prng& random) { return size == 0 ? 0 : random.below(size + 1); }

// Kinds 0 to 11 each have their own case and every other kind value takes the blank-lines case.
// Only kind 10 fills the second pass; the others give one piece. Each case draws a fixed number of
// times from `random`, which keeps later variants the same for a given seed.
Fed variant(std::size_t kind, std::string_view line, std::string_view end, std::string_view next, Prng& random) {
    std::string text(line);
    switch (kind) {
        case 0:  // another line end
            // Drawn from all five ends without leaving out `end`, so the result can match the
            // plain line.
            return {text + std::string(OTHER_ENDS[random.below(OTHER_ENDS.size())]), {}};
        case 1:  // cut short, the end kept
            // A cut at 0 leaves only the end, and a cut at the full size keeps the whole line.
            return {text.substr(0, position_in(text.size(), random)) + std::string(end), {}};
        case 2:  // cut short without an end: it waits and the next bytes join it
            // No end follows, so whatever the reader gets next is appended to this partial line.
            return {text.substr(0, position_in(text.size(), random)), {}};
        case 3:  // one bit of one byte flipped
            if (!text.empty()) {
                const std::size_t at = random.below(text.size());
                // Two draws, the byte then one of its eight bits; the XOR is done on the unsigned
                // byte so flipping the top bit is well defined.
                text[at] = static_cast<char>(static_cast<unsigned char>(text[at]) ^ (1U << random.below(8)));
            }
            return {text + std::string(end), {}};
        case 4:  // one byte inserted
            // The drawn byte can be the NUL at the end of INSERTED, since the sv literal counts it
            // in its size.
            text.insert(position_in(text.size(), random), 1, INSERTED[random.below(INSERTED.size())]);
            return {text + std::string(end), {}};
        case 5:  // one byte deleted
            // An empty line stays empty and, unlike the flip, makes no draw here.
            if (!text.empty()) text.erase(random.below(text.size()), 1);
            return {text + std::string(end), {}};
        case 6:  // the end doubled
            return {text + std::string(end) + std::string(end), {}};
        case 7:  // blanks around it, a vertical tab among them
            // Space and tab lead, and space, form feed and vertical tab trail before the end.
            return {" \t" + text + " \f\x0b " + std::string(end), {}};
        case 8:  // ';' inside
            text.insert(position_in(text.size(), random), 1, ';');
            return {text + std::string(end), {}};
        case 9:  // '*' inside
            text.insert(position_in(text.size(), random), 1, '*');
            return {text + std::string(end), {}};
        case 10: {  // over two read passes
            const std::size_t at = position_in(text.size(), random);
            // The split may fall at 0, leaving the first pass empty, or at the full size, leaving
            // only the end for the second pass.
            return {text.substr(0, at), text.substr(at) + std::string(end)};
        }
        case 11:  // glued to the next line, no end between them
            // `next` is added without its own end, so the two lines arrive as one with a single
            // end after both.
            return {text + std::string(next) + std::string(end), {}};
        default:  // blank lines before it
            // Three ends, two of them followed by blanks, give empty and blank-only lines ahead of
            // the real one.
            return {std::string(end) + "  " + std::string(end) + "\t" + std::string(end) + text + std::string(end), {}};
    }
}

}  // namespace

// The first entry is always the plain line with its end. With `every`, kinds 0 to 12 follow once
// each in order and `count` is unused, giving 14 entries; otherwise `count` kinds are drawn with
// replacement, giving count + 1 entries, and repeats are possible.
std::vector<Fed> variants_of(std::string_view line, std::string_view end, std::string_view next, bool every,
                             std::size_t count, Prng& random) {
    std::vector<Fed> out;
    out.push_back({std::string(line) + std::string(end), {}});
    if (every) {
        for (std::size_t kind = 0; kind < VARIANT_KINDS; ++kind) out.push_back(variant(kind, line, end, next, random));
    } else {
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(variant(random.below(VARIANT_KINDS), line, end, next, random));
    }
    return out;
}

// Backslash is doubled first, so a "\x" in the output always stands for one byte. For example 'A',
// CR, LF and a zero byte come out as the text A\r\n\x00.
std::string escaped(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            // "\xHH" needs five chars including its NUL, so eight is enough for any byte.
            std::array<char, 8> hex{};
            std::snprintf(hex.data(), hex.size(), "\\x%02x", byte);
            out += hex.data();
        }
    }
    return out;
}

}  // namespace poll_corpus
