/*
 * Cuts a sentence at its placeholders in one pass from left to right, with start marking the first
 * character not yet handed out.
 */
#include "qtui/widgets/QtTextRows.h"

#include <QLabel>

namespace
{
void AppendLabel(const QString& text, GTable<QWidget*>& output)
{
    if (!text.isEmpty())
        output.Append(new QLabel(text));
}
} // namespace

void SplitTextAroundWidgets(const QString& text, const GTable<QWidget*>& widgets, GTable<QWidget*>& output)
{
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
    {
        const QChar digit = text[i + 1];
        if (text[i] != u'%' || digit < u'1' || digit > u'9')
            continue;
        // One blank on each side of a placeholder belongs to it.
        qsizetype end = i;
        // The bound matters for "%1 %2": the blank already went with "%1", and taking it again
        // would make the length negative, which mid reads as "up to the end".
        if (end > start && text[end - 1] == u' ')
            --end;
        AppendLabel(text.mid(start, end - start), output);
        const int number = digit.unicode() - u'0';
        if (number <= widgets.GetCount())
            output.Append(widgets[number - 1]);
        start = i + 2;
        if (start < text.size() && text[start] == u' ')
            ++start;
        i = start - 1;
    }
    AppendLabel(text.mid(start), output);
}
