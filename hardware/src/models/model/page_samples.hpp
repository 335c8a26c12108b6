#pragma once

// Sample values of a model's types for the page's tests: the generator (tools/gen_bindings) writes
// each as a fixture in the exact JSON the program sends. Each model states its samples once, in
// its own page_samples.hpp, as what `page_samples(std::type_identity<Device>)` returns (found
// beside the device class); the messages cover every alternative the page reads.

#include <vector>

#include "models/model/messages.hpp"

namespace qorv_hardware::devices::model {

template <class Device>
struct PageSamples {
    std::vector<typename Device::Message> messages;
    typename Device::Settings settings;
    messages::DevicePort port;
};

}  // namespace qorv_hardware::devices::model
