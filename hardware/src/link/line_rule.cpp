#include "link/line_rule.hpp"

namespace qorv_hardware::devices {

namespace {

bool is_letter(char byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

}  // namespace

std::size_t LineEndRule::find_end(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const char byte = bytes[at];
        if (line_ends_.find(byte) != std::string_view::npos) {
            restart();
            return at;
        }
        switch (kind_) {
            case Kind::Text: {
                // Only a line end ends it: one search for the rest.
                const std::size_t end = bytes.find_first_of(line_ends_, at);
                if (end == std::string_view::npos) return end;
                restart();
                return end;
            }
            case Kind::Open:
                if (is_blank(byte)) continue;
                if (end_.byte == '\0' || is_letter(byte)) {
                    kind_ = Kind::Text;
                    continue;
                }
                kind_ = Kind::Reading;
                if (byte == '*') continue;  // the record marker
                break;
            case Kind::Reading: break;
        }
        if (end_.byte != '\0' && byte == end_.byte && ++seen_ == end_.occurrence) {
            restart();
            return at;
        }
    }
    return std::string_view::npos;
}

}  // namespace qorv_hardware::devices
