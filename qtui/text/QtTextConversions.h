#pragma once

#include <QByteArray>
#include <QString>

#include "foundation/core/GBuffer.h"
#include "foundation/io/GInternedName.h"
#include "foundation/text/GString.h"

// Text between the foundation and Qt. Text crosses as UTF-16; every text that
// goes to Qt has its line ends (CR LF, CR, LF) made single line feeds.

QString GStringToQString(const GString& text);
// Line ends untouched; the result is in the Unicode (UTF-16) encoding.
GString QStringToGString(const QString& text);
// The string manager's text of the ID (empty when none has it).
QString StringIDToQString(int id);
QString StringIDToWrappedQString(int id);

// UTF-8 bytes up to the first NUL.
GBuffer QStringToUtf8Buffer(const QString& text);
// UTF-8 bytes up to the first NUL, line ends made line feeds.
QString BufferToQString(const GBuffer& bytes);
GBuffer QByteArrayToGBuffer(const QByteArray& bytes);
QByteArray GBufferToQByteArray(const GBuffer& bytes);

// A null string is a null handle, an empty string the empty entry.
GInternedName QStringToInternedName(const QString& text);
QString InternedNameToQString(const GInternedName& name);
