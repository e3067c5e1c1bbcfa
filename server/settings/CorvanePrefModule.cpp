#include "server/settings/CorvanePrefModule.h"

#include "foundation/files/GFileInStream.h"
#include "foundation/files/GFileSystem.h"
#include "foundation/io/GBin2TextStream.h"
#include "foundation/io/GBufferedInStreamDecorator.h"
#include "foundation/prefs/GDictBufferReader.h"
#include "foundation/text/GUTF8Encoding.h"
#include "protocol/management/conversions/ManagementMessages.h"
#include "server/core/GLngException.h"
#include "server/settings/CorvaneOutStream.h"

namespace
{
const char kBeginConfig[] = "#BEGINCONFIG";
const char kEndConfig[] = "#ENDCONFIG";

[[noreturn]] void ThrowCorrupted()
{
    throw GLngException(kMsgConfigurationTagNotFound, GString(kBeginConfig));
}

// Whether the file holds a word before its begin marker. Such a file would
// load as an empty database and the next save would overwrite it.
bool StartsWithSomethingElse(const GPathName& path)
{
    GFileInStream stream(path);
    GBufferedInStreamDecorator buffered(stream, 1024);
    GBin2TextStream reader(buffered, GUTF8Encoding::GetInstance());
    GString word;
    return reader.ReadWord(word) && !word.IsEmpty() && word != GString(kBeginConfig);
}
} // namespace

CorvanePrefModule::CorvanePrefModule(const GPathName& path)
    : GPrefModule(GUTF8Encoding::GetInstance()), mPath(path)
{
    try
    {
        Read();
    }
    catch (const GLngException&)
    {
        throw;
    }
    catch (const GException&)
    {
        ThrowCorrupted();
    }
}

CorvanePrefModule::~CorvanePrefModule() = default;

void CorvanePrefModule::Read()
{
    GetSections().RemoveAll();
    SetDirty(false);
    if (!GFileSystem::FileExists(mPath))
        return;
    if (StartsWithSomethingElse(mPath))
        ThrowCorrupted();
    GDictBufferReader<GBuffer, GString> reader(GetSections());
    reader.SetBeginMarker(GString(kBeginConfig));
    reader.SetEndMarker(GString(kEndConfig));
    // A file that breaks off keeps what was read before the break.
    (void)reader.Read(mPath, GetEncoding());
}

void CorvanePrefModule::Write()
{
    if (!IsDirty())
        return;
    CorvaneOutStream stream(mPath);
    WriteTo(stream, GetEncoding());
    stream.Finish();
    SetDirty(false);
}
