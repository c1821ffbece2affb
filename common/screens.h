// Screens by their index in QGuiApplication::screens(), the way the slideshow, the media
// player and the commands name the screen they work on.
#pragma once

#include <QRect>

class QScreen;
class QWidget;

// The screen at index, or the primary screen when the index names none; null only when
// there is no screen at all.
QScreen *screenByIndex(int index);

// That screen's geometry in desktop coordinates; empty when there is no screen.
QRect screenGeometryAt(int index);

// The index of the screen that holds the larger part of the widget's window; the primary
// screen's when it lies on none.
int screenIndexOf(const QWidget *widget);
