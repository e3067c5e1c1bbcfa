/*
 * Turns picture names into pixmaps and icons and puts them on labels and buttons. Names pass
 * through ResolvePicturePath before a file is loaded, so the functions agree on where a relative
 * name points. SetButtonStateIcons gives the pictures both to the icon and, for the hovered
 * states, to a style sheet. MakeCrossPixmap stands apart and paints its picture without a file.
 */
#include "qtui/widgets/QtPictures.h"

#include "qtui/text/QtPathConversions.h"

#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace
{
constexpr int kCrossInset = 5;

// The first size the icon offers for the normal, unchecked state.
bool FirstIconSize(const QIcon& icon, QSize& size)
{
    const QList<QSize> sizes = icon.availableSizes(QIcon::Normal, QIcon::Off);
    if (sizes.isEmpty())
        return false;
    size = sizes.first();
    return true;
}

// A rule that shows the picture in the given states; the path is quoted, as
// it may hold blanks, parentheses or quotes.
QString HoverRule(const QString& states, const QString& picture)
{
    QString path = ResolvePicturePath(picture);
    // Backslashes must be doubled first. In the other order the backslash put before a quote would
    // be doubled as well, and the quote would end the string.
    path.replace(u'\\', QStringLiteral("\\\\"));
    path.replace(u'"', QStringLiteral("\\\""));
    return states + QStringLiteral(" { image: url(\"") + path + QStringLiteral("\"); }");
}

int CrossInset(int extent)
{
    // Extents from 11 up get 5, 10 gets 4 and 2 gets 0. An extent of 1 would give -1, so
    // MakeCrossPixmap returns before asking for it.
    return extent > 2 * kCrossInset ? kCrossInset : extent / 2 - 1;
}
} // namespace

QString ResolvePicturePath(const QString& name)
{
    QFileInfo info(name);
    if (info.isRelative())
    {
        const QString artwork = GPathNameToQString(GFileSystem::GetSpecialFolder(GSpecialFolder::kArtwork));
        info = QFileInfo(QDir(artwork), name);
    }
    return info.absoluteFilePath();
}

QPixmap PixmapFromName(const QString& name, int width, int height)
{
    QPixmap pixmap(ResolvePicturePath(name));
    // A width of 32 with the default height of -1 leaves the picture at its own size. A null
    // pixmap is passed through unscaled.
    if (width > 0 && height > 0 && !pixmap.isNull())
        pixmap = pixmap.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return pixmap;
}

QIcon IconFromName(const QString& name)
{
    return QIcon(ResolvePicturePath(name));
}

void SetLabelPicture(QLabel* label, const QString& name)
{
    label->setPixmap(PixmapFromName(name));
}

void SetButtonIcon(QAbstractButton* button, const QString& name)
{
    const QIcon icon = IconFromName(name);
    button->setIcon(icon);
    QSize size;
    // An icon that offers no size leaves the button's earlier icon size in place.
    if (FirstIconSize(icon, size))
        button->setIconSize(size);
}

QToolButton* NewIconToolButton(const QString& name, QWidget* parent)
{
    // The parent deletes the button; with a null parent the caller owns it.
    QToolButton* button = new QToolButton(parent);
    SetButtonIcon(button, name);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

void SetButtonStateIcons(QAbstractButton* button, const QString& checked, const QString& unchecked,
                         const QString& hoverChecked, const QString& hoverUnchecked)
{
    // This constructor registers the checked picture for the normal, unchecked state too, so a
    // button without an unchecked picture still has an icon there and a size for FirstIconSize to
    // find.
    QIcon icon(ResolvePicturePath(checked));
    icon.addPixmap(PixmapFromName(checked), QIcon::Normal, QIcon::On);
    if (!unchecked.isEmpty())
        icon.addPixmap(PixmapFromName(unchecked), QIcon::Normal, QIcon::Off);
    if (!hoverChecked.isEmpty())
        icon.addPixmap(PixmapFromName(hoverChecked), QIcon::Active, QIcon::On);
    if (!hoverUnchecked.isEmpty())
        icon.addPixmap(PixmapFromName(hoverUnchecked), QIcon::Active, QIcon::Off);
    button->setIcon(icon);
    QSize size;
    if (FirstIconSize(icon, size))
    {
        // Equal minimum and maximum sizes keep a layout from stretching or shrinking the button.
        button->setIconSize(size);
        button->setMinimumSize(size);
        button->setMaximumSize(size);
    }
    // The hovered pictures as style-sheet rules on the button's own states.
    QStringList rules;
    if (!hoverChecked.isEmpty())
        rules.append(HoverRule(QStringLiteral(":hover:checked"), hoverChecked));
    if (!hoverUnchecked.isEmpty())
        rules.append(HoverRule(QStringLiteral(":hover:!checked"), hoverUnchecked));
    const QString sheet = rules.join(u' ');
    // Set even when there are no rules, which clears a sheet left by an earlier call.
    button->setStyleSheet(sheet);
}

void MakeCrossPixmap(const QSize& size, QPixmap& pixmap)
{
    // A side of 1 or less gives a null pixmap, on which no painter may be opened.
    pixmap = QPixmap(size.width() - 1, size.height() - 1);
    const int width = pixmap.width();
    const int height = pixmap.height();
    if (pixmap.isNull())
        return;
    QPainter painter(&pixmap);
    painter.fillRect(QRect(0, 0, width, height), QApplication::palette().color(QPalette::Midlight));
    if (size.width() < 3 || size.height() < 3)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(128, 128, 128)));
    const int x = CrossInset(width);
    const int y = CrossInset(height);
    QPainterPath path;
    path.moveTo(x, y);
    // A size of 20 x 20 gives 19 x 19 pixels and an inset of 5, so the strokes run from (5, 5) to
    // (14, 14) and from (14, 5) to (5, 14).
    path.lineTo(width - x, height - y);
    path.moveTo(width - x, y);
    path.lineTo(x, height - y);
    painter.drawPath(path);
}
