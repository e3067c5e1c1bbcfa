/*
 * Pins how WrapMessageText prepares a message: it unifies line ends, trims both ends and breaks
 * lines longer than 80 characters. A break at a blank replaces the blank, while a break at a
 * character accepted by IsBreakCharacter comes after it and keeps it. A line offering neither
 * stays whole.
 */
#include "qtui/text/QtMessageWrap.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace
{
QString Repeat(const QString& piece, int count)
{
    QString result;
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}
} // namespace

TEST(QtMessageWrap, BreakCharacters)
{
    EXPECT_TRUE(IsBreakCharacter(u'/'));
    EXPECT_TRUE(IsBreakCharacter(u'\\'));
    EXPECT_TRUE(IsBreakCharacter(u','));
    EXPECT_TRUE(IsBreakCharacter(u'.'));
    EXPECT_FALSE(IsBreakCharacter(u'a'));
    // A blank is not a break character because it is handled differently: it turns into the line
    // feed instead of staying at the end of the line.
    EXPECT_FALSE(IsBreakCharacter(u' '));
}

TEST(QtMessageWrap, WindowsLineEndsBecomeLineFeeds)
{
    EXPECT_EQ(WrapMessageText(QStringLiteral("one\r\ntwo\rthree\nfour")),
              QStringLiteral("one\ntwo\nthree\nfour"));
    // Two CR LF pairs give two line feeds, so an empty line between paragraphs survives.
    EXPECT_EQ(WrapMessageText(QStringLiteral("a\r\n\r\nb")), QStringLiteral("a\n\nb"));
}

TEST(QtMessageWrap, BlanksAtBothEndsGo)
{
    EXPECT_EQ(WrapMessageText(QStringLiteral("  \r\n text \t\n ")), QStringLiteral("text"));
    EXPECT_EQ(WrapMessageText(QString()), QString());
}

TEST(QtMessageWrap, LinesUpToEightyCharactersStayWhole)
{
    // Fifteen times five characters plus four make 79; the full stop below brings the line to the
    // limit of 80.
    const QString line = Repeat(QStringLiteral("word "), 15) + QStringLiteral("abcd"); // 79
    const QString eighty = line + QStringLiteral(".");
    ASSERT_EQ(eighty.size(), 80);
    EXPECT_EQ(WrapMessageText(eighty), eighty);
    // The column count restarts after a line feed, so 161 characters in two lines need no break.
    EXPECT_EQ(WrapMessageText(eighty + QStringLiteral("\n") + eighty),
              eighty + QStringLiteral("\n") + eighty);
}

TEST(QtMessageWrap, LongLineOfWordsBreaksAtTheFirstBlankAfterColumnEighty)
{
    // Words of nine letters and a blank: blanks stand at columns 10, 20, ...
    const QString text = Repeat(QStringLiteral("abcdefghi "), 10).trimmed(); // 99 characters
    // The blank at column 80 is passed over, because the search starts behind it.
    const QString wrapped = WrapMessageText(text);
    const QStringList lines = wrapped.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 89); // the blank at column 90 became the line feed
    EXPECT_EQ(lines[0], text.left(89));
    // Index 89 held the blank, so the second line starts at index 90.
    EXPECT_EQ(lines[1], text.mid(90));
    EXPECT_EQ(wrapped.size(), text.size());
}

TEST(QtMessageWrap, LongPathBreaksAfterTheFirstSlashFromColumnEightyOne)
{
    // 120 characters of letters and "/", slashes at columns 7, 14, ...
    QString path;
    // The size before appending is the index of the new character, so indexes 6, 13 and so on,
    // columns 7, 14 and so on, get the slash.
    while (path.size() < 120)
        path += path.size() % 7 == 6 ? u'/' : QChar(static_cast<char16_t>(u'a' + path.size() % 26));
    const QString wrapped = WrapMessageText(path);
    const QStringList lines = wrapped.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 84); // the first "/" at or after column 81 is at column 84
    EXPECT_TRUE(lines[0].endsWith(u'/'));
    // The line feed is inserted here and replaces nothing, so the two lines joined give the whole
    // path.
    EXPECT_EQ(lines[0] + lines[1], path);
}

TEST(QtMessageWrap, LongWordWithoutBreakStaysWhole)
{
    const QString word = Repeat(QStringLiteral("x"), 150);
    EXPECT_EQ(WrapMessageText(word), word);
}
