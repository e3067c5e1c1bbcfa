#pragma once

// Decides the interface language once, when the tool layer starts: the
// stored code (or one chosen from the system's preferred languages, then
// stored) selects the string files and the Qt translations in
// "Resources/Lng". A new choice is stored for the next start.

#include <QObject>
#include <QString>

class QSettings;

class GCVATLanguageTool : public QObject
{
public:
    static constexpr const char* kLanguageFolderName = "Lng";
    static constexpr const char* kLanguageCacheFileName = "Languages.dat";

    // Does the whole choice; the settings stay the caller's.
    GCVATLanguageTool(QSettings* settings, QObject* parent = nullptr);
    // No further string files are loaded on demand.
    ~GCVATLanguageTool() override;

    // The stored code; when none is stored, one is chosen and stored.
    QString GetLanguage();
    // Stored for the next start; the running interface keeps its language.
    void SetLanguage(const QString& code);

private:
    void InstallTranslation(const QString& folder, const char* prefix, const QString& code);

    QSettings* mSettings;
};
