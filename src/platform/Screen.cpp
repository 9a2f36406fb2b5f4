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

QStringList fontFamiliesFor(const QString &name)
{
    if (name == QStringLiteral("標楷體"))
        return {name, QStringLiteral("AR PL UKai TW"), QStringLiteral("AR PL UKai")};
    if (name == QStringLiteral("新細明體"))
        return {name, QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL UMing")};
    if (name == QStringLiteral("Times New Roman"))
        return {name, QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")};
    if (name == QStringLiteral("Tahoma") || name == QStringLiteral("MS Sans Serif"))
        return {name, QStringLiteral("DejaVu Sans"), QStringLiteral("AR PL UMing TW"), QStringLiteral("AR PL UMing")};
    return {name};
}

QFont suiteFont(const QString &name, double points, bool bold)
{
    QFont font(name);
    font.setFamilies(fontFamiliesFor(name));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
