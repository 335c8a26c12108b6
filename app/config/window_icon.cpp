// The default window icon: a form with a list of entries and a gear beside it, 32 x 32 RGBA.
// Drawn at compile time so the program carries the finished pixels.

#include <array>
#include <cstdint>
#include <span>

#include "config/app_config.hpp"

namespace app_config {

namespace {

constexpr int kSize = 32;

struct Rgba {
    std::uint8_t r, g, b, a;
};

constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kOutline{0x37, 0x41, 0x51, 0xff};
constexpr Rgba kPaper{0xff, 0xff, 0xff, 0xff};
constexpr Rgba kEntry{0x25, 0x63, 0xeb, 0xff};
constexpr Rgba kBullet{0x93, 0xc5, 0xfd, 0xff};
constexpr Rgba kGear{0x4b, 0x55, 0x63, 0xff};

constexpr int abs_of(int v) { return v < 0 ? -v : v; }

// Coordinates are doubled so the gear can sit between pixel centres.
constexpr Rgba pixel(int x, int y) {
    const int gx = 2 * x + 1 - 2 * 23;
    const int gy = 2 * y + 1 - 2 * 23;
    const int r2 = gx * gx + gy * gy;
    const bool on_axis = abs_of(gx) <= 3 || abs_of(gy) <= 3;
    const bool on_diagonal = abs_of(abs_of(gx) - abs_of(gy)) <= 4;
    if (r2 <= 6 * 6) {
        return kClear;  // the gear's hole
    }
    if (r2 <= 13 * 13) {
        return kGear;
    }
    if (r2 <= 17 * 17 && (on_axis || on_diagonal)) {
        return kGear;  // teeth
    }

    // The form: a sheet with a border and four entries, each a bullet and a line.
    if (x >= 3 && x <= 20 && y >= 2 && y <= 29) {
        if (x == 3 || x == 20 || y == 2 || y == 29) {
            return kOutline;
        }
        for (int entry = 0; entry < 4; ++entry) {
            const int row = 7 + entry * 5;
            if (y == row || y == row + 1) {
                if (x >= 6 && x <= 7) {
                    return kBullet;
                }
                if (x >= 9 && x <= 17) {
                    return kEntry;
                }
            }
        }
        return kPaper;
    }
    return kClear;
}

constexpr std::array<std::uint8_t, kSize * kSize * 4> draw() {
    std::array<std::uint8_t, kSize * kSize * 4> out{};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const Rgba p = pixel(x, y);
            const auto at = static_cast<std::size_t>((y * kSize + x) * 4);
            out[at] = p.r;
            out[at + 1] = p.g;
            out[at + 2] = p.b;
            out[at + 3] = p.a;
        }
    }
    return out;
}

constexpr auto kIcon = draw();
static_assert(kIcon.size() == 4096);

}  // namespace

std::span<const std::uint8_t> default_window_icon_rgba() { return kIcon; }

}  // namespace app_config
