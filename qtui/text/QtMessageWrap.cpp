/*
 * Wraps in one pass over the trimmed text, counting the characters of the current line and looking
 * for a break once the count passes 80.
 */
#include "qtui/text/QtMessageWrap.h"

namespace
{
constexpr int kWrapColumn = 80;
}

QString WrapMessageText(const QString& text)
{
    QString result = text.trimmed();
    int column = 0;
    for (qsizetype i = 0; i < result.size(); ++i)
    {
        if (result[i] == u'\r')
        {
            // Removing the CR moves its LF to index i, where the column count below sees it.
            if (i + 1 < result.size() && result[i + 1] == u'\n')
                result.remove(i, 1);
            else
                result[i] = u'\n';
        }
        column = result[i] == u'\n' ? 0 : column + 1;
        if (column <= kWrapColumn)
            continue;
        if (result[i].isSpace())
        {
            result[i] = u'\n';
            column = 0;
        }
        else if (IsBreakCharacter(result[i]))
        {
            // The index steps onto the new line feed, so the scan resumes after it; a full stop in
            // column 81 stays on its line.
            result.insert(++i, u'\n');
            column = 0;
        }
    }
    return result;
}

bool IsBreakCharacter(QChar character)
{
    return character.isPunct() || character == u'/' || character == u'\\';
}
