#pragma once

#include <QSettings>
#include <QString>

#include <memory>

// The window-geometry file (Qt's INI format), opened for one save or restore
// and dropped right after. Without a path (no settings folder) nothing is
// read and nothing is written. The file is private to the user: its folder is
// made 0700 and the file 0600 before the first write, and Qt's rewrite of the
// file keeps that mode.
class GQUIGeometryFile
{
public:
    // The path of GetUIGeometrySettingsPath as text; empty when there is none.
    static QString GetPath();

    // Null when the path is empty.
    static std::unique_ptr<QSettings> OpenForReading(const QString& path);
    // Null when the path is empty or its folder or file cannot be prepared.
    static std::unique_ptr<QSettings> OpenForWriting(const QString& path);

private:
    static bool Prepare(const QString& path);
};

// The path of the window-geometry file, as text.
QString GetUIGeometrySettingsFileName();
