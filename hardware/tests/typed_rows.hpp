#pragma once

// The name a typed suite gives each row: the row type's own name, without its namespaces, so a
// case reads Suite/KestoV4Rig.Name.

#include <gtest/gtest.h>

#include <string>

namespace qorv_hardware::testing {

struct RowName {
    template <class Row>
    static std::string GetName(int) {
        const std::string full = ::testing::internal::GetTypeName<Row>();
        const auto last = full.rfind("::");
        return last == std::string::npos ? full : full.substr(last + 2);
    }
};

}  // namespace qorv_hardware::testing
