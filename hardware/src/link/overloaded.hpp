#pragma once

// Visitor made of lambdas, one per alternative, for std::visit.

namespace qorv_hardware::devices::shared {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace qorv_hardware::devices::shared
