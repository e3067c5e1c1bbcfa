#include "qtui/messages/GQUICenteredMessageBox.h"

#include "qtui/widgets/QtWindowPlacement.h"

GQUICenteredMessageBox::GQUICenteredMessageBox(QWidget* parent) : QMessageBox(parent) {}

void GQUICenteredMessageBox::showEvent(QShowEvent* event)
{
    QMessageBox::showEvent(event);
    // The show event comes before the window is mapped, so the box appears
    // in its place at once.
    CenterOnCursorScreen(this);
}
