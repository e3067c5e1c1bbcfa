/*
 * Centres a window by its outer frame within the full area of a screen; without a widget or a
 * screen nothing moves.
 */
#include "qtui/widgets/QtWindowPlacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CenterOnCursorScreen(QWidget* widget)
{
    if (widget == nullptr)
        return;
    const QRect frame = widget->frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect area = screen->geometry();
    // On a screen starting at 1920 and 1920 wide, a frame of 800 goes to 1920 + 960 - 400 = 2480.
    widget->move(area.left() + area.width() / 2 - frame.width() / 2,
                 area.top() + area.height() / 2 - frame.height() / 2);
}
