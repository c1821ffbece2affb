#include "common/screens.h"

#include "core/placeholders.h"

#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QWidget>

QScreen *screenByIndex(int index)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    return index >= 0 && index < screens.size() ? screens.at(index) : QGuiApplication::primaryScreen();
}

QRect screenGeometryAt(int index)
{
    const QScreen *screen = screenByIndex(index);
    return screen ? screen->geometry() : QRect();
}

int screenIndexOf(const QWidget *widget)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> areas;
    for (const QScreen *screen : screens)
        areas << screen->geometry();
    const int primary = int(screens.indexOf(QGuiApplication::primaryScreen()));
    return mostCoveringArea(widget->window()->frameGeometry(), areas, primary);
}
