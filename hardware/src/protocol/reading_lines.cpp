/*
 * Picks the value and axis fields out of a split reading line by trying each shape in the caller's
 * order, then turns them into a 0-based axis and a value in metres. match_reading_shape gives the
 * first shape that fits. Its result feeds axis_reading, which reports a bad axis before it looks
 * at the value.
 */
#include "protocol/reading_lines.hpp"

#include <utility>

#include "link/expected_chain.hpp"
#include "protocol/decimal.hpp"
#include "protocol/reply_forms.hpp"

namespace qorv_hardware::devices::shared {

namespace {

// Where a shape has its value and its axis field.
struct Positions {
    std::size_t value;
    std::size_t axis;
};

constexpr Positions positions_of(const ReadingShape& shape) {
    const std::size_t value = shape.marked ? 1 : 0;
    // The axis follows the value, plus one more place when a unit field sits between them: a
    // marked row with a unit reads "*", value, unit, axis, so value 1 and axis 3, while an
    // unmarked row without a unit gives 0 and 1.
    return {value, value + (shape.unit.empty() ? 1 : 2)};
}

bool fits(std::span<const std::string_view> f, const ReadingShape& shape) {
    if (shape.at_least ? f.size() < shape.fields : f.size() != shape.fields) return false;
    const Positions at = positions_of(shape);
    if (at.axis >= f.size()) return false;  // a row that names fewer fields than it reads
    if (shape.marked && f[0] != "*") return false;
    return shape.unit.empty() || f[at.value + 1] == shape.unit;
}

}  // namespace

std::optional<ReadingFields> match_reading_shape(std::span<const std::string_view> fields,
                                                 std::span<const ReadingShape> shapes) {
    for (const ReadingShape& shape : shapes) {
        if (!fits(fields, shape)) continue;
        const Positions at = positions_of(shape);
        // Only "IN" scales by inches; "MM" and an empty unit both scale by millimetres.
        const double metres = shape.unit == "IN" ? INCH_IN_METRES : MILLIMETRE_IN_METRES;
        return ReadingFields{fields[at.value], fields[at.axis], metres};
    }
    return std::nullopt;
}

std::expected<AxisReading, DeviceError> axis_reading(const ReadingFields& fields, const ReadingAxisRule& axes) {
    auto axis = reading_axis(fields.axis, axes.axis_count, axes.not_one_byte_text, axes.out_of_range_text);
    if (!axis) return failure_of(std::move(axis));
    auto value = parse_decimal_f64(fields.value);
    if (!value) return failure_of(std::move(value));
    return AxisReading{*axis, *value * fields.metres_per_unit};
}

}  // namespace qorv_hardware::devices::shared
