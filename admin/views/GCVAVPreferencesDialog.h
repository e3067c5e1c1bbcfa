#pragma once

// The preferences: the application's language and the server's two time
// intervals. The intervals are read from the server when the dialog is
// built and sent back at OK, but only once they have been read: after a
// failed read OK stores the language alone, and the next showing reads again.

#include "admin/records/GCVATPreferences.h"

#include "qtui/windows/GQUIWindow.h"

#include "foundation/core/GTable.h"
#include "foundation/text/GString.h"

#include <QGroupBox>

class GQUICustomCheckableWidget;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;

class GCVAVPrefsLanguagesPane : public QGroupBox
{
public:
    explicit GCVAVPrefsLanguagesPane(QWidget* parent = nullptr);

    void StoreLanguage();
    QComboBox* GetBox() const { return mBox; }

    // "jaJA", then "zhCN", moved to the end.
    static void OrderLanguages(GTable<GString>& codes);

private:
    QComboBox* mBox = nullptr;
};

class GCVAVPrefsTimingPane : public QGroupBox
{
public:
    explicit GCVAVPrefsTimingPane(QWidget* parent = nullptr);

    void LoadTimingPane(const GCVATPreferences& preferences);
    void StoreTimingPane(GCVATPreferences& preferences) const;

    GQUICustomCheckableWidget* GetCleanConnections() const { return mCleanConnections; }
    GQUICustomCheckableWidget* GetWatchDatabases() const { return mWatchDatabases; }
    QLineEdit* GetCleanField() const { return mCleanField; }
    QLineEdit* GetWatchField() const { return mWatchField; }

private:
    GQUICustomCheckableWidget* AddRow(const char* name, const QString& text, const QString& unit,
                                      QLineEdit*& field);

    GQUICustomCheckableWidget* mCleanConnections = nullptr;
    GQUICustomCheckableWidget* mWatchDatabases = nullptr;
    QLineEdit* mCleanField = nullptr;
    QLineEdit* mWatchField = nullptr;
};

class GCVAVPreferencesDialog : public GQUIWindow
{
public:
    explicit GCVAVPreferencesDialog(QWidget* parent = nullptr);
    ~GCVAVPreferencesDialog() override;

    void accept() override;
    // Reads the server's preferences again when the last read failed.
    void ReadAgainIfNeeded();
    bool HasServerPreferences() const { return mRead; }

    QListWidget* GetCategories() const { return mCategories; }
    QLabel* GetHeader() const { return mHeader; }
    QStackedWidget* GetStack() const { return mStack; }
    GCVAVPrefsLanguagesPane* GetLanguagesPane() const { return mLanguages; }
    GCVAVPrefsTimingPane* GetTimingPane() const { return mTiming; }
    QDialogButtonBox* GetButtons() const { return mButtons; }

private:
    void ReadPreferences();

    GCVATPreferences mPreferences;
    bool mRead = false;
    QListWidget* mCategories = nullptr;
    QLabel* mHeader = nullptr;
    QStackedWidget* mStack = nullptr;
    GCVAVPrefsLanguagesPane* mLanguages = nullptr;
    GCVAVPrefsTimingPane* mTiming = nullptr;
    QDialogButtonBox* mButtons = nullptr;
};
