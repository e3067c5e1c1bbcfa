/*
 * Drives the Qt user message handler through real modal dialogs and checks its return values, its
 * out parameters and what the dialogs showed. A test registers a callback for the next modal
 * widget and then makes the blocking handler call; the callback runs inside that call, copies what
 * it needs into locals of the test and ends the dialog. The registration has to come first,
 * because the handler call does not return until something answers the dialog. Return values have
 * two senses: the message boxes, ChooseFile and ChooseFiles give true when the user backs out,
 * while the save, folder and password calls give true on confirmation.
 */
#include "qtui/core/GQUIBuiltInStrings.h"
#include "qtui/core/GQUIFramework.h"
#include "qtui/messages/GQUIUserMessage.h"
#include "qtui/messages/QtMessageBox.h"
#include "qtui/text/QtPathConversions.h"

#include "support/QtModalDriver.h"
#include "support/QtTestMain.h"

#include "foundation/core/GBasicFramework.h"
#include "foundation/files/GFileType.h"
#include "foundation/files/GPathName.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace
{
// Installs a new handler as the global GUserMessage instance for each test and lays out a small
// folder of files for the choosers. Tests reach the handler through GetInstance, as application
// code would.
class GQUIUserMessageTest : public ::testing::Test
{
protected:
    // mFoundation is a member, so it is already constructed when this body runs, and the
    // registrations below find the foundation in place.
    GQUIUserMessageTest()
    {
        GQUIBuiltInStrings::Register();
        GQUIFramework::SetGeometrySettingsPath(
            QStringToGPathName(QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/geometry.ini")));
        GUserMessage::SetInstance(new GQUIUserMessage);
        mFolder = QString::fromStdString(QtTestHomeFolder()) + QStringLiteral("/files");
        // mkpath creates missing parents too, so this one call makes both mFolder and the "sub"
        // folder that the folder choosers pick.
        QDir().mkpath(mFolder + QStringLiteral("/sub"));
        for (const char* name : {"a.txt", "b.txt", "c.pdf"})
        {
            // Opening for writing creates the file, and it is closed, still empty, at the end of
            // each pass. The choosers can then be given names that exist on disk.
            QFile file(mFolder + u'/' + QString::fromLatin1(name));
            // EXPECT and not ASSERT, because the fatal macros return from the function, which
            // gtest does not support in a constructor.
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    // The body runs before the members are destroyed, so the global handler is taken out while
    // mFoundation is still alive.
    ~GQUIUserMessageTest() override { GUserMessage::SetInstance(nullptr); }

    static GUserMessage* Handler() { return GUserMessage::GetInstance(); }
    GPathName InFolder(const char* name) const
    {
        return QStringToGPathName(mFolder + u'/' + QString::fromLatin1(name));
    }

    GBasicFramework mFoundation;
    QString mFolder;
};

// Presses a standard button of the next message box and notes what it showed.
struct BoxSeen
{
    // The starting values differ from what the tests expect of a shown box, so a box that never
    // appeared cannot pass as a good one.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString title;
    QString text;
    // Starts as true because the tests expect false; a value that was never filled in therefore
    // fails.
    bool quitOnClose = true;
};

// Registers a callback that copies the state of the next message box into seen and then answers
// it. The callback holds seen by reference, so the caller's object must live until the box is
// done; answer is held by copy and may be a temporary.
void OnNextBox(BoxSeen& seen, std::function<void(QMessageBox*)> answer)
{
    WhenModalAppears(
        [&seen, answer](QWidget* modal)
        {
            QMessageBox* box = qobject_cast<QMessageBox*>(modal);
            // A failure here leaves only the lambda, not the test body, which goes on with its own
            // checks.
            ASSERT_NE(box, nullptr);
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            // defaultButton() gives a push button object; standardButton() turns it back into the
            // enum value, or NoButton if there is no match, so it can be compared with a table
            // entry.
            seen.defaultButton = box->standardButton(box->defaultButton());
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.quitOnClose = box->testAttribute(Qt::WA_QuitOnClose);
            // Comes last, since answering ends the box and the values above must be read while it
            // is still up.
            answer(box);
        });
}

// Builds an answer for OnNextBox. QMessageBox::button() returns null for a button the box lacks,
// so callers have to name one that the box under test shows.
std::function<void(QMessageBox*)> Press(QMessageBox::StandardButton button)
{
    return [button](QMessageBox* box) { box->button(button)->click(); };
}

// QMessageBox maps Escape to Cancel, to a lone button, or to a lone No, so this answer ends
// Yes/No, OK/Cancel and OK boxes alike.
void PressEscape(QMessageBox* box)
{
    QTest::keyClick(box, Qt::Key_Escape);
}

// The check is non-fatal because ASSERT needs a function returning void. On a wrong widget the
// caller gets null along with the recorded failure.
QFileDialog* AsFileDialog(QWidget* modal)
{
    QFileDialog* dialog = qobject_cast<QFileDialog*>(modal);
    EXPECT_NE(dialog, nullptr);
    return dialog;
}

// Types names into the file dialog's name field and confirms.
void TypeAndAccept(QFileDialog* dialog, const QString& names)
{
    // "fileNameEdit" is the object name inside Qt's own widget dialog. A native platform dialog
    // has no such child, so these tests need the Qt one.
    QLineEdit* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setText(names);
    // accept() is protected in QFileDialog but public in QDialog. The cast makes the call legal,
    // and as the method is virtual, the QFileDialog version still runs and processes the typed
    // names.
    static_cast<QDialog*>(dialog)->accept();
}

// Renders the icon to a QImage, because images compare by pixels while QPixmap offers no
// comparison of content.
QImage StandardIcon(QWidget* widget, QStyle::StandardPixmap kind)
{
    return widget->style()->standardIcon(kind, nullptr, widget).pixmap(40, 40).toImage();
}

// Looks for a label whose picture equals the style's icon pixel for pixel. The match depends on
// the dialog drawing the icon at the same 40 by 40 size that StandardIcon uses.
bool ShowsIcon(QWidget* dialog, QStyle::StandardPixmap kind)
{
    const QImage wanted = StandardIcon(dialog, kind);
    for (QLabel* label : dialog->findChildren<QLabel*>())
    {
        // Text labels have a null pixmap. Without the first test they would equal a null wanted
        // image, and a style lacking the icon would count as showing it.
        if (!label->pixmap().isNull() && label->pixmap().toImage() == wanted)
            return true;
    }
    return false;
}
} // namespace

// Ask is false only for Yes, Warn only for OK; Escape counts as neither.
TEST_F(GQUIUserMessageTest, QuestionSenses)
{
    const auto ask = [] { return Handler()->Ask(GString("Remove"), GString("line\r\nnext")); };
    const auto warn = [] { return Handler()->Warn(GString("Careful"), GString("line\r\nnext")); };
    // Each row joins a question, the way it is answered, the expected result and the expected look
    // of the box. For example, Ask answered with No gives true, from a Question box whose default
    // is Yes.
    const struct
    {
        std::function<bool()> question;
        std::function<void(QMessageBox*)> answer;
        bool result;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
    } cases[] = {
        {ask, Press(QMessageBox::Yes), false, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes},
        {ask, Press(QMessageBox::No), true, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
         QMessageBox::Yes},
        {ask, PressEscape, true, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
        {warn, Press(QMessageBox::Ok), false, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok},
        {warn, Press(QMessageBox::Cancel), true, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok},
        {warn, PressEscape, true, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
         QMessageBox::Ok},
    };
    // A new BoxSeen for each row keeps values of the previous box from satisfying the checks.
    for (const auto& c : cases)
    {
        BoxSeen seen;
        OnNextBox(seen, c.answer);
        EXPECT_EQ(c.question(), c.result);
        EXPECT_EQ(seen.icon, c.icon);
        EXPECT_EQ(seen.buttons, c.buttons);
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        // The questions pass "\r\n"; the box has to show a plain "\n" in its place.
        EXPECT_EQ(seen.text, QStringLiteral("line\nnext"));
        // With this attribute off, closing the box does not count as closing the last window,
        // which could otherwise end the application.
        EXPECT_FALSE(seen.quitOnClose);
    }
}

// Alert has to give the same box and senses as Warn: Cancel returns true and OK returns false.
TEST_F(GQUIUserMessageTest, AlertShowsTheWarningBoxOfTheHandler)
{
    BoxSeen seen;
    OnNextBox(seen, Press(QMessageBox::Cancel));
    EXPECT_TRUE(Handler()->Alert(GString("Alert"), GString("Text")));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok | QMessageBox::Cancel);
    OnNextBox(seen, Press(QMessageBox::Ok));
    EXPECT_FALSE(Handler()->Alert(GString("Alert"), GString("Text")));
}

// These two calls have no result to check, so the test looks at the icon, the buttons and the
// title, and at both ways of ending a box that has a single button.
TEST_F(GQUIUserMessageTest, InformAndErrorHaveOKOnly)
{
    BoxSeen seen;
    OnNextBox(seen, Press(QMessageBox::Ok));
    Handler()->Inform(GString("Done"), GString("All went well"));
    EXPECT_EQ(seen.icon, QMessageBox::Information);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_EQ(seen.title, QStringLiteral("Done"));
    // There is no Cancel button here; Escape works because a lone button serves as the escape
    // button.
    OnNextBox(seen, PressEscape);
    Handler()->Error(GString("Could not add user"), GString("No such user"));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QMessageBox::Ok);
    EXPECT_FALSE(seen.quitOnClose);
}

namespace
{
// Runs a box with the pointer in the middle of the screen; the box's frame
// must be centred there with the size it has when shown.
void ExpectCentred(const std::function<void()>& runBox)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    // Puts the pointer on the primary screen, the one whose middle the frame is measured against
    // below.
    QCursor::setPos(area.center());
    // A default QRect is invalid, so the isValid() check after the run catches a box that never
    // came up.
    QRect frame;
    WhenModalAppears(
        [&frame](QWidget* modal)
        {
            // The frame is read before the click, while the box is still on the screen.
            frame = modal->frameGeometry();
            QMessageBox* box = qobject_cast<QMessageBox*>(modal);
            box->defaultButton()->click();
        });
    runBox();
    ASSERT_TRUE(frame.isValid());
    // Qt's default window size is 640 by 480; a box is far smaller.
    EXPECT_LT(frame.width(), 640);
    // Half the width is added to the left edge instead of using QRect::center(), which rounds
    // down: for a screen from 0 with width 800 this gives 400, center() gives 399.
    const QPoint expected(area.left() + area.width() / 2, area.top() + area.height() / 2);
    const QPoint centre(frame.left() + frame.width() / 2, frame.top() + frame.height() / 2);
    // One pixel of slack allows for integer halving. A frame 301 wide on a screen 800 wide may be
    // placed at (800 - 301) / 2 = 249; its middle is then 249 + 150 = 399 against the expected
    // 400.
    EXPECT_LE(std::abs(centre.x() - expected.x()), 1) << frame.x() << "," << frame.y();
    EXPECT_LE(std::abs(centre.y() - expected.y()), 1) << frame.x() << "," << frame.y();
}
} // namespace

TEST_F(GQUIUserMessageTest, BoxIsCentredWithItsFinalSize)
{
    ExpectCentred(
        [] { Handler()->Error(GString("Could not add user"), GString("The user is known already.")); });
    // The same must hold for a box made by ShowMessageBox directly, without the handler.
    // ExpectCentred clicks the default button, so the box needs to have one.
    ExpectCentred(
        []
        {
            ShowMessageBox(GString("Replace"), GString("Replace the file?"), QtMessageBox::kWarning,
                           GString(), GString("No"), GString(), GString());
        });
}

TEST_F(GQUIUserMessageTest, ClosingAMessageDoesNotEndTheProgram)
{
    // A precondition: with this setting off, closing a window could not end the program and the
    // test would prove nothing.
    ASSERT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    QObject guard;
    bool errorReturned = false;
    bool stillRunning = false;
    // The timer fires once exec() below is running, so the message box runs its loop nested inside
    // the application's loop, as in a real program, with no other window open.
    QTimer::singleShot(0, &guard,
                       [&]
                       {
                           // Closes the window instead of pressing a button, so that the box goes
                           // through a close event.
                           WhenModalAppears([](QWidget* modal) { modal->close(); });
                           Handler()->Error(GString("Could not add user"), GString("Text"));
                           errorReturned = true;
                           // Queued behind anything the close posted, a quit included.
                           QMetaObject::invokeMethod(
                               &guard,
                               [&stillRunning]
                               {
                                   // Reached only if the outer loop is still alive after the
                                   // close. The exit call then ends that loop so the test can
                                   // finish.
                                   stillRunning = true;
                                   QCoreApplication::exit(0);
                               },
                               Qt::QueuedConnection);
                       });
    // A quit caused by the close would also make exec() return 0, so this value alone does not
    // settle it; stillRunning does.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(errorReturned);
    EXPECT_TRUE(stillRunning);
}

TEST_F(GQUIUserMessageTest, KindWithoutExtensionGivesNoFilterAndCancelKeepsThePath)
{
    // Preset to a recognisable path, because a cancelled ChooseFile must leave the variable as it
    // was.
    GPathName chosen = InFolder("kept.txt");
    QStringList filters;
    QString directory;
    WhenModalAppears(
        [&](QWidget* modal)
        {
            QFileDialog* dialog = AsFileDialog(modal);
            filters = dialog->nameFilters();
            directory = dialog->directory().absolutePath();
            dialog->reject();
        });
    // A kind with an empty extension stands for files of any sort, so it must not bring a "*.ext"
    // pattern into the dialog.
    const GFileType everyFile(GString("All"), GString(), 0);
    EXPECT_TRUE(Handler()->ChooseFile(GString("Open"), everyFile, InFolder(""), chosen));
    EXPECT_EQ(chosen, InFolder("kept.txt"));
    EXPECT_EQ(directory, mFolder);
    // The list need not be empty: the dialog may carry a catch-all entry such as "All Files (*)".
    // The check therefore looks for "*.", which the catch-all lacks.
    for (const QString& filter : filters)
        EXPECT_FALSE(filter.contains(QStringLiteral("*."))) << filter.toStdString();
}

TEST_F(GQUIUserMessageTest, ChooseFileSetsThePath)
{
    GPathName chosen;
    WhenModalAppears([this](QWidget* modal)
                     { TypeAndAccept(AsFileDialog(modal), mFolder + QStringLiteral("/a.txt")); });
    const GFileType text(GString("Text"), GString("txt"), 14);
    // False is the success result here, the opposite of ChooseSaveFile.
    EXPECT_FALSE(Handler()->ChooseFile(GString("Open"), text, InFolder(""), chosen));
    EXPECT_EQ(PathToQString(chosen), mFolder + QStringLiteral("/a.txt"));
}

TEST_F(GQUIUserMessageTest, ChooseFilesAppendsBehindWhatIsThere)
{
    GTable<GPathName> chosen;
    chosen.Append(InFolder("earlier.txt"));
    // Qt's dialog takes several names as quoted strings separated by spaces. They are relative, so
    // they resolve against the folder the dialog was opened in.
    WhenModalAppears([](QWidget* modal)
                     { TypeAndAccept(AsFileDialog(modal), QStringLiteral("\"a.txt\" \"b.txt\"")); });
    GTable<GFileType> kinds;
    kinds.Append(GFileType(GString("Text"), GString("txt"), 14));
    EXPECT_FALSE(Handler()->ChooseFiles(GString("Add"), kinds, InFolder(""), chosen));
    // Fatal, because the index accesses that follow rely on three entries: the earlier one and the
    // two just chosen.
    ASSERT_EQ(chosen.GetCount(), 3);
    EXPECT_EQ(chosen[0], InFolder("earlier.txt"));
    EXPECT_EQ(chosen[1], InFolder("a.txt"));
    EXPECT_EQ(chosen[2], InFolder("b.txt"));

    // The second round uses the overload taking a single kind. Cancelling returns true and must
    // neither clear the table nor add to it.
    WhenModalAppears([](QWidget* modal) { AsFileDialog(modal)->reject(); });
    EXPECT_TRUE(Handler()->ChooseFiles(GString("Add"), kinds[0], InFolder(""), chosen));
    EXPECT_EQ(chosen.GetCount(), 3);
}

// Checks how kinds are grouped by name into a Qt filter string: "PDF" with "pdf" and "PDF" with
// "ai" become the single entry "PDF (*.pdf *.ai)".
TEST_F(GQUIUserMessageTest, KindsOfOneNameShareAFilterEntry)
{
    GTable<GFileType> kinds;
    kinds.Append(GFileType(GString("PDF"), GString("pdf"), 0));
    kinds.Append(GFileType(GString("PDF"), GString("ai"), 0));
    EXPECT_EQ(MakeFileFilterText(kinds), QStringLiteral("PDF (*.pdf *.ai)"));
    // A kind without an extension adds no entry, so the text stays the same as before.
    kinds.Append(GFileType(GString("All"), GString(), 0));
    EXPECT_EQ(MakeFileFilterText(kinds), QStringLiteral("PDF (*.pdf *.ai)"));
    kinds.Append(GFileType(GString("Text"), GString("txt"), 14));
    // ";;" separates entries in a Qt filter string. The entries are sorted because the test does
    // not fix their order, only their content.
    QStringList entries = MakeFileFilterText(kinds).split(QStringLiteral(";;"));
    entries.sort();
    EXPECT_EQ(entries, QStringList({QStringLiteral("PDF (*.pdf *.ai)"), QStringLiteral("Text (*.txt)")}));
    EXPECT_TRUE(MakeFileFilterText(GTable<GFileType>()).isEmpty());

    // The dialog gets the same filter.
    QStringList shown;
    // Reads the filters from the dialog that ChooseFile opens, to show that the same text reaches
    // Qt and is split into the same entries.
    WhenModalAppears(
        [&shown](QWidget* modal)
        {
            shown = AsFileDialog(modal)->nameFilters();
            AsFileDialog(modal)->reject();
        });
    GPathName chosen;
    EXPECT_TRUE(Handler()->ChooseFile(GString("Open"), kinds, InFolder(""), chosen));
    shown.sort();
    EXPECT_EQ(shown, entries);
}

TEST_F(GQUIUserMessageTest, SaveNameGetsTheKindsExtension)
{
    const GFileType text(GString("Text"), GString("txt"), 14);
    // "report" has no extension and gets that of the kind, giving "report.txt". "report.pdf" has
    // one already and keeps it, although the kind is "txt".
    const struct
    {
        const char* proposed;
        const char* proposedInDialog;
    } cases[] = {{"report", "report.txt"}, {"report.pdf", "report.pdf"}};
    for (const auto& c : cases)
    {
        QString typed;
        QString directory;
        WhenModalAppears(
            [&typed, &directory](QWidget* modal)
            {
                QFileDialog* dialog = AsFileDialog(modal);
                directory = dialog->directory().absolutePath();
                // Read before accepting, so this is the name as proposed by the handler, not one
                // changed by the dialog afterwards.
                typed = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                static_cast<QDialog*>(dialog)->accept();
            });
        // Holds another path beforehand, so the check below shows that the result replaced it.
        // Neither proposed name is among the fixture's files, so no question about replacing a
        // file gets in the way.
        GPathName chosen = InFolder("old");
        EXPECT_TRUE(
            Handler()->ChooseSaveFile(GString("Save"), GString(c.proposed), text, InFolder(""), chosen));
        EXPECT_EQ(typed, QString::fromLatin1(c.proposedInDialog));
        EXPECT_EQ(directory, mFolder);
        EXPECT_EQ(chosen, InFolder(c.proposedInDialog));
    }
}

// An empty start path has to open the dialog in the home folder. Cancelling a save returns false
// and empties the path, whereas a cancelled ChooseFile keeps it.
TEST_F(GQUIUserMessageTest, SaveStartsAtHomeAndCancelClears)
{
    QString directory;
    WhenModalAppears(
        [&directory](QWidget* modal)
        {
            directory = AsFileDialog(modal)->directory().absolutePath();
            AsFileDialog(modal)->reject();
        });
    GPathName chosen = InFolder("old");
    EXPECT_FALSE(Handler()->ChooseSaveFile(GString("Save"), GString("report"),
                                           GFileType(GString("All"), GString(), 0), GPathName(), chosen));
    EXPECT_TRUE(chosen.IsEmpty());
    EXPECT_EQ(directory, QDir::homePath());
}

// The two folder choosers differ on cancel: both return false, but ChooseFolder leaves the path
// alone and ChooseFolder2 clears it.
TEST_F(GQUIUserMessageTest, FolderChoosers)
{
    GPathName folder = InFolder("sub");
    WhenModalAppears([](QWidget* modal) { AsFileDialog(modal)->reject(); });
    EXPECT_FALSE(Handler()->ChooseFolder(GString("Folder"), InFolder(""), folder));
    EXPECT_EQ(folder, InFolder("sub"));

    WhenModalAppears([](QWidget* modal) { AsFileDialog(modal)->reject(); });
    EXPECT_FALSE(Handler()->ChooseFolder2(GString("Folder"), InFolder(""), folder));
    EXPECT_TRUE(folder.IsEmpty());

    bool foldersOnly = false;
    WhenModalAppears(
        [this, &foldersOnly](QWidget* modal)
        {
            QFileDialog* dialog = AsFileDialog(modal);
            foldersOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
            TypeAndAccept(dialog, mFolder + QStringLiteral("/sub"));
        });
    // The path was emptied by the cancelled call above, so finding "sub" in it afterwards shows
    // that this call set it.
    EXPECT_TRUE(Handler()->ChooseFolder2(GString("Folder"), InFolder(""), folder));
    EXPECT_EQ(folder, InFolder("sub"));
    EXPECT_TRUE(foldersOnly);
}

// The last argument selects the form: 1 gives the warning icon with a Cancel button, 0 the
// information icon without one. The tick is stored only when the message is confirmed with OK, and
// a message already marked as not to be shown returns false, the same as OK.
TEST_F(GQUIUserMessageTest, DontShowAgainWithWarningIcon)
{
    // Ticked and confirmed: remembered.
    bool dontShow = false;
    bool warningIcon = false;
    bool hasCancel = false;
    QString checkText;
    WhenModalAppears(
        [&](QWidget* modal)
        {
            // The dialog is inspected before the OK click at the end of this callback, which ends
            // it.
            warningIcon = ShowsIcon(modal, QStyle::SP_MessageBoxWarning);
            auto* buttons = modal->findChild<QDialogButtonBox*>();
            hasCancel = buttons->button(QDialogButtonBox::Cancel) != nullptr;
            QCheckBox* box = modal->findChild<QCheckBox*>();
            checkText = box->text();
            box->setChecked(true);
            buttons->button(QDialogButtonBox::Ok)->click();
        });
    EXPECT_FALSE(Handler()->AlertWithDontShowAgain(GString("Note"), GString("Text"), dontShow, 1));
    EXPECT_TRUE(dontShow);
    EXPECT_TRUE(warningIcon);
    EXPECT_TRUE(hasCancel);
    EXPECT_EQ(checkText, QStringLiteral("Don't show this message again"));

    // Remembered: nothing is shown.
    EXPECT_FALSE(Handler()->AlertWithDontShowAgain(GString("Note"), GString("Text"), dontShow, 1));
    // No callback was registered for this call, so the immediate return already shows that no
    // dialog waited for an answer.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Ticked and cancelled: not remembered.
    dontShow = false;
    WhenModalAppears(
        [](QWidget* modal)
        {
            modal->findChild<QCheckBox*>()->setChecked(true);
            modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        });
    EXPECT_TRUE(Handler()->AlertWithDontShowAgain(GString("Note"), GString("Text"), dontShow, 1));
    EXPECT_FALSE(dontShow);
}

TEST_F(GQUIUserMessageTest, DontShowAgainWithInformationIcon)
{
    bool dontShow = false;
    bool informationIcon = false;
    // Starts as true because this form must have no Cancel button; a callback that never ran would
    // then fail the check.
    bool hasCancel = true;
    WhenModalAppears(
        [&](QWidget* modal)
        {
            informationIcon = ShowsIcon(modal, QStyle::SP_MessageBoxInformation);
            auto* buttons = modal->findChild<QDialogButtonBox*>();
            hasCancel = buttons->button(QDialogButtonBox::Cancel) != nullptr;
            modal->findChild<QCheckBox*>()->setChecked(true);
            // Escape still ends it, as a cancel.
            QTest::keyClick(modal, Qt::Key_Escape);
        });
    // Escape counts as a cancel even without a Cancel button: the call returns true and the tick
    // set in the callback is dropped.
    EXPECT_TRUE(Handler()->AlertWithDontShowAgain(GString("Note"), GString("Text"), dontShow, 0));
    EXPECT_FALSE(dontShow);
    EXPECT_TRUE(informationIcon);
    EXPECT_FALSE(hasCancel);

    WhenModalAppears(
        [](QWidget* modal)
        {
            modal->findChild<QCheckBox*>()->setChecked(true);
            modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    EXPECT_FALSE(Handler()->AlertWithDontShowAgain(GString("Note"), GString("Text"), dontShow, 0));
    EXPECT_TRUE(dontShow);
}

namespace
{
// Collects the line edits of a password dialog and checks on the way that each hides its input.
// The check is non-fatal, as the function has to return the list.
QList<QLineEdit*> PasswordFields(QWidget* dialog)
{
    QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
    for (QLineEdit* field : fields)
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    return fields;
}

void EnterAndConfirm(QWidget* dialog, const QString& first, const QString& second)
{
    QList<QLineEdit*> fields = PasswordFields(dialog);
    // Guards the two index accesses below; the dialog has one field for the password and one for
    // repeating it.
    ASSERT_EQ(fields.size(), 2);
    QTest::keyClicks(fields[0], first);
    QTest::keyClicks(fields[1], second);
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
}
} // namespace

// Follows a chain of three modal widgets within one CreatePassword call: the entry dialog with
// unequal input, the error box, and the entry dialog once more, which is cancelled. The nested
// lambdas refer to locals of the test, which stay alive because the call blocks until the chain
// ends.
TEST_F(GQUIUserMessageTest, CreatePasswordAsksAgainAfterAMismatch)
{
    BoxSeen error;
    QStringList secondFields;
    WhenModalAppears(
        [&](QWidget* modal)
        {
            // Letter case counts.
            EnterAndConfirm(modal, QStringLiteral("Secret"), QStringLiteral("secret"));
            // Registered after OK was clicked. That is in time as long as the error box opens
            // after this callback has returned.
            OnNextBox(
                error,
                [&](QMessageBox* box)
                {
                    box->button(QMessageBox::Ok)->click();
                    WhenModalAppears(
                        [&](QWidget* again)
                        {
                            // The second dialog has to start with empty fields; the rejected input
                            // must not be carried over.
                            for (QLineEdit* field : PasswordFields(again))
                                secondFields.append(field->text());
                            again->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
                        });
                });
        });
    // Holds a value beforehand to show that giving up after the mismatch clears it.
    GString password("previous");
    EXPECT_FALSE(Handler()->CreatePassword(GString("New password"), GString("Text"), password));
    EXPECT_TRUE(password.IsEmpty());
    EXPECT_EQ(error.title, QStringLiteral("Wrong confirm"));
    EXPECT_EQ(error.text, QStringLiteral("Passwords do not match"));
    EXPECT_EQ(error.icon, QMessageBox::Critical);
    EXPECT_EQ(secondFields, QStringList({QString(), QString()}));
}

TEST_F(GQUIUserMessageTest, CreatePasswordTakesMatchingEntries)
{
    WhenModalAppears([](QWidget* modal)
                     { EnterAndConfirm(modal, QStringLiteral("S3cret"), QStringLiteral("S3cret")); });
    GString password;
    EXPECT_TRUE(Handler()->CreatePassword(GString("New password"), GString("Text"), password));
    EXPECT_EQ(password, GString("S3cret"));
}

// Runs through the ways of ending the password dialog. OK returns true, also with nothing typed;
// Cancel, Escape and closing the window return false, even though "abc" had been typed.
TEST_F(GQUIUserMessageTest, AskPasswordAnswers)
{
    const struct
    {
        std::function<void(QWidget*)> answer;
        bool result;
        const char* password;
    } cases[] = {
        {[](QWidget* modal)
         {
             QTest::keyClicks(PasswordFields(modal).value(0), QStringLiteral("abc"));
             modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
         },
         true, "abc"},
        {[](QWidget* modal) { modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); },
         true, ""},
        {[](QWidget* modal)
         {
             QTest::keyClicks(PasswordFields(modal).value(0), QStringLiteral("abc"));
             modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
         },
         false, ""},
        {[](QWidget* modal)
         {
             QTest::keyClicks(PasswordFields(modal).value(0), QStringLiteral("abc"));
             QTest::keyClick(modal, Qt::Key_Escape);
         },
         false, ""},
        {[](QWidget* modal)
         {
             QTest::keyClicks(PasswordFields(modal).value(0), QStringLiteral("abc"));
             modal->close();
         },
         false, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.password);
        WhenModalAppears(c.answer);
        // Filled beforehand, so a row in which the call leaves the buffer untouched fails.
        GBuffer password("stale");
        EXPECT_EQ(Handler()->AskPassword(GString("Password"), GString("Text"), password), c.result);
        EXPECT_EQ(password, GBuffer(c.password));
    }
}
