#pragma once

// Window geometry is given in twips: 15 twips to the pixel at 96 dpi.
namespace platform {
constexpr int kTwipsPerPixel = 15;
constexpr int twips(int value) { return value / kTwipsPerPixel; }
} // namespace platform
