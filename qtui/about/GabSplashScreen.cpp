/*
 * Shows the branding's splash picture and watches the events of the whole application, so that it
 * can hide itself when another modal window appears. The tool and the branding are borrowed
 * pointers.
 */
#include "qtui/about/GabSplashScreen.h"

#include "qtui/about/GabBranding.h"

#include <QApplication>
#include <QEvent>
#include <QPixmap>

GabSplashScreen::GabSplashScreen(GabtAboutTool* tool, GabBranding* branding)
    : QSplashScreen(QPixmap()), mTool(tool), mBranding(branding)
{
    // Only the main window's close ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    PaintSplash();
    qApp->installEventFilter(this);
}

GabSplashScreen::~GabSplashScreen()
{
    qApp->removeEventFilter(this);
}

void GabSplashScreen::PaintSplash()
{
    QPixmap picture;
    // Without a branding, or when loading fails, an empty pixmap is set.
    if (mBranding != nullptr)
        picture.load(mBranding->ResolvePicturePath(mBranding->ResolveSplashPicturePath()));
    setPixmap(picture);
}

bool GabSplashScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees events of all kinds of objects, so the widget type is tested before the
    // cast.
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType())
    {
        const QWidget* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal() && isVisible())
            hide();
    }
    // The event is only observed and goes on to its receiver.
    return false;
}
