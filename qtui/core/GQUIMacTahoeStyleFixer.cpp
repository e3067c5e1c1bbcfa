/*
 * Adjusts widgets from an event filter while letting every event go on to its receiver. A Show
 * leads to the background checks for windows, item views in popups and scroll areas; a Polish or
 * StyleChange leads to the line edit rule. Each change is made only when a lightness limit is
 * exceeded or a rule is absent from the style sheet, so repeated events leave a widget that was
 * already adjusted alone.
 */
#include "qtui/core/GQUIMacTahoeStyleFixer.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLineEdit>
#include <QPalette>
#include <QScrollArea>
#include <QWidget>

namespace
{
// Each grey is both the limit and the replacement. White at 255 is above 236 and becomes 236,
// which is no longer above it, so the next Show changes nothing.
constexpr int kPopupGrey = 236;
constexpr int kWindowGrey = 247;

int Lightness(const QWidget* widget, QPalette::ColorRole role)
{
    return widget->palette().color(QPalette::Active, role).lightness();
}

QColor Grey(int level)
{
    return QColor(level, level, level);
}

// The rule is appended once: a second Show must not grow the sheet.
void AppendStyleRule(QWidget* widget, const QString& rule)
{
    // Appending keeps the rules the widget already has. The callers test for the rule first;
    // nothing here does.
    const QString sheet = widget->styleSheet();
    widget->setStyleSheet(sheet.isEmpty() ? rule : sheet + u' ' + rule);
}
} // namespace

GQUIMacTahoeStyleFixer::GQUIMacTahoeStyleFixer(QObject* parent) : QObject(parent) {}

bool GQUIMacTahoeStyleFixer::eventFilter(QObject* object, QEvent* event)
{
    const bool result = QObject::eventFilter(object, event);
    if (!object->isWidgetType())
        return result;
    QWidget* widget = static_cast<QWidget*>(object);
    switch (event->type())
    {
    case QEvent::Show:
        FixShownWidget(widget);
        break;
    case QEvent::Polish:
    case QEvent::StyleChange:
        // The test goes by class name through the meta-object, so subclasses of QLineEdit match as
        // well.
        if (widget->inherits("QLineEdit"))
            FixLineEdit(widget);
        break;
    default:
        break;
    }
    return result;
}

void GQUIMacTahoeStyleFixer::FixShownWidget(QWidget* widget)
{
    if (widget->isWindow())
    {
        // A background of lightness 240 is left alone in an ordinary window, being below 247, but
        // is lowered to 236 in a popup.
        const int threshold = widget->windowType() == Qt::Popup ? kPopupGrey : kWindowGrey;
        if (Lightness(widget, QPalette::Window) > threshold)
        {
            QPalette palette = widget->palette();
            palette.setBrush(QPalette::All, QPalette::Window, QBrush(Grey(threshold)));
            widget->setPalette(palette);
            widget->setAutoFillBackground(true);
        }
    }
    if (QAbstractItemView* view = qobject_cast<QAbstractItemView*>(widget))
    {
        // Only lists inside a popup window, such as the one a combo box opens, are toned down; a
        // view in an ordinary window keeps its base colour.
        if (view->window()->windowType() == Qt::Popup && Lightness(view, QPalette::Base) > kPopupGrey)
        {
            QPalette palette = view->palette();
            palette.setBrush(QPalette::All, QPalette::Base, QBrush(Grey(kPopupGrey)));
            palette.setBrush(QPalette::All, QPalette::Window, QBrush(Grey(kPopupGrey)));
            view->setPalette(palette);
            // Items are painted on the viewport, so it gets the same palette as the view around
            // it.
            if (QWidget* viewport = view->viewport())
                viewport->setPalette(palette);
        }
    }
    if (QScrollArea* area = qobject_cast<QScrollArea*>(widget))
    {
        QWidget* viewport = area->viewport();
        // The viewport decides for both: when either of its roles is lighter than 247, the content
        // widget gets the rule as well, without a test of its own.
        if (viewport != nullptr && (Lightness(viewport, QPalette::Base) > kWindowGrey ||
                                    Lightness(viewport, QPalette::Window) > kWindowGrey))
        {
            FixScrollAreaWidget(viewport, "GpvMacTahoeScrollAreaViewport");
            if (QWidget* content = area->widget())
                FixScrollAreaWidget(content, "GpvMacTahoeScrollAreaContent");
        }
    }
}

void GQUIMacTahoeStyleFixer::FixScrollAreaWidget(QWidget* widget, const char* defaultName)
{
    // The rule selects by object name so that child widgets don't take on the background. A name
    // already given is kept, since other code may look the widget up by it.
    if (widget->objectName().isEmpty())
        widget->setObjectName(QString::fromLatin1(defaultName));
    // For a widget named Panel this gives "QWidget#Panel { background-color: rgb(247, 247, 247);
    // }"; the second argument fills all three places.
    const QString rule = QStringLiteral("QWidget#%1 { background-color: rgb(%2, %2, %2); }")
                             .arg(widget->objectName(), QString::number(kWindowGrey));
    if (widget->styleSheet().contains(rule, Qt::CaseSensitive))
        return;
    // Without this attribute a plain QWidget subclass doesn't paint a background that comes from a
    // style sheet.
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setAutoFillBackground(true);
    AppendStyleRule(widget, rule);
}

void GQUIMacTahoeStyleFixer::FixLineEdit(QWidget* widget)
{
    // Setting a style sheet can itself raise StyleChange and so come back here; this test ends the
    // loop. A radius of another size in the widget's own sheet also counts and is kept.
    if (widget->styleSheet().contains(QLatin1String("border-radius"), Qt::CaseSensitive))
        return;
    AppendStyleRule(widget, QStringLiteral("QLineEdit { border-radius: 0px; }"));
}
