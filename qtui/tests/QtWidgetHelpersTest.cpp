/*
 * Exercises the small widget helpers: window placement, pictures, colours, item widths, tree
 * paths, texts with widgets in them, and message boxes. The fixture writes two pictures into an
 * artwork folder and registers it, so relative picture names resolve there. The message box calls
 * block until answered, so each of those tests first hands WhenModalAppears a function that
 * inspects the open box and clicks or presses a key. The answer is checked once the call returns.
 */
#include "qtui/core/GQUIFramework.h"
#include "qtui/messages/QtMessageBox.h"
#include "qtui/text/QtPathConversions.h"
#include "qtui/widgets/QtColors.h"
#include "qtui/widgets/QtItemWidths.h"
#include "qtui/widgets/QtPictures.h"
#include "qtui/widgets/QtTextRows.h"
#include "qtui/widgets/QtTreePaths.h"
#include "qtui/widgets/QtWindowPlacement.h"

#include "support/QtModalDriver.h"
#include "support/QtTestMain.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/files/GSpecialFolder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <vector>

namespace
{
// Global because the modal callbacks are plain function pointers. MessageBoxWithYesAlone expects
// exactly two entries, so the list must be empty when that test starts.
std::vector<WId> gModalCalls;

void RecordModal(WId window)
{
    gModalCalls.push_back(window);
}

class QtWidgetHelpersTest : public ::testing::Test
{
protected:
    QtWidgetHelpersTest()
    {
        mArtwork = QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/artwork");
        QDir().mkpath(mArtwork + QStringLiteral("/Icons"));
        // The sides differ, 24 by 16, so that swapped width and height would show. Red and green
        // tell the normal picture from the hover one.
        QImage image(24, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        image.save(mArtwork + QStringLiteral("/Icons/Add.png"));
        image.fill(Qt::green);
        image.save(mArtwork + QStringLiteral("/Icons/AddHover.png"));
        GFileSystem::SetSpecialFolder(GSpecialFolder::kArtwork, QStringToGPathName(mArtwork));
    }
    // Also runs after the test that has already removed the folder itself.
    ~QtWidgetHelpersTest() override { GFileSystem::RemoveSpecialFolder(GSpecialFolder::kArtwork); }

    GBasicFramework mFoundation;
    QString mArtwork;
};

QStringList Describe(const GTable<QWidget*>& widgets)
{
    QStringList names;
    for (int i = 0; i < widgets.GetCount(); ++i)
    {
        // Labels are told by their text, with a prefix so that they cannot be mistaken for the
        // object names of the other widgets.
        if (QLabel* label = qobject_cast<QLabel*>(widgets[i]))
            names.append(QStringLiteral("label:") + label->text());
        else
            names.append(widgets[i]->objectName());
    }
    return names;
}
} // namespace

TEST_F(QtWidgetHelpersTest, CentresOnTheCursorScreenOrThePrimary)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_NE(primary, nullptr);
    const QRect area = primary->geometry();
    // The second point is far outside the screens, where the primary screen has to serve instead.
    for (const QPoint& cursor : {area.center(), QPoint(-30000, -30000)})
    {
        QCursor::setPos(cursor);
        QWidget window;
        window.resize(301, 151);
        CenterOnCursorScreen(&window);
        const QRect frame = window.frameGeometry();
        // Both widths are halved before subtracting, as the helper must do: for an odd width such
        // as 301, halving the difference could end one pixel off.
        EXPECT_EQ(frame.left(), area.left() + area.width() / 2 - frame.width() / 2);
        EXPECT_EQ(frame.top(), area.top() + area.height() / 2 - frame.height() / 2);
    }
}

TEST_F(QtWidgetHelpersTest, PicturesAreFoundInTheArtworkFolder)
{
    EXPECT_EQ(ResolvePicturePath(QStringLiteral("Icons/Add.png")),
              mArtwork + QStringLiteral("/Icons/Add.png"));
    // An absolute path comes back unchanged, and this one need not exist.
    EXPECT_EQ(ResolvePicturePath(QStringLiteral("/opt/x/y.png")), QStringLiteral("/opt/x/y.png"));
    // Without the special folder the lookup falls back to "Artwork" inside the resources folder.
    GFileSystem::RemoveSpecialFolder(GSpecialFolder::kArtwork);
    const QString resources = GPathNameToQString(GFileSystem::GetResourcesFolder());
    EXPECT_EQ(ResolvePicturePath(QStringLiteral("Icons/Add.png")),
              resources + QStringLiteral("/Artwork/Icons/Add.png"));
}

TEST_F(QtWidgetHelpersTest, PixmapsScaleOnlyWithBothSizes)
{
    EXPECT_EQ(PixmapFromName(QStringLiteral("Icons/Add.png")).size(), QSize(24, 16));
    // A height of -1 means not given, so the width of 32 is ignored as well.
    EXPECT_EQ(PixmapFromName(QStringLiteral("Icons/Add.png"), 32, -1).size(), QSize(24, 16));
    // With both sizes the picture is stretched to exactly 32 by 8, without keeping its 3 to 2
    // proportions.
    EXPECT_EQ(PixmapFromName(QStringLiteral("Icons/Add.png"), 32, 8).size(), QSize(32, 8));
    // A missing picture stays null even when a size is asked for.
    EXPECT_TRUE(PixmapFromName(QStringLiteral("Icons/Missing.png"), 32, 8).isNull());
    QLabel label;
    SetLabelPicture(&label, QStringLiteral("Icons/Add.png"));
    EXPECT_EQ(label.pixmap().size(), QSize(24, 16));
}

TEST_F(QtWidgetHelpersTest, ButtonsTakeThePictureSize)
{
    QWidget parent;
    // The parent owns the button and deletes it at the end of the test.
    QToolButton* button = NewIconToolButton(QStringLiteral("Icons/Add.png"), &parent);
    EXPECT_EQ(button->parent(), &parent);
    EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(button->iconSize(), QSize(24, 16));

    QPushButton missing;
    // A picture that cannot be loaded must leave the icon size as it was.
    const QSize before = missing.iconSize();
    SetButtonIcon(&missing, QStringLiteral("Icons/Missing.png"));
    EXPECT_EQ(missing.iconSize(), before);

    QPushButton states;
    states.setCheckable(true);
    // On and off share the red picture and just the checked hover state has its own, so green can
    // come from nowhere else.
    SetButtonStateIcons(&states, QStringLiteral("Icons/Add.png"), QStringLiteral("Icons/Add.png"),
                        QStringLiteral("Icons/AddHover.png"), QString());
    // Equal minimum and maximum fix the button at the size of the picture.
    EXPECT_EQ(states.minimumSize(), QSize(24, 16));
    EXPECT_EQ(states.maximumSize(), QSize(24, 16));
    // Active with On is the icon for a checked button under the cursor.
    const QImage hover = states.icon().pixmap(QSize(24, 16), QIcon::Active, QIcon::On).toImage();
    EXPECT_EQ(hover.pixelColor(3, 3), QColor(Qt::green));
    // The empty last name adds no rule for the unchecked state.
    EXPECT_EQ(states.styleSheet(), QStringLiteral(":hover:checked { image: url(\"") + mArtwork +
                                       QStringLiteral("/Icons/AddHover.png\"); }"));
}

TEST_F(QtWidgetHelpersTest, ColoursRoundTrip)
{
    const RGBTriple rgb{1.0, 0.5, 0.0};
    const QColor color = RGBToQColor(rgb);
    EXPECT_EQ(color.red(), 255);
    // 0.5 times 255 is 127.5, which rounds up to 128. The way back gives 128 / 255, about 0.502,
    // hence the tolerance.
    EXPECT_EQ(color.green(), 128);
    EXPECT_EQ(color.alpha(), 255);
    const RGBTriple back = QColorToRGB(color);
    EXPECT_NEAR(back[1], 0.5, 0.01);
    QColor target(Qt::blue);
    // QColor's comparison includes alpha, so the check below passes only if the old alpha of 10 is
    // replaced by full opacity.
    target.setAlpha(10);
    SetQColorFromRGB({0.0, 0.0, 0.0}, target);
    EXPECT_EQ(target, QColor(Qt::black));
}

TEST_F(QtWidgetHelpersTest, WidestItems)
{
    QListWidget list;
    // An empty list gives the bare margin of 50, which is otherwise added to the widest text.
    EXPECT_EQ(WidestListItemWidth(&list), 50);
    list.addItems({QStringLiteral("a"), QStringLiteral("a much longer entry")});
    EXPECT_EQ(WidestListItemWidth(&list),
              QFontMetrics(list.font()).horizontalAdvance(QStringLiteral("a much longer entry")) + 50);

    QComboBox box;
    box.resize(20, 20);
    // An empty box gives its own width but at least 40: a width of 20 is raised to 40, while 300
    // below stays.
    EXPECT_EQ(WidestComboItemWidth(&box, 0), std::max(40, box.width()));
    box.resize(300, 20);
    EXPECT_EQ(WidestComboItemWidth(&box, 0), 300);
    box.addItem(QStringLiteral("entry"));
    const int entry = QFontMetrics(box.font()).horizontalAdvance(QStringLiteral("entry")) + 40;
    // Once there is an entry the box's own width no longer counts: it is still 300 wide, yet the
    // result is the text plus 40.
    EXPECT_EQ(WidestComboItemWidth(&box, 1), entry);
    // The second argument is a lower bound and wins when it exceeds the measured width.
    EXPECT_EQ(WidestComboItemWidth(&box, 1000), 1000);
}

TEST_F(QtWidgetHelpersTest, TreePaths)
{
    QTreeWidget tree;
    for (int top = 0; top < 3; ++top)
    {
        QTreeWidgetItem* item = new QTreeWidgetItem(&tree);
        for (int child = 0; child < 3; ++child)
            new QTreeWidgetItem(item);
    }
    QTreeWidgetItem* third = tree.topLevelItem(1)->child(2);
    GTable<int> path;
    // A leftover entry, to show that TreeItemPath empties the table before filling it.
    path.Append(9);
    TreeItemPath(&tree, third, path);
    ASSERT_EQ(path.GetCount(), 2);
    // The path lists row numbers from the top level down: the second top item, then its third
    // child, so 1 and 2.
    EXPECT_EQ(path[0], 1);
    EXPECT_EQ(path[1], 2);
    EXPECT_EQ(TreeItemFromPath(path, &tree), third);
    GTable<int> wrong;
    wrong.Append(1);
    // Each item has three children, so row 7 does not exist and the lookup must give null.
    wrong.Append(7);
    EXPECT_EQ(TreeItemFromPath(wrong, &tree), nullptr);
    // A null item gives an empty path, and an empty path leads back to null, not to the first
    // item.
    TreeItemPath(&tree, nullptr, path);
    EXPECT_EQ(path.GetCount(), 0);
    EXPECT_EQ(TreeItemFromPath(path, &tree), nullptr);
}

TEST_F(QtWidgetHelpersTest, SentencesAroundWidgets)
{
    QLineEdit first;
    first.setObjectName(QStringLiteral("first"));
    QLineEdit second;
    second.setObjectName(QStringLiteral("second"));
    GTable<QWidget*> widgets;
    widgets.Append(&first);
    widgets.Append(&second);
    struct Case
    {
        const char* text;
        QStringList expected;
    };
    // A number selects the widget by its place in the table, counted from 1, wherever it stands in
    // the text. "%7" has no widget and vanishes, while a percent sign without a digit is ordinary
    // text. Blanks next to a placeholder are trimmed from the labels, and empty pieces make no
    // label.
    const Case cases[] = {
        {"%2 of %1", {QStringLiteral("second"), QStringLiteral("label:of"), QStringLiteral("first")}},
        {"100%", {QStringLiteral("label:100%")}},
        {"%7 items", {QStringLiteral("label:items")}},
        {"Check every %1 minutes",
         {QStringLiteral("label:Check every"), QStringLiteral("first"), QStringLiteral("label:minutes")}},
        {"", {}},
        {"50%x %1", {QStringLiteral("label:50%x"), QStringLiteral("first")}},
    };
    for (const Case& test : cases)
    {
        GTable<QWidget*> output;
        SplitTextAroundWidgets(QString::fromUtf8(test.text), widgets, output);
        EXPECT_EQ(Describe(output), test.expected) << test.text;
        for (int i = 0; i < output.GetCount(); ++i)
        {
            // The labels were made by the call and are deleted here. The line edits live on the
            // stack and must not be.
            if (qobject_cast<QLabel*>(output[i]) != nullptr)
                delete output[i];
        }
    }
}

TEST_F(QtWidgetHelpersTest, CrossPixmap)
{
    QPixmap pixmap;
    MakeCrossPixmap(QSize(21, 21), pixmap);
    // Each side comes out one pixel shorter than asked: 21 gives 20, and 2 gives 1 below.
    ASSERT_EQ(pixmap.size(), QSize(20, 20));
    const QImage image = pixmap.toImage();
    const QColor midlight = QApplication::palette().color(QPalette::Midlight);
    // The corner shows the plain background colour, so the cross does not reach it.
    EXPECT_EQ(image.pixelColor(0, 0).rgb(), midlight.rgb());
    EXPECT_NE(image.pixelColor(10, 10).rgb(), midlight.rgb()); // the lines cross in the middle
    MakeCrossPixmap(QSize(2, 2), pixmap);
    EXPECT_EQ(pixmap.size(), QSize(1, 1));
}

TEST_F(QtWidgetHelpersTest, MessageBoxWithYesAlone)
{
    // One recorder serves both callbacks, so a single box must leave two entries, one for the
    // beginning and one for the end.
    GQUIFramework::SetModalBeginCallback(&RecordModal);
    GQUIFramework::SetModalEndCallback(&RecordModal);
    int buttons = 0;
    // Has to be set up before the box opens, because ShowMessageBox does not return until a button
    // is clicked.
    WhenModalAppears(
        [&buttons](QWidget* modal)
        {
            QMessageBox* box = qobject_cast<QMessageBox*>(modal);
            // A failed ASSERT inside the lambda leaves just the lambda, not the test around it.
            ASSERT_NE(box, nullptr);
            buttons = static_cast<int>(box->buttons().size());
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Title"));
            EXPECT_EQ(box->text(), QStringLiteral("line\nnext"));
            box->button(QMessageBox::Yes)->click();
        });
    // With four empty button texts the box still offers Yes, so it can always be answered.
    const int answer = ShowMessageBox(GString("Title"), GString("line\r\nnext"), QtMessageBox::kWarning,
                                      GString(), GString(), GString(), GString());
    EXPECT_EQ(answer, QtMessageBox::kYes);
    EXPECT_EQ(buttons, 1);
    ASSERT_EQ(gModalCalls.size(), 2u);
    // Beginning and end must report the same window.
    EXPECT_EQ(gModalCalls[0], gModalCalls[1]);
    // Takes the recorder out again so that boxes in later tests add nothing to the list.
    GQUIFramework::SetModalBeginCallback(nullptr);
    GQUIFramework::SetModalEndCallback(nullptr);
}

TEST_F(QtWidgetHelpersTest, EscapeAnswersNo)
{
    QString noText;
    WhenModalAppears(
        [&noText](QWidget* modal)
        {
            QMessageBox* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            noText = box->button(QMessageBox::No)->text();
            // Four texts give four buttons. Escape must still answer No, although a Cancel button
            // is present.
            EXPECT_EQ(box->buttons().size(), 4);
            QTest::keyClick(box, Qt::Key_Escape);
        });
    const int answer = ShowMessageBox(GString("Title"), GString("Text"), QtMessageBox::kCritical,
                                      GString("Go"), GString("Stop"), GString("All"), GString("Cancel"));
    EXPECT_EQ(answer, QtMessageBox::kNo);
    EXPECT_EQ(noText, QStringLiteral("Stop"));
}

TEST_F(QtWidgetHelpersTest, OtherButtonsAnswerTheirCodes)
{
    // The casts to int give both pairs the same type, which the braced list needs to be deduced.
    for (auto [button, expected] : {std::pair{QMessageBox::YesToAll, int(QtMessageBox::kYesToAll)},
                                    std::pair{QMessageBox::Cancel, int(QtMessageBox::kCancel)}})
    {
        // Copies the structured binding into a capture of its own, since before C++20 a binding
        // cannot be captured directly. The function is set anew for each box.
        WhenModalAppears([button = button](QWidget* modal)
                         { qobject_cast<QMessageBox*>(modal)->button(button)->click(); });
        EXPECT_EQ(ShowPictureMessageBox(GString("T"), GString("X"), GString("Icons/Add.png"), GString(),
                                        GString("No"), GString("All"), GString("Cancel")),
                  expected);
    }
}
