/*
 * Tests the alert with a remembered answer and the two password dialogs by running them modally.
 * Since such a call returns only when the dialog closes, a test first hands WhenModalAppears a
 * function that inspects the open dialog and presses a button or closes it. What that function
 * sees is stored in local variables and checked after the dialog has returned. The fixture starts
 * the foundation and registers the built-in strings itself, without starting GQUIFramework.
 */
#include "qtui/core/GQUIBuiltInStrings.h"
#include "qtui/core/GQUIFramework.h"
#include "qtui/dialogs/GQUICreatePasswordDialog.h"
#include "qtui/dialogs/GQUIPasswordWindow.h"
#include "qtui/dialogs/GQUIPrefAlertDialog.h"
#include "qtui/text/QtPathConversions.h"
#include "qtui/text/QtTextConversions.h"

#include "support/QtModalDriver.h"
#include "support/QtTestMain.h"

#include "foundation/core/GBasicFramework.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace
{
class GQUIPasswordDialogsTest : public ::testing::Test
{
protected:
    GQUIPasswordDialogsTest()
    {
        GQUIBuiltInStrings::Register();
        // Points the geometry file into the test's home folder, so window positions are not taken
        // from or left in the user's settings. The path has to be absolute, as a relative one
        // counts as no file.
        GQUIFramework::SetGeometrySettingsPath(
            QStringToGPathName(QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/geometry.ini")));
    }

    GBasicFramework mFoundation;
};

// Returns null when the dialog has no button box or the box lacks this button.
QPushButton* Button(QWidget* dialog, QDialogButtonBox::StandardButton which)
{
    QDialogButtonBox* buttons = dialog->findChild<QDialogButtonBox*>();
    return buttons != nullptr ? buttons->button(which) : nullptr;
}
} // namespace

TEST_F(GQUIPasswordDialogsTest, RememberedAnswersShowNothing)
{
    // No function waits for a modal window here: a dialog that opened by mistake would have nobody
    // to close it.
    for (GTriState remembered : {GTriStateValue::kRememberedOK, GTriStateValue::kRememberedCancel})
    {
        // The answer is passed in and out, so a copy is handed over and the original stays for
        // comparison.
        GTriState answer = remembered;
        const int result = RunPrefAlert(GString("T"), GString("X"), GString(), GString(), GString("Check"),
                                        true, true, true, answer);
        EXPECT_EQ(result, remembered == GTriStateValue::kRememberedOK ? 1 : 0);
        EXPECT_EQ(answer, remembered);
    }
}

TEST_F(GQUIPasswordDialogsTest, PrefAlertStoresTheRememberedAnswer)
{
    // An answer is remembered only if the box is ticked and remembering is allowed for the very
    // button pressed. With a tick and OK, the first case stores the answer, but the last one
    // allows it for Cancel only and stays at asking.
    const struct
    {
        bool tick;
        QDialogButtonBox::StandardButton press;
        bool rememberOnOK;
        bool rememberOnCancel;
        int result;
        GTriState answer;
    } cases[] = {
        {true, QDialogButtonBox::Ok, true, false, 1, GTriStateValue::kRememberedOK},
        {false, QDialogButtonBox::Ok, true, false, 1, GTriStateValue::kAsk},
        {true, QDialogButtonBox::Cancel, true, false, 0, GTriStateValue::kAsk},
        {true, QDialogButtonBox::Cancel, false, true, 0, GTriStateValue::kRememberedCancel},
        {true, QDialogButtonBox::Ok, false, true, 1, GTriStateValue::kAsk},
    };
    for (const auto& c : cases)
    {
        QString okText;
        QString cancelText;
        // Must be set up before RunPrefAlert, which blocks until the dialog is closed.
        WhenModalAppears(
            [&](QWidget* modal)
            {
                // The texts are copied out while the dialog is still open, because its widgets are
                // gone once the alert has returned.
                okText = Button(modal, QDialogButtonBox::Ok)->text();
                cancelText = Button(modal, QDialogButtonBox::Cancel)->text();
                modal->findChild<QCheckBox*>()->setChecked(c.tick);
                Button(modal, c.press)->click();
            });
        // Only this value makes the alert open; a remembered answer would return at once.
        GTriState answer = GTriStateValue::kAsk;
        EXPECT_EQ(RunPrefAlert(GString("T"), GString("X"), GString("Go on"), GString("Stop"),
                               GString("Remember"), true, c.rememberOnOK, c.rememberOnCancel, answer),
                  c.result);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(okText, QStringLiteral("Go on"));
        EXPECT_EQ(cancelText, QStringLiteral("Stop"));
    }
}

TEST_F(GQUIPasswordDialogsTest, PrefAlertWithoutCheckTextStoresAsk)
{
    // Starts with the value the test does not want, so it fails if the dialog never appears.
    bool hasCheckBox = true;
    WhenModalAppears(
        [&hasCheckBox](QWidget* modal)
        {
            hasCheckBox = modal->findChild<QCheckBox*>() != nullptr;
            // Closing the window counts as Cancel, so the alert returns 0. Remembering is allowed
            // for Cancel, yet without a check box there is nothing to tick and the answer stays at
            // asking.
            modal->close();
        });
    GTriState answer = GTriStateValue::kAsk;
    EXPECT_EQ(
        RunPrefAlert(GString("T"), GString("X"), GString(), GString(), GString(), false, true, true, answer),
        0);
    EXPECT_FALSE(hasCheckBox);
    EXPECT_EQ(answer, GTriStateValue::kAsk);
}

TEST_F(GQUIPasswordDialogsTest, LongTitleWidensThePasswordDialogs)
{
    const QString title(120, u'W');
    GQUIPasswordWindow window(QStringToGString(title), GString("Text"));
    GQUICreatePasswordDialog create(QStringToGString(title), GString("Text"));
    for (QDialog* dialog : {static_cast<QDialog*>(&window), static_cast<QDialog*>(&create)})
    {
        // The width comes from the dialog's own font, so the test holds for any font: 120 wide
        // letters plus 80 pixels.
        const int wanted = dialog->fontMetrics().horizontalAdvance(title) + 80;
        EXPECT_EQ(dialog->sizeHint().width(), wanted);
        EXPECT_EQ(dialog->width(), wanted);
        // Equal limits mean that the user cannot change the width.
        EXPECT_EQ(dialog->minimumWidth(), dialog->maximumWidth());
        EXPECT_FALSE(dialog->isSizeGripEnabled());
        EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    }
    // A short title leaves the dialog's own width.
    GQUIPasswordWindow narrow(GString("P"), GString("Text"));
    // Here the title plus 80 pixels is less than the contents need, so the larger width wins.
    EXPECT_GT(narrow.sizeHint().width(), narrow.fontMetrics().horizontalAdvance(QStringLiteral("P")) + 80);
}

TEST_F(GQUIPasswordDialogsTest, PasswordFieldHasFocusAndLabel)
{
    bool focused = false;
    QStringList labels;
    WhenModalAppears(
        [&](QWidget* modal)
        {
            // The window's own focus child: the application's focus follows
            // only once the offscreen platform has activated the window.
            focused = modal->focusWidget() == modal->findChild<QLineEdit*>();
            for (QLabel* label : modal->findChildren<QLabel*>())
                labels.append(label->text());
            modal->close();
        });
    GQUICreatePasswordDialog dialog(GString("New"), GString("Choose a password"));
    dialog.exec();
    EXPECT_TRUE(focused);
    EXPECT_TRUE(labels.contains(QStringLiteral("Password")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Confirm Password")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Choose a password")));
    // Both variables start with values that the call must overwrite. As the dialog was closed
    // without OK, GetPassword returns false, empties the password and reports no match.
    GString password("x");
    bool matched = true;
    EXPECT_FALSE(dialog.GetPassword(password, matched));
    EXPECT_FALSE(matched);
    EXPECT_TRUE(password.IsEmpty());
}
