/*
 * Gives a checkable button pictures from a folder with blanks, brackets, quotes and a backslash in
 * its name, then checks the style sheet that SetButtonStateIcons writes. The fixture makes the
 * folder and diverts Qt's messages into gMessages. The test compares the sheet with rules it
 * builds itself, then shows the button so that Qt parses the sheet and any complaint lands in the
 * list.
 */
#include "qtui/widgets/QtPictures.h"

#include "support/QtTestMain.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTest>

namespace
{
// Has to be global because Qt takes the message handler as a plain function pointer, which cannot
// carry a fixture.
QStringList gMessages;

void Collect(QtMsgType, const QMessageLogContext&, const QString& message)
{
    gMessages.append(message);
}

// Pictures in a folder whose name needs quoting in a style sheet.
class QtButtonStateSheetTest : public ::testing::Test
{
protected:
    QtButtonStateSheetTest()
    {
        mFolder = QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/art (1) \"x\\y\"");
        QDir().mkpath(mFolder);
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        for (const char* name : {"on.png", "off.png", "hover-on.png", "hover-off.png"})
            image.save(mFolder + u'/' + QString::fromLatin1(name));
        // Clearing the list and installing the handler come last, so messages from making the
        // pictures are not collected.
        gMessages.clear();
        mPrevious = qInstallMessageHandler(&Collect);
    }
    ~QtButtonStateSheetTest() override { qInstallMessageHandler(mPrevious); }

    QString Picture(const char* name) const { return mFolder + u'/' + QString::fromLatin1(name); }
    static QString Quoted(QString path)
    {
        // Backslashes go first; otherwise those added before the quotes would be doubled too. The
        // folder end "x\y" with its quotes becomes \"x\\y\".
        path.replace(u'\\', QStringLiteral("\\\\"));
        path.replace(u'"', QStringLiteral("\\\""));
        return u'"' + path + u'"';
    }

    QString mFolder;
    QtMessageHandler mPrevious = nullptr;
};
} // namespace

TEST_F(QtButtonStateSheetTest, HoverSheetParsesWithoutWarnings)
{
    const struct
    {
        const char* hoverChecked;
        const char* hoverUnchecked;
    } cases[] = {{"hover-on.png", "hover-off.png"}, {"hover-on.png", ""}, {"", "hover-off.png"}, {"", ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.hoverChecked) + "|" + c.hoverUnchecked);
        gMessages.clear();
        QPushButton button;
        button.setCheckable(true);
        // An empty name stands for no hover picture and is passed as a null string, not as the
        // path of the bare folder.
        const QString hoverChecked = *c.hoverChecked ? Picture(c.hoverChecked) : QString();
        const QString hoverUnchecked = *c.hoverUnchecked ? Picture(c.hoverUnchecked) : QString();
        SetButtonStateIcons(&button, Picture("on.png"), Picture("off.png"), hoverChecked, hoverUnchecked);
        QStringList rules;
        if (!hoverChecked.isEmpty())
            rules.append(QStringLiteral(":hover:checked { image: url(") + Quoted(hoverChecked) +
                         QStringLiteral("); }"));
        if (!hoverUnchecked.isEmpty())
            rules.append(QStringLiteral(":hover:!checked { image: url(") + Quoted(hoverUnchecked) +
                         QStringLiteral("); }"));
        // With neither hover picture the joined rules are empty, so the button must have no sheet.
        EXPECT_EQ(button.styleSheet(), rules.join(u' '));
        button.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
        // Checking and repainting the exposed button also draws the checked state before the
        // messages are examined.
        button.setChecked(true);
        button.repaint();
        EXPECT_TRUE(gMessages.filter(QStringLiteral("stylesheet")).isEmpty())
            << gMessages.join(u'\n').toStdString();
    }
}
