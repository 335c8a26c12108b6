#pragma once

#include <string>
#include <vector>

#include "bench_core.hpp"

namespace bench {

struct StreamOptions {
    double seconds = 5.0;
    std::vector<double> rates{10.0, 25.0, 50.0, 0.0};  // lines a second; 0: the line's full rate
    std::vector<std::string> models;                   // JSON tags; empty: all three
    std::vector<int> bauds{9600, 115200};
    std::vector<std::string> ends;  // reading terminator settings by JSON name; empty: all six
};

// A device streaming readings (its bytes paced as the line carries them) at each rate, baud and
// reading terminator of each model, with a settings call one second in; prints one row each.
void print_stream_table(const StreamOptions& options, const StdoutCapture& capture);

}  // namespace bench
