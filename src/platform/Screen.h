#pragma once

#include <QFont>
#include <QStringList>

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

// The families that stand for one of the suite's font names: the Windows
// faces fall back to faces of a Debian workstation.
QStringList fontFamiliesFor(const QString &name);
// A font of the suite's name, size in points and weight.
QFont suiteFont(const QString &name, double points, bool bold = false);
