/*
 * Checks how typed text becomes user names in the add dialog, and how the user list sorts,
 * selects, adds and removes. Dialog tests put text into the editor and read back the names, the
 * preview and the OK button. Widget tests script the server's users first, because the widget
 * loads its list while it is constructed, and then compare row texts, selection and recorded
 * calls. The expected order depends on the locale, so the environment is set during static
 * initialisation, before a test runs.
 */
#include "AdminToolFixture.h"

#include "admin/app/GCVAResources.h"
#include "admin/tools/GCVATUserTool.h"
#include "admin/views/GCVAVAddUserDialog.h"
#include "admin/views/GCVAVMainUserWidget.h"

#include "support/QtModalDriver.h"

#include <QDialogButtonBox>
#include <QItemSelectionModel>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The order of accented names follows this locale's collation.
const bool gFrench = []
{
    // Both variables take precedence over LANG for collation, so a value left in either would
    // override the French setting below.
    unsetenv("LC_ALL");
    unsetenv("LC_COLLATE");
    return setenv("LANG", "fr_FR.UTF-8", 1) == 0;
}();

// The list shows the display name followed by the logon name in brackets, so User("ANN", "ann")
// appears as ann (ANN).
GCVAServiceSoap::User User(const std::string& logon, const std::string& display)
{
    GCVAServiceSoap::User user;
    user.mLogonName = logon;
    user.mDisplayName = display;
    return user;
}

// Reads the rows in model order, so a comparison also checks the sorting. Each row needs an item,
// because item() returns null where none was set.
std::vector<std::string> Rows(const QStandardItemModel& model)
{
    std::vector<std::string> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows.push_back(model.item(row)->text().toStdString());
    return rows;
}

// The selection model promises no row order, so the texts are sorted before they are compared.
std::vector<std::string> Selected(const GCVAVMainUserWidget& widget)
{
    std::vector<std::string> rows;
    for (const QModelIndex& index : widget.GetList()->selectionModel()->selectedIndexes())
        rows.push_back(index.data().toString().toStdString());
    std::sort(rows.begin(), rows.end());
    return rows;
}

using GCVAVAddUserDialogTest = AdminToolTest;

// Adds the locale check and the resources to the scripted server. The dialog tests run on
// AdminToolTest instead and script no server.
class GCVAVMainUserWidgetTest : public StandInToolTest
{
protected:
    void SetUp() override
    {
        // The order of accented names would be meaningless without the locale, so the test body is
        // skipped if the environment could not be set.
        ASSERT_TRUE(gFrench);
        GCVAInitResources();
        StandInToolTest::SetUp();
    }
};
} // namespace

TEST_F(GCVAVAddUserDialogTest, ParsesNames)
{
    struct Case
    {
        QString mText;
        std::vector<std::string> mNames;
    };
    // Comma, semicolon, hyphen, space, tab and line breaks separate names, and empty pieces are
    // dropped. A backslash takes the next character literally, so an escaped comma stays inside
    // the name a,b, and the yen sign U+00A5 works as the same escape. Repeated names are dropped
    // with case respected: bob bob Bob leaves bob and Bob.
    const Case cases[] = {
        {"ann, bob;carl\n", {"ann", "bob", "carl"}},
        {"a\\,b", {"a,b"}},
        {QString("a") + QChar(0x00A5) + ",b", {"a,b"}},
        {"a\\\\b", {"a\\b"}},
        {"bob bob Bob", {"bob", "Bob"}},
        {", ,\t", {}},
        {"", {}},
        {"x-y\r\nz", {"x", "y", "z"}},
        // An escape at the very end is dropped.
        {"ann\\", {"ann"}},
        // Other whitespace stays in the name.
        {QString("a") + QChar(0x2003) + "b", {(QString("a") + QChar(0x2003) + "b").toStdString()}},
    };
    // One dialog serves all cases, so names from an earlier text must not linger after the text is
    // replaced.
    GCVAVAddUserDialog dialog;
    for (const Case& c : cases)
    {
        dialog.GetEdit()->setPlainText(c.mText);
        std::vector<std::string> names;
        for (const QString& name : dialog.GetUserNames())
            names.push_back(name.toStdString());
        EXPECT_EQ(c.mNames, names) << c.mText.toStdString();
        // OK follows the parsed names and not the raw text: a text of separators alone is not
        // empty, but it must leave the button disabled.
        EXPECT_EQ(!c.mNames.empty(), dialog.GetButtons()->button(QDialogButtonBox::Ok)->isEnabled());
    }
}

TEST_F(GCVAVAddUserDialogTest, PreviewListsTheNames)
{
    GCVAVAddUserDialog dialog;
    // The preview is already filled in before anything is typed.
    EXPECT_EQ("0 user(s) will be added:\n", dialog.GetPreview()->toPlainText().toStdString());
    EXPECT_FALSE(dialog.GetButtons()->button(QDialogButtonBox::Ok)->isEnabled());
    dialog.GetEdit()->setPlainText("ann, bob;carl\n");
    // The typed text ends in a line break, which separates names, and the preview then ends in a
    // comma and a space. Without a trailing separator, as in "ann bob" below, it stops at the
    // closing quote.
    EXPECT_EQ("3 user(s) will be added:\n\"ann\", \"bob\", \"carl\", ",
              dialog.GetPreview()->toPlainText().toStdString());
    dialog.GetEdit()->setPlainText("ann bob");
    EXPECT_EQ("2 user(s) will be added:\n\"ann\", \"bob\"", dialog.GetPreview()->toPlainText().toStdString());
    EXPECT_EQ("Add Users", dialog.windowTitle().toStdString());
    EXPECT_FALSE(dialog.GetButtons()->button(QDialogButtonBox::Ok)->isDefault());
    EXPECT_FALSE(dialog.GetPreview()->viewport()->isEnabled());
}

TEST_F(GCVAVMainUserWidgetTest, ListFollowsTheLocaleAndSelectsTheFirstRow)
{
    mServer.GetScript().mUsers.mUsers = {User("ZOE", "Zoé"), User("ELODIE", "Élodie"), User("EMMA", "Emma")};
    GCVAVMainUserWidget widget;
    // By character code É would come after Z. French collation treats it as an E at first, and l
    // before m then puts Élodie ahead of Emma.
    EXPECT_EQ((std::vector<std::string>{"Élodie (ELODIE)", "Emma (EMMA)", "Zoé (ZOE)"}),
              Rows(*widget.GetModel()));
    // The first row is selected by the load itself, and that is also why the remove button is
    // enabled.
    EXPECT_EQ((std::vector<std::string>{"Élodie (ELODIE)"}), Selected(widget));
    EXPECT_TRUE(widget.GetRemoveButton()->isEnabled());
    EXPECT_EQ("Add", widget.GetAddButton()->toolTip().toStdString());
    EXPECT_EQ("Remove", widget.GetRemoveButton()->toolTip().toStdString());
}

TEST_F(GCVAVMainUserWidgetTest, RowsHoldTheirTextAndUser)
{
    mServer.GetScript().mUsers.mUsers = {User("BOB", "Bob"), User("ANN", "Ann")};
    GCVAVMainUserWidget widget;
    const QStandardItemModel& model = *widget.GetModel();
    ASSERT_EQ(2, model.rowCount());
    // The server sends Bob first, but sorting puts Ann in row 0 and Bob in row 1.
    const QModelIndex index = model.index(1, 0);
    EXPECT_EQ("Bob (BOB)", index.data(Qt::EditRole).toString().toStdString());
    // The row carries the whole user under its own role, so the logon name need not be taken apart
    // from the shown text.
    const GCVASUser user = index.data(GCVAVMainUserWidget::kUserRole).value<GCVASUser>();
    EXPECT_EQ(GCVASUser(GString("BOB"), GString("Bob")), user);
    EXPECT_FALSE(model.flags(index) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(index) & Qt::ItemIsSelectable);

    // A text set later is the one shown.
    model.item(1)->setText("Robert");
    // The new text must win over the one built from the user, whether it is read through the index
    // or from the item.
    EXPECT_EQ("Robert", index.data().toString().toStdString());
    EXPECT_EQ("Robert", model.item(1)->text().toStdString());
}

TEST_F(GCVAVMainUserWidgetTest, ListFollowsTheDefaultLocaleLikeLocaleAwareCompare)
{
    // The application sets a default locale of its own; Swedish sorts Ö
    // after Z where the system's French sorts it with O.
    const QLocale previous;
    // Has to happen before the widget is constructed, since that is when the list is loaded and
    // sorted.
    QLocale::setDefault(QLocale(QLocale::Swedish, QLocale::Sweden));
    mServer.GetScript().mUsers.mUsers = {User("ZOE", "Zoé"), User("ORJAN", "Örjan"), User("OLLE", "Olle")};
    GCVAVMainUserWidget widget;
    // The default locale applies to the whole process, so it is put back before the checks. Rows
    // already sorted keep their Swedish order.
    QLocale::setDefault(previous);
    EXPECT_EQ((std::vector<std::string>{"Olle (OLLE)", "Zoé (ZOE)", "Örjan (ORJAN)"}),
              Rows(*widget.GetModel()));
}

TEST_F(GCVAVMainUserWidgetTest, ReloadSelectsTheGivenUsers)
{
    mServer.GetScript().mUsers.mUsers = {User("E", "e"), User("B", "b"), User("D", "d"), User("A", "a"),
                                         User("C", "c")};
    GCVAVMainUserWidget widget;
    GTable<GCVASUser> select;
    // The names b, c and e exist on the server, while f does not and must simply be skipped.
    for (const char* name : {"b", "c", "e", "f"})
    {
        const std::string logon = QString(name).toUpper().toStdString();
        select.Append(GCVASUser(GString(logon.c_str()), GString::FromUTF8(name)));
    }
    // Construction had selected a (A), the first row. Reload() replaces that selection with the
    // given users instead of adding to it.
    widget.Reload(select);
    EXPECT_EQ((std::vector<std::string>{"b (B)", "c (C)", "e (E)"}), Selected(widget));
    EXPECT_TRUE(widget.GetRemoveButton()->isEnabled());
}

TEST_F(GCVAVMainUserWidgetTest, EmptyListOffersOnlyAdding)
{
    // No users are scripted here, so there is no first row to select and nothing to remove.
    GCVAVMainUserWidget widget;
    EXPECT_EQ(0, widget.GetModel()->rowCount());
    EXPECT_FALSE(widget.GetRemoveButton()->isEnabled());
    // The caller owns the menu that BuildContextMenu() returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(widget.BuildContextMenu());
    ASSERT_EQ(1, menu->actions().size());
    EXPECT_EQ("Add New User", menu->actions()[0]->text().toStdString());
    EXPECT_EQ(1, menu->actions()[0]->data().toInt());

    // Delete with nothing selected removes nothing.
    mServer.ClearCalls();
    widget.show();
    QTest::keyClick(widget.GetList(), Qt::Key_Delete);
    QTest::keyClick(widget.GetList(), Qt::Key_Backspace);
    // Searches for the word anywhere in the call, so a removal under whatever name or argument
    // would be noticed.
    for (const std::string& call : mServer.GetCalls())
        EXPECT_EQ(std::string::npos, call.find("Remove")) << call;
}

TEST_F(GCVAVMainUserWidgetTest, AddedUsersAreSelected)
{
    mServer.GetScript().mUsers.mUsers = {User("ANN", "ann")};
    GCVAVMainUserWidget widget;
    std::unique_ptr<QMenu> menu(widget.BuildContextMenu());
    // ann was selected by the load, so the menu offers removal besides adding.
    ASSERT_EQ(2, menu->actions().size());
    EXPECT_EQ("Remove Users", menu->actions()[1]->text().toStdString());

    // The script changes only after construction: the widget starts with ann alone, and the reload
    // that follows the adding finds all three.
    mServer.GetScript().mUsers.mUsers = {User("ANN", "ann"), User("BOB", "bob"), User("CARL", "carl")};
    // The answers are keyed by the name as typed, and each returns the user record with its
    // upper-case logon name.
    mServer.GetScript().mAddUser["bob"].mUser = User("BOB", "bob");
    mServer.GetScript().mAddUser["carl"].mUser = User("CARL", "carl");
    // Must be registered before the dialog opens, because ShowAddUsersDialog() does not return
    // until the dialog has been closed.
    WhenModalAppears(
        [](QWidget* dialog)
        {
            auto* add = dynamic_cast<GCVAVAddUserDialog*>(dialog);
            ASSERT_NE(nullptr, add);
            add->GetEdit()->setPlainText("bob carl");
            add->GetButtons()->button(QDialogButtonBox::Ok)->click();
        });
    widget.ShowAddUsersDialog();
    EXPECT_EQ((std::vector<std::string>{"ann (ANN)", "bob (BOB)", "carl (CARL)"}), Rows(*widget.GetModel()));
    // The selection moves from ann to exactly the users just added.
    EXPECT_EQ((std::vector<std::string>{"bob (BOB)", "carl (CARL)"}), Selected(widget));
}

TEST_F(GCVAVMainUserWidgetTest, DeleteRemovesTheSelectedUsers)
{
    mServer.GetScript().mUsers.mUsers = {User("ANN", "ann"), User("BOB", "bob")};
    GCVAVMainUserWidget widget;
    widget.show();
    mServer.ClearCalls();
    // Only ann is selected, being the first row, so the key must remove her and leave bob alone.
    // Removal goes by logon name, hence ANN in the expected call.
    QTest::keyClick(widget.GetList(), Qt::Key_Delete);
    const auto calls = mServer.GetCalls();
    EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "RemoveUser(ANN)"));
    EXPECT_EQ(0, std::count(calls.begin(), calls.end(), "RemoveUser(BOB)"));
}
