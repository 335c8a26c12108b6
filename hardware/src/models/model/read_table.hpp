#pragma once

// Connect's reading of the settings of a model whose axes are all present (no empty slots).

#include <cstddef>
#include <expected>
#include <utility>

#include "link/errors.hpp"
#include "link/expected_chain.hpp"

namespace qorv_hardware::devices::model {

// Every axis's settings by `query_axis(axis)`, axis 0 first; the first failed axis ends the
// reading and is the answer.
template <class Axes, class QueryAxis>
[[nodiscard]] std::expected<Axes, DeviceError> read_each_axis(QueryAxis&& query_axis) {
    Axes axes{};
    for (std::size_t axis = 0; axis < axes.size(); ++axis) {
        auto read = query_axis(axis);
        if (!read) return failure_of(std::move(read));
        axes[axis] = std::move(*read);
    }
    return axes;
}

}  // namespace qorv_hardware::devices::model
