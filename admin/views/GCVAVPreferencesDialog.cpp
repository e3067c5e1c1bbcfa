/*
 * Builds the preferences window from a category list and a stack of two panes, and moves their
 * values to and from the language tool and the server. The constructor creates the widgets,
 * connects them and reads the server's preferences last, when the timing pane exists to show them.
 * mPreferences holds the copy read from the server, and mRead tells whether that read succeeded.
 * On OK, accept stores the language locally, then writes the timing fields into the copy and sends
 * it back if mRead is set.
 */
#include "GCVAVPreferencesDialog.h"

#include "admin/connection/GssSoapCalls.h"
#include "admin/tools/GCVATLanguageTool.h"
#include "admin/tools/GCVATMainTool.h"
#include "admin/tools/ToolCalls.h"

#include "protocol/management/conversions/ManagementMessages.h"
#include "qtui/text/QtTextConversions.h"
#include "qtui/widgets/GQUICustomCheckableWidget.h"
#include "qtui/widgets/GQUIIntValidator.h"

#include "foundation/core/GUserMessage.h"
#include "foundation/errors/GLngString.h"
#include "foundation/prefs/GLanguageList.h"
#include "foundation/prefs/GStringManager.h"
#include "foundation/system/GflApplicationInfo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace
{
// Names the translation context outright. The classes here carry no Q_OBJECT, so an inherited tr()
// would look under the base class's name.
QString Tr(const char* context, const char* text)
{
    return QCoreApplication::translate(context, text);
}

// The code is copied before Remove because its element is gone afterwards. A code that is not in
// the table leaves the order as it was.
void MoveToEnd(GTable<GString>& codes, const char* code)
{
    const int at = codes.Find(GString(code));
    if (at < 0)
        return;
    const GString moved = codes[at];
    codes.Remove(at);
    codes.Append(moved);
}

// Takes the untranslated title and translates it here, so callers pass the plain literal.
void ReportConnectionFailure(const char* title)
{
    GUserMessage::GetInstance()->Error(QStringToGString(Tr("GCVAVPreferencesDialog", title)),
                                       GLngString(kMsgConnectionFailed).GetText());
}
} // namespace

GCVAVPrefsLanguagesPane::GCVAVPrefsLanguagesPane(QWidget* parent) : QGroupBox(parent)
{
    if (objectName().isEmpty())
        setObjectName("GCVAVPrefsLanguagesPane");
    resize(398, 172);
    setTitle(QString());
    auto* main = new QVBoxLayout(this);
    main->setObjectName("mMainLyt");
    auto* row = new QHBoxLayout();
    row->setObjectName("mLanguagesLayout");
    auto* select = new QLabel(Tr("GCVAVPrefsLanguagesPane", "Select language"), this);
    select->setObjectName("mLanguagesSelectLabel");
    row->addWidget(select);
    mBox = new QComboBox(this);
    mBox->setObjectName("mLanguagesBox");
    row->addWidget(mBox);
    auto* restart = new QLabel(Tr("GCVAVPrefsLanguagesPane", "(requires restart)"), this);
    restart->setObjectName("mLanguagesRestartLabel");
    row->addWidget(restart);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    main->addLayout(row);
    main->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    GTable<GString> codes = GStringManager::GetLanguages();
    OrderLanguages(codes);
    GLanguageList* list = GLanguageList::GetInstance();
    // The name is what the user sees, while the code travels as item data. Selecting the current
    // language and storing the choice both go by the code, so the names may be translated freely.
    for (const GString& code : codes)
    {
        GString name;
        if (list != nullptr)
            list->GetLanguageName(code, name);
        mBox->addItem(GStringToQString(name), GStringToQString(code));
    }
    // A language that is not among the entries gives index -1, which leaves the box without a
    // selection.
    const QString current = GCVATMainTool::Get()->GetLanguageTool()->GetLanguage();
    mBox->setCurrentIndex(mBox->findData(current, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// The order of the two calls sets the order at the end. From deDE, jaJA, zhCN, frFR the first call
// gives deDE, zhCN, frFR, jaJA and the second deDE, frFR, jaJA, zhCN.
void GCVAVPrefsLanguagesPane::OrderLanguages(GTable<GString>& codes)
{
    MoveToEnd(codes, "jaJA");
    MoveToEnd(codes, "zhCN");
}

// With nothing selected the language tool gets an empty code.
void GCVAVPrefsLanguagesPane::StoreLanguage()
{
    const QString code = mBox->currentIndex() < 0 ? QString() : mBox->currentData(Qt::UserRole).toString();
    GCVATMainTool::Get()->GetLanguageTool()->SetLanguage(code);
}

GCVAVPrefsTimingPane::GCVAVPrefsTimingPane(QWidget* parent) : QGroupBox(parent)
{
    if (objectName().isEmpty())
        setObjectName("GCVAVPrefsTimingPane");
    resize(403, 172);
    setTitle(QString());
    auto* main = new QVBoxLayout(this);
    main->setObjectName("verticalLayout");
    const char* const context = "GCVAVPrefsTimingPane";
    mCleanConnections = AddRow("mCleanConnections", Tr(context, "Clean up closed connections older than"),
                               Tr(context, "hours"), mCleanField);
    auto* first = new QHBoxLayout();
    first->setObjectName("horizontalLayout");
    first->addWidget(mCleanConnections);
    first->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    first->setStretch(1, 1);
    main->addLayout(first);
    mWatchDatabases = AddRow(
        "mWatchDatabases", Tr(context, "Check changes in folders containing presets for distribution every"),
        Tr(context, "minutes"), mWatchField);
    auto* second = new QHBoxLayout();
    second->setObjectName("horizontalLayout_2");
    second->addWidget(mWatchDatabases);
    second->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    second->setStretch(1, 1);
    main->addLayout(second);
    main->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    setWindowTitle(Tr(context, "Preferences"));
    setContentsMargins(5, 5, 5, 5);
    main->setSpacing(0);
}

// Builds one line of check box, number field and unit, and hands the field back through the
// reference so the pane can read it later. The row, box, field and label have Qt parents, which
// delete them.
GQUICustomCheckableWidget* GCVAVPrefsTimingPane::AddRow(const char* name, const QString& text,
                                                        const QString& unit, QLineEdit*& field)
{
    auto* row = new GQUICustomCheckableWidget(this);
    row->setObjectName(name);
    auto* box = new QCheckBox(text, row);
    field = new QLineEdit(row);
    field->setFixedWidth(50);
    auto* validator = new GQUIIntValidator(field);
    // Only the lower bound is set here, which keeps negative intervals from being typed.
    validator->SetBottom(0);
    field->setValidator(validator);
    auto* label = new QLabel(unit, row);
    row->SetCheckBox(box);
    row->AddWidget(field);
    row->AddWidget(label);
    return row;
}

// Also runs after a failed read, so the fields then show what the unanswered record holds and not
// the server's values.
void GCVAVPrefsTimingPane::LoadTimingPane(const GCVATPreferences& preferences)
{
    mCleanConnections->GetCheckBox()->setChecked(preferences.cleanConnections);
    mCleanField->setText(QString::number(preferences.cleanConnectionsInterval));
    mWatchDatabases->GetCheckBox()->setChecked(preferences.watchDatabases);
    mWatchField->setText(QString::number(preferences.watchDatabasesInterval));
}

// The interval is stored even when its box is not ticked, so switching a task off does not lose
// its number. Only these four fields of the record are written.
void GCVAVPrefsTimingPane::StoreTimingPane(GCVATPreferences& preferences) const
{
    // Text that does not convert, or lies outside 32 bits, gives 0.
    preferences.cleanConnections = mCleanConnections->GetCheckBox()->isChecked();
    preferences.cleanConnectionsInterval = mCleanField->text().toInt(nullptr, 10);
    preferences.watchDatabases = mWatchDatabases->GetCheckBox()->isChecked();
    preferences.watchDatabasesInterval = mWatchField->text().toInt(nullptr, 10);
}

GCVAVPreferencesDialog::GCVAVPreferencesDialog(QWidget* parent) : GQUIWindow(GString(), kModal, parent)
{
    if (objectName().isEmpty())
        setObjectName("GCVAVPreferencesDialog");
    resize(648, 570);
    const char* const context = "GCVAVPreferencesDialog";
    auto* grid = new QGridLayout(this);
    grid->setObjectName("gridLayout");
    auto* categoriesLabel = new QLabel(Tr(context, "Category"), this);
    categoriesLabel->setObjectName("mCategoriesLabel");
    grid->addWidget(categoriesLabel, 0, 0);
    // The placeholder text is replaced when the constructor selects the first category below.
    mHeader = new QLabel(QStringLiteral("TextLabel"), this);
    mHeader->setObjectName("mPrefsGroupLabel");
    grid->addWidget(mHeader, 0, 1);
    mCategories = new QListWidget(this);
    mCategories->setObjectName("mCategories");
    mCategories->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    mCategories->setMinimumSize(160, 0);
    mCategories->setMaximumSize(160, 16777215);
    mCategories->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mCategories->setDropIndicatorShown(true);
    mCategories->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sorting is off while the entries are added so that they keep this order. Row numbers serve
    // as page numbers: row 0 is Languages and row 1 is Time Intervals, the order in which the
    // panes go into mStack.
    const bool sorting = mCategories->isSortingEnabled();
    mCategories->setSortingEnabled(false);
    mCategories->addItem(Tr(context, "Languages"));
    mCategories->addItem(Tr(context, "Time Intervals"));
    mCategories->setSortingEnabled(sorting);
    grid->addWidget(mCategories, 1, 0);
    auto* pages = new QVBoxLayout();
    pages->setObjectName("verticalLayout");
    pages->setSpacing(0);
    // Only the bottom margin of the layout's defaults is kept.
    const int bottom = pages->contentsMargins().bottom();
    pages->setContentsMargins(0, 0, 0, bottom);
    mStack = new QStackedWidget(this);
    mStack->setObjectName("mStack");
    mLanguages = new GCVAVPrefsLanguagesPane(mStack);
    mLanguages->setObjectName("mLanguagesTab");
    mStack->addWidget(mLanguages);
    mTiming = new GCVAVPrefsTimingPane(mStack);
    mTiming->setObjectName("mTimingTab");
    mStack->addWidget(mTiming);
    pages->addWidget(mStack);
    grid->addLayout(pages, 1, 1);
    mButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mButtons->setObjectName("mYesNo");
    grid->addWidget(mButtons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    GString product;
    if (GflApplicationInfo* info = GflApplicationInfo::GetInstance())
        info->GetFullProductName(product);
    setWindowTitle(Tr(context, "%1 Preferences").arg(GStringToQString(product)));

    // Must be connected before setCurrentRow below, since that first selection is what fills the
    // header. When no row is current, item gives null and the header keeps its text.
    connect(mCategories, &QListWidget::currentRowChanged, this,
            [this](int row)
            {
                mStack->setCurrentIndex(row);
                if (QListWidgetItem* item = mCategories->item(row))
                    mHeader->setText(item->text());
            });
    // OK runs this class's accept, which stores and sends. Cancel goes straight to reject, so
    // nothing edited in the panes is stored.
    connect(mButtons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(mButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    mStack->setCurrentIndex(0);
    mCategories->setCurrentRow(0);

    // Needs mTiming, which it fills. A failed read is reported from here, while the dialog is
    // still being constructed.
    ReadPreferences();
}

GCVAVPreferencesDialog::~GCVAVPreferencesDialog() = default;

// Reads into a fresh record, so values of an earlier attempt do not mix with the new answer. The
// result in mRead later decides whether accept may send anything.
void GCVAVPreferencesDialog::ReadPreferences()
{
    GCVATPreferences read;
    mRead = CallServer([](GCVAServiceSoap::QCManagerProxy& proxy, GCVAServiceSoap::Preferences& answer)
                       { return proxy.GetPreferences(answer); },
                       read, "Get preferences");
    mPreferences = read;
    if (!mRead)
        ReportConnectionFailure("Could not obtain preferences");
    mTiming->LoadTimingPane(mPreferences);
}

// After a successful read this does nothing: the fields and the copy stay as they are, and the
// server is not asked.
void GCVAVPreferencesDialog::ReadAgainIfNeeded()
{
    if (!mRead)
        ReadPreferences();
}

void GCVAVPreferencesDialog::accept()
{
    // Comes before the server part and does not depend on it, so the language is stored even when
    // the server cannot be reached.
    mLanguages->StoreLanguage();
    // Without the server's values the fields hold no choice of the
    // administrator's; sending them would overwrite the server's.
    if (mRead)
    {
        // Writes into the copy that was read, so whatever else it holds goes back as it came.
        mTiming->StoreTimingPane(mPreferences);
        // The call has to be given an int for its answer, but only its success matters here.
        int ignored = 0;
        const GCVATPreferences sent = mPreferences;
        const bool went = CallServer(
            [&sent](GCVAServiceSoap::QCManagerProxy& proxy, int& answer)
            {
                GCVAServiceSoap::Preferences preferences;
                ConvertClientPreferencesToSoap(sent, preferences);
                return proxy.SetPreferences(preferences, answer);
            },
            ignored, "Apply preferences");
        if (!went)
            ReportConnectionFailure("Could not apply preferences");
    }
    // Reached whether or not the sending worked: a failure is reported, and the dialog still
    // closes.
    QDialog::accept();
}
