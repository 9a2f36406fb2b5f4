#pragma once

class QWidget;

// Window geometry is given in twips: 15 twips to the pixel at 96 dpi; the
// screen is the whole primary display.
namespace platform {
constexpr int kTwipsPerPixel = 15;
constexpr int twips(int value) { return value / kTwipsPerPixel; }
} // namespace platform

// Moves a window so that it touches the right edge of the screen and its
// bottom lies 375 twips above the bottom of the screen. A minimized or
// maximized window stays where it is; nothing is reported.
void PlaceFormBottomRight(QWidget &window);
