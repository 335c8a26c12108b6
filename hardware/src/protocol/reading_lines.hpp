#pragma once

// Reading lines of the models that tell a reading by the shape of its fields (the Dravik V3 and
// the Kesto V3): each model lists its shapes as rows, tried in its own order; the first row the
// fields fit names the value field, the axis field and the unit.

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "link/errors.hpp"
#include "link/expected_chain.hpp"
#include "protocol/line_messages.hpp"

namespace qorv_hardware::devices::shared {

inline constexpr double MILLIMETRE_IN_METRES = 0.001;
inline constexpr double INCH_IN_METRES = 0.0254;

// One shape: `fields` fields (or at least that many; the ones behind the axis field are then
// ignored), the record marker "*" first when `marked`, and, when `unit` is not empty, that
// unit field ("MM" or "IN") right behind the value. Without a unit field the value is in
// millimetres.
struct ReadingShape {
    std::size_t fields = 0;
    bool at_least = false;
    bool marked = false;
    std::string_view unit = {};
};

struct ReadingFields {
    std::string_view value;
    std::string_view axis;
    double metres_per_unit = MILLIMETRE_IN_METRES;
};

// The fields the first fitting shape names, or nothing when none fits.
[[nodiscard]] std::optional<ReadingFields> match_reading_shape(std::span<const std::string_view> fields,
                                                               std::span<const ReadingShape> shapes);

// How a model's readings name their axis: the axis count and the two Parse error texts of
// reading_axis.
struct ReadingAxisRule {
    std::size_t axis_count;
    std::string_view not_one_byte_text;
    std::string_view out_of_range_text;
};

// The reading the fields state: the axis first (reading_axis), then the value (parse_decimal_f64),
// in metres.
[[nodiscard]] std::expected<AxisReading, DeviceError> axis_reading(const ReadingFields& fields,
                                                                   const ReadingAxisRule& axes);

// The reading of a line split into `fields`, as the model's Message: nothing when no shape fits,
// else the message or the Parse error of axis_reading.
template <class Message>
[[nodiscard]] std::optional<std::expected<Message, DeviceError>> reading_by_shape(
    std::span<const std::string_view> fields, std::span<const ReadingShape> shapes, const ReadingAxisRule& axes) {
    const std::optional<ReadingFields> found = match_reading_shape(fields, shapes);
    if (!found) return std::nullopt;
    auto reading = axis_reading(*found, axes);
    if (!reading) return failure_of(std::move(reading));
    return Message{*reading};
}

}  // namespace qorv_hardware::devices::shared
