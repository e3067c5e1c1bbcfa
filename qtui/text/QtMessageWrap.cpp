#include "qtui/text/QtMessageWrap.h"

bool IsBreakCharacter(QChar character)
{
    return character.isPunct() || character == u'/' || character == u'\\';
}
