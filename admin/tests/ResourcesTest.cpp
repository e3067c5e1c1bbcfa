/*
 * Checks the resources of the programs in three places: compiled in under ":/" paths, copied to
 * the folder beside the programs, and committed in the source tree. The compiled pictures exist
 * only while their resources are registered, so tests that read them call the init functions
 * themselves and the test that unregisters them registers them again. Expected bytes come from the
 * source tree, and the last test runs the generator script to show that it still produces that
 * tree.
 */
#include "admin/app/GCVAResources.h"
#include "qtui/about/GabResources.h"

#include "support/QtTestMain.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QProcess>
#include <QRegularExpression>
#include <QResource>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const QString kSources = QStringLiteral(QC_SOURCE_DIR "/resources");

// A file that cannot be opened reads as empty. Two missing files would therefore compare equal, so
// callers also need a check that something was read.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Needs four bytes from the given position on; callers check the size first.
quint32 BigEndian32(const QByteArray& bytes, int at)
{
    quint32 value = 0;
    // The cast matters where char is signed: a byte such as 0xFF would otherwise become negative
    // and set all the upper bits. The bytes 00 00 01 FF give 1 * 256 + 255 = 511, the height of
    // the splash picture.
    for (int i = 0; i < 4; ++i)
        value = value << 8 | static_cast<quint8>(bytes[at + i]);
    return value;
}

struct Picture
{
    QString resource;
    QString source; // below resources/qrc
    quint32 width;
    quint32 height;
    int colourType; // 2 RGB, 6 RGBA
};

std::vector<Picture> Pictures()
{
    std::vector<Picture> pictures{
        {":/QCVAResources/About.png", "QCVAResources/About.png", 228, 511, 2},
        {":/QCVAResources/Splash.png", "QCVAResources/Splash.png", 908, 511, 6},
    };
    // The icons share one folder, size and colour type, so a new icon needs just its name here.
    for (const char* icon : {"AddFile", "Warning", "RemoveItem", "UserGrey", "EditItem", "DuplicateItem",
                             "AddFolder", "Group", "User", "AddItem", "Refresh"})
        pictures.push_back({QString(":/QCVAVResources/%1.png").arg(icon),
                            QString("QCVAVResources/%1.png").arg(icon), 32, 32, 6});
    return pictures;
}

TEST(ApplicationResources, ThePicturesAreCompiledInUncompressedWithTheirSizesAndColourTypes)
{
    // Done here rather than relied on from another test, so that this one can run alone.
    GCVAInitResources();
    for (const Picture& picture : Pictures())
    {
        SCOPED_TRACE(picture.resource.toStdString());
        const QByteArray bytes = ReadAll(picture.resource);
        // A PNG starts with 8 bytes of signature, then the IHDR chunk: 4 for the length, 4 for the
        // type, 13 of data and 4 of checksum, 33 in all. More than that means that every fixed
        // position read below exists.
        ASSERT_GT(bytes.size(), 33);
        ASSERT_EQ(bytes.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
        ASSERT_EQ(bytes.mid(12, 4), QByteArray("IHDR"));
        // The width follows signature, length and type, 8 + 4 + 4 = 16, and the height comes 4
        // bytes later.
        EXPECT_EQ(BigEndian32(bytes, 16), picture.width);
        EXPECT_EQ(BigEndian32(bytes, 20), picture.height);
        EXPECT_EQ(static_cast<int>(bytes[24]), 8); // bits per channel
        EXPECT_EQ(static_cast<int>(bytes[25]), picture.colourType);
        EXPECT_EQ(QResource(picture.resource).compressionAlgorithm(), QResource::NoCompression);
        EXPECT_EQ(bytes, ReadAll(kSources + "/qrc/" + picture.source));
        // Decodes the picture too, since a correct header alone does not show that Qt can load it.
        const QImage image(picture.resource);
        EXPECT_EQ(image.size(), QSize(picture.width, picture.height));
    }
}

TEST(ApplicationResources, TheBusyIndicatorIsAnAnimatedLoopingGif)
{
    GabInitResources();
    EXPECT_EQ(QResource(":/Resources/indicator.gif").compressionAlgorithm(), QResource::NoCompression);
    QMovie movie(":/Resources/indicator.gif");
    ASSERT_TRUE(movie.isValid());
    EXPECT_GT(movie.frameCount(), 1);
    EXPECT_EQ(movie.loopCount(), -1); // for ever
    // Loads the first frame; before that currentImage has no picture to measure.
    ASSERT_TRUE(movie.jumpToFrame(0));
    EXPECT_EQ(movie.currentImage().size(), QSize(32, 32));
}

TEST(ApplicationResources, RegisteringTwiceAndUnregisteringTwiceIsHarmless)
{
    EXPECT_EQ(GabInitResources(), 1);
    EXPECT_EQ(GabInitResources(), 1);
    // One cleanup is enough after repeated registration, so calls are not counted and need not be
    // paired.
    EXPECT_EQ(GabCleanupResources(), 1);
    EXPECT_FALSE(QFile::exists(":/Resources/indicator.gif"));
    EXPECT_EQ(GabCleanupResources(), 1);
    EXPECT_EQ(GabInitResources(), 1);
    EXPECT_TRUE(QFile::exists(":/Resources/indicator.gif"));

    // A single call covers both the application's pictures and the icons of the views.
    GCVACleanupResources();
    EXPECT_FALSE(QFile::exists(":/QCVAResources/About.png"));
    EXPECT_FALSE(QFile::exists(":/QCVAVResources/User.png"));
    GCVACleanupResources();
    // Leaves the pictures registered for whatever runs later in the same process.
    GCVAInitResources();
    EXPECT_TRUE(QFile::exists(":/QCVAResources/About.png"));
    EXPECT_TRUE(QFile::exists(":/QCVAVResources/User.png"));
}

TEST(ApplicationResources, TheTreeLiesInTheResourcesFolderBesideThePrograms)
{
    for (const char* file : {"Help/enUS/PDF/License (enUS).pdf", "Licenses/license.txt"})
    {
        SCOPED_TRACE(file);
        const QByteArray copy = ReadAll(QStringLiteral(QC_RESOURCES_FOLDER "/") + file);
        // Rules out that both reads failed, which the comparison below would take for equal files.
        EXPECT_FALSE(copy.isEmpty());
        EXPECT_EQ(copy, ReadAll(kSources + "/" + file));
    }
    // The pictures are compiled in, so their folder must not be copied along with the rest.
    EXPECT_FALSE(QFile::exists(QStringLiteral(QC_RESOURCES_FOLDER "/qrc")));
}

// Every object that the cross-reference table names starts at its offset.
void ExpectValidCrossReferences(const QByteArray& pdf)
{
    ASSERT_TRUE(pdf.startsWith("%PDF-1."));
    ASSERT_TRUE(pdf.endsWith("%%EOF\n"));
    const QRegularExpression startRule("startxref\\n(\\d+)\\n%%EOF\\n$");
    // Latin-1 turns each byte into exactly one character, so binary parts of the document cannot
    // disturb the match.
    const QRegularExpressionMatch start = startRule.match(QString::fromLatin1(pdf));
    ASSERT_TRUE(start.hasMatch());
    const qsizetype xref = start.captured(1).toLongLong();
    ASSERT_LT(xref, pdf.size());
    ASSERT_EQ(pdf.mid(xref, 5), QByteArray("xref\n"));
    // End of the line after "xref", which holds the first object number and the count, such as "0
    // 8". The 5 skips the word and its line break.
    const qsizetype header = pdf.indexOf('\n', xref + 5);
    const QList<QByteArray> range = pdf.mid(xref + 5, header - xref - 5).split(' ');
    ASSERT_EQ(range.size(), 2);
    ASSERT_EQ(range[0], "0");
    const int count = range[1].toInt();
    ASSERT_GT(count, 4);
    // Table entries are exactly 20 bytes, so the trailer's place follows from the count: with 8
    // entries it starts 160 bytes after the header line.
    const QByteArray trailer = pdf.mid(header + 1 + count * 20);
    EXPECT_TRUE(trailer.startsWith("trailer\n<< /Size " + QByteArray::number(count) + " "))
        << trailer.left(40).toStdString();
    // Entry 0 heads the list of free objects and has no object behind it, which is why the loop
    // starts at 1.
    EXPECT_EQ(pdf.mid(header + 1, 20), QByteArray("0000000000 65535 f \n"));
    for (int number = 1; number < count; ++number)
    {
        // Object 3, for example, has its entry at bytes 60 to 79 of the table. The first ten
        // digits are its offset from the start of the document, where "3 0 obj" must stand.
        const QByteArray entry = pdf.mid(header + 1 + number * 20, 20);
        ASSERT_TRUE(entry.endsWith(" 00000 n \n")) << entry.toStdString();
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(number) + " 0 obj\n")) << number;
    }
}

TEST(ApplicationResources, TheLicenceAgreementIsAPdfWithValidOffsetsAndItsTitleInTheText)
{
    const QByteArray pdf = ReadAll(kSources + "/Help/enUS/PDF/License (enUS).pdf");
    ExpectValidCrossReferences(pdf);
    EXPECT_TRUE(pdf.contains("/Title (Quarlex Corvane License Agreement)"));
    // Tj is the operator that draws a text. Finding it like this requires the page content to be
    // stored uncompressed.
    EXPECT_TRUE(pdf.contains("(Quarlex Corvane License Agreement) Tj"));
    EXPECT_TRUE(pdf.contains("/Type /Catalog"));
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator walk(folder, QDir::Files, QDirIterator::Subdirectories);
    // Cuts off the folder and the slash after it, so that files of two trees can be compared by
    // name. The folder must be passed without a trailing slash.
    while (walk.hasNext())
        files.append(walk.next().mid(folder.size() + 1));
    // The iterator promises no order, and the lists are compared element by element.
    files.sort();
    return files;
}

TEST(ApplicationResources, TheGeneratorDrawsTheCommittedPicturesAgain)
{
    QTemporaryDir output(QString::fromStdString(QtTestHomeFolder()) + "/generated-XXXXXX");
    ASSERT_TRUE(output.isValid());
    QProcess generator;
    // Puts error output into the same stream, so that readAll shows the script's error messages on
    // a failure.
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(QC_SYSTEM_PYTHON, {QC_SOURCE_DIR "/tools/gen_resources.py", "--out", output.path()});
    // Waits up to four minutes. The result is also false when the interpreter could not be
    // started.
    ASSERT_TRUE(generator.waitForFinished(240000)) << generator.readAll().toStdString();
    // Comes before the exit code, which means nothing after a crash.
    ASSERT_EQ(generator.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAll().toStdString();

    QStringList committed = FilesBelow(kSources);
    // The .qrc lists are not made by the generator; the pictures they name are.
    committed.removeIf([](const QString& name) { return name.endsWith(".qrc"); });
    const QStringList generated = FilesBelow(output.path());
    // A file that is missing or extra on either side stops the test here, so each name below
    // exists in both trees.
    ASSERT_EQ(generated, committed);
    for (const QString& name : generated)
    {
        SCOPED_TRACE(name.toStdString());
        const QString mine = output.filePath(name);
        const QString theirs = kSources + "/" + name;
        if (name.endsWith(".png") || name.endsWith(".gif"))
        {
            // Pixels, frame by frame: the encoder's bytes may differ.
            QImageReader a(mine);
            QImageReader b(theirs);
            ASSERT_EQ(a.imageCount(), b.imageCount());
            // The count can be 0 for a format without animation, and the one picture must still be
            // compared then.
            for (int frame = 0; frame < std::max(1, a.imageCount()); ++frame)
            {
                // Each read moves its reader on to the next frame, so both have to be called once
                // per round to stay in step.
                const QImage first = a.read();
                const QImage second = b.read();
                ASSERT_FALSE(first.isNull());
                EXPECT_EQ(first, second) << "frame " << frame;
            }
        }
        else
        {
            // Documents and texts have no such encoder in between and must match byte for byte.
            EXPECT_EQ(ReadAll(mine), ReadAll(theirs));
        }
    }
}

} // namespace
