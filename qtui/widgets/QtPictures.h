#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QLabel;
class QToolButton;
class QWidget;

// Pictures named by an absolute path or by a path relative to the artwork
// folder (special folder 54). A missing file gives a null picture.

// The absolute path of the picture; the file need not exist.
QString ResolvePicturePath(const QString& name);
// Scaled to exactly width x height when both are greater than 0.
QPixmap PixmapFromName(const QString& name, int width = -1, int height = -1);
QIcon IconFromName(const QString& name);
void SetLabelPicture(QLabel* label, const QString& name);
// The icon size becomes the picture's own size.
void SetButtonIcon(QAbstractButton* button, const QString& name);
QToolButton* NewIconToolButton(const QString& name, QWidget* parent);
// A button exactly as large as its pictures, with pictures for checked,
// unchecked and the hovered states (empty names are left out).
void SetButtonStateIcons(QAbstractButton* button, const QString& checked, const QString& unchecked,
                         const QString& hoverChecked, const QString& hoverUnchecked);
// A grey cross on the Midlight colour, one pixel smaller than the size.
void MakeCrossPixmap(const QSize& size, QPixmap& pixmap);
