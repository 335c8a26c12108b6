#pragma once

// The messages the page exchanges about devices (DeviceModel, DevicePort). They live in model/,
// below the model folders that name them, so that this folder can hold the model list over those
// folders without an include cycle.

#include "models/model/messages.hpp"
