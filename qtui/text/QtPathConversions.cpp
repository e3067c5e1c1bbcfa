/*
 * Passes path names through the text converters, using either the stored text or the native form.
 */
#include "qtui/text/QtPathConversions.h"

#include "qtui/text/QtTextConversions.h"

QString GPathNameToQString(const GPathName& path)
{
    return GStringToQString(path.GetString());
}

QString PathToQString(const GPathName& path)
{
    // An empty path returns here, so GetNativePath is not called for it.
    if (path.IsEmpty())
        return QString();
    return GStringToQString(path.GetNativePath());
}

GString PathToGString(const GPathName& path)
{
    if (path.IsEmpty())
        return GString();
    return path.GetNativePath();
}

GPathName QStringToGPathName(const QString& text)
{
    return GPathName(QStringToGString(text));
}
