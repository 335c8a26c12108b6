#pragma once

// JSON fixtures for the page's tests, written by the program's own JSON writers: one
// DeviceMessageReceived per message variant of each model (as the polling task emits it), and
// one DeviceSettings and one DevicePort per model (as the connection commands answer them).

#include <string>
#include <vector>

namespace gen_bindings {

struct FixtureFile {
    std::string name;     // e.g. "kestoV4.unitsReportedSet.json"
    std::string content;  // the JSON text, then a newline
};

// In a fixed order; names are unique.
std::vector<FixtureFile> fixture_files();

}  // namespace gen_bindings
