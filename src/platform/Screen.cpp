#include "platform/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void PlaceFormBottomRight(QWidget &window)
{
    if (window.isMinimized() || window.isMaximized())
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Left edge first, then the top edge, each on its own.
    window.move(area.x() + area.width() - window.frameGeometry().width(), window.y());
    window.move(window.x(), area.y() + area.height() - window.frameGeometry().height() - platform::twips(375));
}
