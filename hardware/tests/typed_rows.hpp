#pragma once

// The rows of a typed suite and the name it gives each row.

#include <gtest/gtest.h>

#include <string>

#include "models/model_list.hpp"

namespace qorv_hardware::testing {

// The rows of a suite that every model takes, in the model list's order: `RowOf<Device>::type` is
// the row of each model of List (each row states it beside itself, so a model of the list without
// its row does not build), then the rows of the models only the tests know.
template <class List, template <class> class RowOf, class... TestOnly>
struct ListRows;

template <class... Devices, template <class> class RowOf, class... TestOnly>
struct ListRows<devices::ModelList<Devices...>, RowOf, TestOnly...> {
    using type = ::testing::Types<typename RowOf<Devices>::type..., TestOnly...>;
};

// The name a typed suite gives each row: the row type's own name, without its namespaces, so a
// case reads Suite/KestoV4Rig.Name.
struct RowName {
    template <class Row>
    static std::string GetName(int) {
        const std::string full = ::testing::internal::GetTypeName<Row>();
        const auto last = full.rfind("::");
        return last == std::string::npos ? full : full.substr(last + 2);
    }
};

}  // namespace qorv_hardware::testing
