// The default window icon: a form with a list of entries and a gear beside it, 32 x 32 RGBA.
// Drawn at compile time so the program carries the finished pixels; the icon theme's larger
// sizes are drawn from the same shapes.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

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

// The pixel at (x, y) of the icon drawn `scale` times as large. The form's cells are scaled up
// whole; the gear is computed at the finer pixels' centres, so larger sizes get a rounder gear.
// Coordinates are doubled so the gear can sit between pixel centres.
constexpr Rgba pixel(int x, int y, int scale) {
    const int gx = 2 * x + 1 - 2 * 23 * scale;
    const int gy = 2 * y + 1 - 2 * 23 * scale;
    const int r2 = gx * gx + gy * gy;
    const bool on_axis = abs_of(gx) <= 3 * scale || abs_of(gy) <= 3 * scale;
    const bool on_diagonal = abs_of(abs_of(gx) - abs_of(gy)) <= 4 * scale;
    const auto within = [scale, r2](int radius) { return r2 <= radius * radius * scale * scale; };
    if (within(6)) {
        return kClear;  // the gear's hole
    }
    if (within(13)) {
        return kGear;
    }
    if (within(17) && (on_axis || on_diagonal)) {
        return kGear;  // teeth
    }

    // The form: a sheet with a border and four entries, each a bullet and a line.
    const int cx = x / scale;
    const int cy = y / scale;
    if (cx >= 3 && cx <= 20 && cy >= 2 && cy <= 29) {
        if (cx == 3 || cx == 20 || cy == 2 || cy == 29) {
            return kOutline;
        }
        for (int entry = 0; entry < 4; ++entry) {
            const int row = 7 + entry * 5;
            if (cy == row || cy == row + 1) {
                if (cx >= 6 && cx <= 7) {
                    return kBullet;
                }
                if (cx >= 9 && cx <= 17) {
                    return kEntry;
                }
            }
        }
        return kPaper;
    }
    return kClear;
}

constexpr void put(std::uint8_t* at, Rgba p) {
    at[0] = p.r;
    at[1] = p.g;
    at[2] = p.b;
    at[3] = p.a;
}

constexpr std::array<std::uint8_t, kSize * kSize * 4> draw() {
    std::array<std::uint8_t, kSize * kSize * 4> out{};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            put(&out[static_cast<std::size_t>((y * kSize + x) * 4)], pixel(x, y, 1));
        }
    }
    return out;
}

constexpr auto kIcon = draw();
static_assert(kIcon.size() == 4096);

}  // namespace

std::span<const std::uint8_t> default_window_icon_rgba() { return kIcon; }

std::vector<std::uint8_t> window_icon_rgba(int scale) {
    const int size = kSize * scale;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            put(&out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4],
                pixel(x, y, scale));
        }
    }
    return out;
}

}  // namespace app_config
