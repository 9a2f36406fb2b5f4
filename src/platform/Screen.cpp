#include "platform/Screen.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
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

namespace {

// The faces of a suite's name, the Windows face first, as a Windows
// workstation or a Debian one may hold them.
QStringList candidateFaces(const QString &name)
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

} // namespace

QStringList fontFamiliesFor(const QString &name)
{
    // Resolved once per name: a face the workstation lacks would make the
    // font matching ask fontconfig for its substitutes at every new font.
    static QHash<QString, QStringList> resolved;
    if (const auto found = resolved.constFind(name); found != resolved.constEnd())
        return *found;
    const QStringList faces = candidateFaces(name);
    if (!QGuiApplication::instance())
        return faces;
    const QStringList installed = QFontDatabase::families();
    QStringList present;
    for (const QString &face : faces)
        if (installed.contains(face, Qt::CaseInsensitive))
            present << face;
    // None of them installed: the font matching finds what it can.
    return *resolved.insert(name, present.isEmpty() ? faces : present);
}

QFont suiteFont(const QString &name, double points, bool bold)
{
    QFont font(name);
    font.setFamilies(fontFamiliesFor(name));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}
