/*
 * Turns typed or pasted text into a list of user names without contacting the server. Each edit
 * runs ParseUserNames over the whole text again, which rebuilds mNames, the preview and the state
 * of the OK button together, so the three agree. The caller reads the names through GetUserNames
 * once the dialog has been accepted.
 */
#include "GCVAVAddUserDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace
{
const QString kSeparators = QStringLiteral(" ,;-\r\n\t");
const QChar kBackslash = u'\\';
const QChar kYen = QChar(0x00A5);

// A count of -1 means the text has no plural form; from 0 up, Qt replaces %n with the count and
// picks the matching plural.
QString Tr(const char* text, int count = -1)
{
    return QCoreApplication::translate("GCVAVAddUserDialog", text, nullptr, count);
}
} // namespace

GCVAVAddUserDialog::GCVAVAddUserDialog(QWidget* parent)
    : GQUIWindow(GString(), kModeless, parent), mForm(new Form)
{
    if (objectName().isEmpty())
        setObjectName("GCVAVAddUserDialog");
    setWindowModality(Qt::WindowModal);
    resize(400, 300);
    mForm->mMainLyt = new QVBoxLayout(this);
    mForm->mMainLyt->setObjectName("mMainLyt");
    mForm->mMainLabel = new QLabel(this);
    mForm->mMainLabel->setObjectName("mMainLabel");
    mForm->mMainLyt->addWidget(mForm->mMainLabel);
    mForm->mUserSplitter = new QSplitter(this);
    mForm->mUserSplitter->setObjectName("mUserSplitter");
    mForm->mUserSplitter->setOrientation(Qt::Vertical);
    mForm->mUserSplitter->setChildrenCollapsible(false);
    mForm->mUserEdit = new QPlainTextEdit(mForm->mUserSplitter);
    mForm->mUserEdit->setObjectName("mUserEdit");
    mForm->mUserSplitter->addWidget(mForm->mUserEdit);
    mForm->mUserPreview = new QPlainTextEdit(mForm->mUserSplitter);
    mForm->mUserPreview->setObjectName("mUserPreview");
    mForm->mUserPreview->setReadOnly(true);
    mForm->mUserSplitter->addWidget(mForm->mUserPreview);
    mForm->mMainLyt->addWidget(mForm->mUserSplitter);
    mForm->mButtonBox = new QDialogButtonBox(this);
    mForm->mButtonBox->setObjectName("mButtonBox");
    mForm->mButtonBox->setOrientation(Qt::Horizontal);
    mForm->mButtonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
    mForm->mMainLyt->addWidget(mForm->mButtonBox);
    connect(mForm->mButtonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(mForm->mButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    setWindowTitle(Tr("Add Users"));
    mForm->mMainLabel->setText(Tr("Users:"));
    mForm->mMainLabel->setToolTip(
        Tr("Supported separators are: comma, semicolon, dash, space, tab and newline. "
           "Use \\ or \u00A5(yen symbol) to use one of these characters in a user name."));

    // Disabling just the viewport keeps the mouse out of the preview text while its scroll bars
    // stay enabled.
    mForm->mUserPreview->viewport()->setEnabled(false);
    QPushButton* ok = mForm->mButtonBox->button(QDialogButtonBox::Ok);
    ok->setDefault(false);
    ok->setAutoDefault(false);
    connect(mForm->mUserEdit, &QPlainTextEdit::textChanged, this, [this] { ParseUserNames(); });
    // Sets the state for empty input, a count of 0 and OK disabled, since no textChanged has come
    // yet.
    ParseUserNames();
}

GCVAVAddUserDialog::~GCVAVAddUserDialog()
{
    delete mForm;
}

// Works on a copy of the text, from which escape characters are cut as they are met. For
// Ann\-Lee;Bob the backslash at 3 goes, the dash now at 3 is kept, the semicolon at 7 ends
// Ann-Lee, and the rest up to 11 gives Bob.
void GCVAVAddUserDialog::ParseUserNames()
{
    QString text = mForm->mUserEdit->toPlainText();
    mNames.clear();
    QString preview;
    qsizetype start = 0;
    bool escaped = false;
    const auto take = [&](qsizetype end, bool last)
    {
        const QString name = text.mid(start, end - start);
        // Neighbouring separators give empty pieces, which are dropped, as are repeated names; the
        // comparison is case-sensitive.
        if (name.isEmpty() || mNames.contains(name))
            return;
        mNames.append(name);
        preview += u'"' + name + u'"';
        if (!last)
            preview += QStringLiteral(", ");
    };
    qsizetype position = 0;
    while (position < text.size())
    {
        const QChar character = text[position];
        if (escaped)
        {
            escaped = false;
            ++position;
        }
        else if (character == kBackslash || character == kYen)
        {
            // Position stays put because the next character has moved into it; the flag then keeps
            // that one, even if it is a separator or another backslash.
            text.remove(position, 1);
            escaped = true;
        }
        else if (kSeparators.contains(character))
        {
            take(position, false);
            start = ++position;
        }
        else
            ++position;
    }
    take(text.size(), true);
    mForm->mUserPreview->setPlainText(Tr("%n user(s) will be added:\n", static_cast<int>(mNames.size())) +
                                      preview);
    mForm->mButtonBox->button(QDialogButtonBox::Ok)->setEnabled(!mNames.isEmpty());
}
