/*
 * Draws a made-up instrument display into an RGB565 pixel buffer and hands it out as encoded
 * screen pieces. The constructor draws the whole screen once from a seeded Prng and stores the
 * wave's parameters, arrivalX_ and runBits_. After that, only the oscillogram is redrawn, by
 * drawScope, using frame_ and those stored values. piece() moves to the next frame when a request
 * starts at pixel 0 after an earlier image, unless the screen is still, and encodes from the
 * requested start.
 */
#include "Screen.h"

#include "core/common/Format.h"

#include "Prng.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string_view>

namespace ultrik2::emulator {

namespace {

// Drops the low bits of each 8-bit channel: rgb(255, 224, 64) gives (31 << 11) | (56 << 5) | 8 =
// 0xFF08.
constexpr std::uint16_t rgb(int r, int g, int b)
{
    return std::uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

constexpr std::uint16_t kBackground = rgb(16, 24, 64);
constexpr std::uint16_t kBar = rgb(48, 64, 112);
constexpr std::uint16_t kText = rgb(255, 255, 255);
constexpr std::uint16_t kValue = rgb(255, 224, 64);
constexpr std::uint16_t kScope = rgb(0, 0, 0);
constexpr std::uint16_t kGrid = rgb(0, 96, 48);
constexpr std::uint16_t kTrace = rgb(64, 255, 64);
constexpr std::uint16_t kArrival = rgb(255, 48, 48);
constexpr std::uint16_t kStart = rgb(64, 200, 255);

struct Glyph {
    char c;
    std::uint8_t rows[7];
};

// 5 x 7 capitals, digits and the few signs the display uses; bit 4 is the leftmost column.
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
};

// All drawing goes through set, which skips pixels off the screen, so a shape that crosses the
// edge is cut off at the edge.
class Canvas {
public:
    explicit Canvas(ScreenPixels& p)
        : p_(p)
    {
    }

    void set(int x, int y, std::uint16_t c)
    {
        // Pixels are stored row by row from the top left, at index y * kScreenWidth + x.
        if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight)
            p_[std::size_t(y * kScreenWidth + x)] = c;
    }
    // A width or height of zero or less draws nothing.
    void fill(int x0, int y0, int w, int h, std::uint16_t c)
    {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                set(x, y, c);
    }
    // Both ends are drawn, in either order, so vline(x, 5, 5) sets a single pixel.
    void vline(int x, int y0, int y1, std::uint16_t c)
    {
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            set(x, y, c);
    }
    // Text at scale `s`; returns the x after the last character.
    int text(int x, int y, std::string_view s, std::uint16_t c, int scale = 1)
    {
        for (char ch : s) {
            // A character missing from kFont draws nothing but still takes its advance below,
            // which is how spaces come out.
            for (const Glyph& g : kFont) {
                if (g.c != ch)
                    continue;
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col)
                        if (g.rows[row] & (0x10 >> col))
                            fill(x + col * scale, y + row * scale, scale, scale, c);
            }
            // Five columns plus a one-column gap: at scale 2 each character takes 12 pixels.
            x += 6 * scale;
        }
        return x;
    }

private:
    ScreenPixels& p_;
};

} // namespace

namespace {
constexpr int kScopeX = 10, kScopeY = 38, kScopeW = 300, kScopeH = 130;
constexpr std::uint16_t kSweep = rgb(255, 160, 0);
} // namespace

// Each draw moves the generator on, so changing the order or the number of draws changes every
// later value for the same seed.
Screen::Screen(std::uint64_t seed, std::uint16_t serial, std::uint8_t model, bool still)
    : pixels_(std::make_unique<ScreenPixels>())
    , still_(still)
{
    Prng rng(seed * 0x9E3779B97F4A7C15ull + 0x5C4EE4);
    // A value from 5 to 7, kept for every piece the screen encodes.
    runBits_ = unsigned(rng.range(5, 7));
    Canvas c(*pixels_);
    c.fill(0, 0, kScreenWidth, kScreenHeight, kBackground);

    // Title bar: model, serial, date and time, battery.
    char line[64];
    c.fill(0, 0, kScreenWidth, 18, kBar);
    // Model 0 shows 2.1 and any other model shows 2.2, as the --model help says.
    std::snprintf(line, sizeof line, "ULTRIK-2.%d N %s", model == 0 ? 1 : 2,
                  formatDeviceNumber(serial).toLatin1().constData());
    c.text(6, 6, line, kText);
    std::snprintf(line, sizeof line, "%02d.%02d.%02d %02d:%02d", rng.range(1, 28), rng.range(1, 12), rng.range(22, 25),
                  rng.range(8, 17), rng.range(0, 59));
    c.text(176, 6, line, kText);
    c.fill(292, 5, 22, 9, kText);
    c.fill(314, 7, 2, 5, kText);
    // The filled width is 4 * k + 2 with k from 2 to 4, so 10, 14 or 18 pixels from x 294, inside
    // the 22-pixel outline.
    c.fill(294, 7, 4 * rng.range(2, 4) + 2, 5, kTrace);

    const double speed = rng.uniform(3900, 4700);
    const int base = rng.range(10, 15) * 10;
    // Base in millimetres over speed in metres per second, times 1000, gives microseconds: 120 /
    // 4000 * 1000 = 30, shown as "T=30.0 US".
    const double time = base / speed * 1000.0;
    c.text(6, 24, "SURFACE", kText);
    std::snprintf(line, sizeof line, "BASE %d MM", base);
    c.text(120, 24, line, kText);
    std::snprintf(line, sizeof line, "GAIN %d DB", 6 * rng.range(2, 8));
    c.text(236, 24, line, kText);

    const int startX = kScopeX + 12;
    // Three pixels per microsecond after the start marker at x 22: 30 us puts the arrival at x
    // 112. The largest time, 150 / 3900 * 1000, or about 38.5 us, gives x 137, inside the scope.
    arrivalX_ = startX + int(time * 3.0);
    frequency_ = rng.uniform(0.09, 0.16);
    decay_ = rng.uniform(0.012, 0.025);
    // At most 0.95 * 63, about 60 pixels, which stays inside the half-height of 65 pixels.
    amplitude_ = rng.uniform(0.6, 0.95) * (kScopeH / 2 - 2);
    drawScope();

    // Results in large figures.
    std::snprintf(line, sizeof line, "T=%.1f US", time);
    c.text(10, 176, line, kValue, 2);
    std::snprintf(line, sizeof line, "V=%.0f M/S", speed);
    c.text(170, 176, line, kValue, 2);
    // Linear in the speed: 4000 m/s gives -27.3 + 64 = 36.7.
    std::snprintf(line, sizeof line, "R=%.1f MPA", -27.3 + 0.016 * speed);
    c.text(10, 200, line, kValue, 2);

    c.fill(0, 224, kScreenWidth, 16, kBar);
    std::snprintf(line, sizeof line, "SERIES %02d  MEAS %d/%d  MAT 01", rng.range(1, 40), rng.range(1, 5), 5);
    c.text(6, 229, line, kText);
}

// Repaints only the scope rectangle, so the text drawn by the constructor stays untouched. Frame 0
// draws no sweep line.
void Screen::drawScope()
{
    Canvas c(*pixels_);
    const int sx = kScopeX, sy = kScopeY, sw = kScopeW, sh = kScopeH;
    // Oscillogram with its grid, the start and first-arrival markers and the trace.
    c.fill(sx, sy, sw, sh, kScope);
    // Dotted grid: vertical lines every 30 pixels and horizontal lines every 26, each drawn as
    // every third pixel.
    for (int x = sx; x < sx + sw; x += 30)
        for (int y = sy; y < sy + sh; y += 3)
            c.set(x, y, kGrid);
    for (int y = sy; y < sy + sh; y += 26)
        for (int x = sx; x < sx + sw; x += 3)
            c.set(x, y, kGrid);
    const int startX = sx + 12;
    c.vline(startX, sy, sy + sh - 1, kStart);
    c.vline(arrivalX_, sy, sy + sh - 1, kArrival);
    // The trace's height breathes with the frames (one cycle in 48 frames); frame 0 is the full height.
    const double breath = 0.75 + 0.25 * std::cos(2 * std::numbers::pi * double(frame_ % 48) / 48.0);
    int previous = sy + sh / 2;
    for (int x = sx; x < sx + sw; ++x) {
        double v = 0;
        // The trace is flat before the arrival. After it comes a decaying sine, with a factor of 1
        // - exp(-t / 3) that starts the wave at zero.
        if (x >= arrivalX_) {
            const double t = x - arrivalX_;
            v = breath * amplitude_ * std::exp(-decay_ * t) * std::sin(2 * std::numbers::pi * frequency_ * t)
                * (1 - std::exp(-t / 3.0));
        }
        // Screen y grows downward, so a positive value is drawn above the midline.
        const int y = sy + sh / 2 - int(std::lround(v));
        // Joining each column to the previous y keeps steep parts of the wave unbroken.
        c.vline(x, previous, y, kTrace);
        previous = y;
    }
    // The sweep line runs across the oscillogram, two pixels a frame.
    if (frame_ != 0)
        c.vline(sx + int((frame_ * 2) % std::uint32_t(sw)), sy, sy + sh - 1, kSweep);
    // The frame counter in the scope's top right corner.
    char counter[16];
    // The counter wraps at 100000, so it always fits in five digits, 30 pixels wide, placed 34
    // pixels in from the scope's right edge.
    std::snprintf(counter, sizeof counter, "%05u", unsigned(frame_ % 100000));
    c.text(sx + sw - 34, sy + 3, counter, kText);
}

// A start at or past the last pixel gives nullopt, and so does a failed encoding. Otherwise the
// payload holds the pieces from `start` on.
std::optional<std::vector<std::uint8_t>> Screen::piece(std::uint32_t start)
{
    if (start >= kScreenPixelCount)
        return std::nullopt;
    // A new image begins: the picture moves on (the very first image is frame 0).
    if (start == 0) {
        // served_ keeps the first image at frame 0. A still screen never moves on.
        if (served_ && !still_) {
            ++frame_;
            drawScope();
        }
        served_ = true;
    }
    auto encoded = encodeScreenPiece(*pixels_, start, 16, runBits_);
    if (!encoded)
        return std::nullopt;
    return std::move(encoded->payload);
}

} // namespace ultrik2::emulator
