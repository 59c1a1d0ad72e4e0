// The safe opener over special files, every file type refusing a pipe at once, and the causes a
// failed save or a save that cannot fit tells.
#include "core/common/AtomicSave.h"
#include "core/common/SafeFile.h"
#include "core/project/ProjectFile.h"
#include "core/materials/MaterialFile.h"

#include "FileTestSupport.h"
#include "core/app/SettingsFile.h"
#include "core/instrument/LiveScreen.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace ultrik2 {
namespace {

using test::FileSizeLimit;

// Runs `open` in a thread of its own. One still blocked after 5 s fails the test and is then
// released by a writer on the pipe, so a blocking open shows as a failure, not as a hung test.
template <typename F>
auto withinDeadline(const QString& fifo, F open)
{
    auto result = std::async(std::launch::async, open);
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "blocked on a pipe without a writer";
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
    }
    return result.get();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class SafeFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
};

TEST_F(SafeFile, SpecialFilesAreRefusedAtOnceWithTheirCause)
{
    constexpr qint64 kLimit = 100;
    write(path("full"), QByteArray(kLimit, 'a'));
    write(path("over"), QByteArray(kLimit + 1, 'a'));
    write(path("secret"), "x");
    ASSERT_EQ(::chmod(QFile::encodeName(path("secret")).constData(), 0), 0);

    const struct {
        QString path;
        FileCause cause;
    } cases[] = {
        {fifo, FileCause::NotRegular}, // no writer: a blocking open would never return
        {QStringLiteral("/dev/null"), FileCause::NotRegular},
        {dir.path(), FileCause::Folder},
        {path("missing"), FileCause::NotFound},
        {path("full/inside"), FileCause::NotFound},
        {dir.filePath(QString(300, u'n')), FileCause::NameTooLong},
        {path("over"), FileCause::TooLarge},
        {path("secret"), FileCause::NoPermission},
        {path("full"), FileCause::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        if (c.cause == FileCause::NoPermission && ::geteuid() == 0)
            continue; // the superuser reads it anyway
        const FileContent content = withinDeadline(fifo, [&] { return readRegularFile(c.path, kLimit); });
        EXPECT_EQ(content.cause, c.cause);
        EXPECT_EQ(content.bytes.size(), c.cause == FileCause::None ? kLimit : 0);
    }
}

TEST_F(SafeFile, EveryFileTypeRefusesAPipeAtOnce)
{
    const MaterialLoadResult material = withinDeadline(fifo, [&] { return readMaterialFile(fifo); });
    EXPECT_EQ(material.outcome, MaterialLoadOutcome::Unreadable);
    EXPECT_EQ(material.cause, FileCause::NotRegular);

    const ProjectLoadResult project = withinDeadline(fifo, [&] { return loadProjectImage(fifo); });
    EXPECT_EQ(project.outcome, ProjectLoadOutcome::ReadError);
    EXPECT_EQ(project.fault, ProjectFault::NotRegular);

    EXPECT_FALSE(withinDeadline(fifo, [&] { return readSettingsFile(fifo); }).has_value());
}

TEST_F(SafeFile, FailedSaveTellsItsCauseAndKeepsWhatWasThere)
{
    const QByteArray old = "old content";
    const QByteArray replacement(1000, 'n');
    const QString kept = path("kept");
    write(kept, old);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString locked = path("locked/file");
    write(locked, old);
    ASSERT_EQ(::chmod(QFile::encodeName(path("locked")).constData(), 0555), 0);

    const struct {
        const char* what;
        QString path;
        FileCause cause;
        rlim_t sizeLimit;
    } cases[] = {
        {"folder missing", path("no/such/file"), FileCause::FolderNotFound, RLIM_INFINITY},
        {"a folder", dir.path(), FileCause::Folder, RLIM_INFINITY},
        {"a device", QStringLiteral("/dev/null"), FileCause::NotRegular, RLIM_INFINITY},
        {"file-size limit", kept, FileCause::SizeLimit, 100},
        {"folder not writable", locked, FileCause::FolderNotWritable, RLIM_INFINITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.cause == FileCause::FolderNotWritable && ::geteuid() == 0)
            continue; // the superuser writes anyway
        const FileSizeLimit limit(c.sizeLimit);
        EXPECT_EQ(saveAtomically(c.path, replacement), SaveOutcome::failed(c.cause));
    }
    ::chmod(QFile::encodeName(path("locked")).constData(), 0755);
    QFile before(kept);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), old);
    before.close();
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("kept"), QStringLiteral("pipe")}));

    // The same save without the fault replaces the file and keeps its permissions.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    EXPECT_EQ(saveAtomically(kept, replacement), SaveOutcome::done());
    QFile after(kept);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), replacement);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A folder lets any of its files be replaced by a rename, so the file's own mode must be asked: a
// file the user made read-only is refused by every save, and stays as it was.
TEST_F(SafeFile, EverySaveRefusesAWriteProtectedFileAndKeepsIt)
{
    const QByteArray old = "the user's own copy";
    const QDateTime moment(QDate(2024, 3, 5), QTime(10, 20, 30));
    const BitmapFileImage bitmap{};
    const struct {
        const char* what;
        std::function<SaveOutcome(const QString&)> save;
    } saves[] = {
        {"bytes", [](const QString& p) { return saveAtomically(p, QByteArrayView("new")); }},
        {"project", [&](const QString& p) { return saveProjectImage(p, ProjectImage{}, moment); }},
        {"material file", [](const QString& p) { return writeMaterialFile(p, QByteArray(3000, 'm')); }},
        {"settings", [&](const QString& p) { return writeSettingsFile(p, encodeSettingsFile(AppSettings{}, moment)); }},
        {"screenshot", [&](const QString& p) { return writeBitmapFile(p, bitmap); }},
    };
    const QString target = path("protected");
    for (const mode_t mode : {mode_t(0444), mode_t(0400), mode_t(0)}) {
        write(target, old);
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), mode), 0);
        for (const auto& s : saves) {
            SCOPED_TRACE(testing::Message() << s.what << " over mode " << std::oct << mode);
            EXPECT_EQ(s.save(target), SaveOutcome::failed(FileCause::WriteProtected));
            EXPECT_EQ(roomForFile(target, 0), FileCause::WriteProtected);
        }
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), old);
    }
    // Through a link the file it names is asked.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
    ASSERT_TRUE(QFile::link(target, path("link")));
    EXPECT_EQ(saveAtomically(path("link"), QByteArrayView("new")), SaveOutcome::failed(FileCause::WriteProtected));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("link"), QStringLiteral("pipe"), QStringLiteral("protected")}))
        << "no temporary file is left";
    EXPECT_EQ(textFor(fileCauseText(FileCause::WriteProtected), Language::Russian),
              QStringLiteral("файл защищён от записи"));

    // A file writable by its owner only is the owner's to replace.
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    EXPECT_EQ(roomForFile(target, 0), FileCause::None);
    EXPECT_EQ(saveAtomically(target, QByteArrayView("new")), SaveOutcome::done());
}

TEST_F(SafeFile, RoomForAFileIsKnownBeforeItIsWritten)
{
    const FileSizeLimit limit(1 << 20);
    EXPECT_EQ(roomForFile(path("no/such/file"), 0), FileCause::FolderNotFound);
    EXPECT_EQ(roomForFile(path("big"), (1 << 20) + 1), FileCause::SizeLimit);
    EXPECT_EQ(roomForFile(path("fits"), 1 << 20), FileCause::None);
    const FileSizeLimit unlimited(RLIM_INFINITY);
    EXPECT_EQ(roomForFile(path("huge"), std::uint64_t(1) << 62), FileCause::NoSpace);
}

} // namespace
} // namespace ultrik2
