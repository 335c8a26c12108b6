#pragma once

// A confirmation that no setting row makes (see setting_rows.hpp): the message the device's
// answer becomes and the settings member whose value it reports. Read by the tools that describe
// a model's messages to the page; the device code makes these messages on its own path.

namespace qorv_hardware::devices::model {

template <class Confirms, class Field>
struct Confirmation {
    using Message = Confirms;
    Field field;
};

template <class Confirms, class Field>
constexpr Confirmation<Confirms, Field> confirmation(Field field) {
    return {field};
}

}  // namespace qorv_hardware::devices::model
