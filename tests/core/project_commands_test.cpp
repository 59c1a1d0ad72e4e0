// Saving and loading the project with the store, and the project commands over scripted prompts.
#include "core/project/ProjectStore.h"
#include "core/results/ProjectCaption.h"

#include "FileTestSupport.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "core/app/Folders.h"
#include "core/app/MessageLog.h"
#include "core/app/ProjectCommands.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>
#include <signal.h>
#include <sys/resource.h>

using namespace ultrik2;

namespace {

// Builds one stored record whose series key is `key` and whose result value is the key plus a half
// (key 7 gives 7.5), with a fixed date and time. stampChecksums comes last in the chain, after
// every other field has been set.
MeasurementRecord makeRecord(std::uint32_t key, std::uint8_t position = 1, std::uint8_t size = 1,
                             std::uint8_t quantity = 0)
{
    MeasurementRecord r;
    RecordWriter(r)
        .setSeriesKey(key)
        .setSeriesPosition(position)
        .setSeriesSize(size)
        .setQuantity(quantity)
        .setResultValue(float(key) + 0.5f)
        .setDate(20, 4, 2023)
        .setTime(15, 30, 5)
        .stampChecksums();
    return r;
}

// Imports cells of `keys` as a read from instrument (model, serial) would.
void importKeys(ProjectStore& store, std::initializer_list<std::uint32_t> keys, std::uint8_t model = 1,
                std::uint16_t serial = 123)
{
    // The views are built over `records`, which stays alive until importCells returns. A failed
    // ASSERT here only leaves this helper, so the calling test carries on after the failure.
    std::vector<MeasurementRecord> records;
    for (std::uint32_t k : keys)
        records.push_back(makeRecord(k));
    std::vector<RecordView> views(records.begin(), records.end());
    // The cells arrive as coming from the instrument of this model byte and serial; the tests rely
    // on that pair to tell one instrument from another.
    ASSERT_FALSE(store.importCells(views, InstrumentId::fromModelByte(model, serial)).refused);
}

// Walks every slot up to cellSlotCount and skips the empty ones, so the keys come out in slot
// order with the gaps closed.
std::vector<std::uint32_t> keysOf(const ProjectStore& store)
{
    std::vector<std::uint32_t> keys;
    for (std::size_t i = 0; i < store.cellSlotCount(); ++i)
        if (const MeasurementCell* c = store.cell(i))
            keys.push_back(RecordView(c->record).seriesKey());
    return keys;
}

QByteArray fileBytes(const QString& path)
{
    // An unreadable or missing file gives an empty array, so a missing file compares equal to an
    // empty one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    // True only when the file opens and every byte is written; a short write counts as a failure.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The fixed clock for every command and save: 20 April 2023, 15:30:05. The default file name keeps
// only hours and minutes, as in 230420.1530.
const QDateTime kMoment(QDate(2023, 4, 20), QTime(15, 30, 5));

// Fixture around one ProjectCommands. Its callbacks read `selected` as the current instrument,
// record each read request in `reads`, and return kMoment as the time. Scripted prompts supply
// every answer and dialog choice.
class ProjectTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ProjectStore store;
    ProjectFolders folders;
    MessageLog log;
    test::ScriptedPrompts prompts;
    // Tests reassign this to change or remove the connected instrument before a command runs.
    SelectedDevice selected{QStringLiteral("/dev/pts/7"), InstrumentId{1, 123}};
    std::vector<SelectedDevice> reads;
    // Declared after every member it refers to, so those members already exist when it is built.
    // The documents folder is a "docs" folder under the temporary directory.
    ProjectCommands commands{store,
                             folders,
                             dir.path() + QStringLiteral("/docs/"),
                             log,
                             prompts,
                             {[this] { return selected; }, [this](const SelectedDevice& d) { reads.push_back(d); },
                              [] { return kMoment; }}};

    // Runs after each test and checks every open and save dialog the scripted prompts recorded,
    // whichever command asked for it.
    void TearDown() override
    {
        // Every file dialog of the project commands is about project files.
        for (const auto& d : prompts.openDialogs) {
            EXPECT_EQ(d.title, Text::DialogOpen);
            EXPECT_EQ(d.filter, Text::ProjectFileFilter);
        }
        for (const auto& d : prompts.saveDialogs) {
            EXPECT_EQ(d.title, Text::DialogSaveAs);
            EXPECT_EQ(d.filter, Text::ProjectFileFilter);
        }
    }

    void SetUp() override
    {
        // A fatal failure here stops the test before its body runs, so no test writes outside a
        // valid temporary directory.
        ASSERT_TRUE(dir.isValid());
        // The current projects folder is the temporary directory itself. The folder used before
        // the last device choice is a "previous" folder under it, and the dialogs of the read and
        // close checks are expected there.
        folders.projectsFolder = dir.path() + QStringLiteral("/");
        folders.previousProjectsFolder = dir.path() + QStringLiteral("/previous/");
    }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QStringList logTexts() const
    {
        // section(": ", 1) drops everything up to the first ": " and keeps the rest. A message
        // such as "Ошибка записи файла ''x.ultrik2'': папка не найдена" therefore keeps its inner
        // separator.
        QStringList texts;
        for (const QString& line : log.history())
            texts << line.section(QStringLiteral(": "), 1);
        return texts;
    }

    // A saved project of instrument 123 with keys 1 and 2, a comment and a note.
    QString savedProject(const char* name)
    {
        // Saved from a separate store and folder set, so the fixture's store, folders and log stay
        // untouched. EXPECT rather than ASSERT lets the path come back even when the save fails.
        ProjectStore other;
        ProjectFolders f;
        importKeys(other, {1, 2});
        other.setComment(QStringLiteral("Мост, опора 3"));
        other.storeNote(ResultTab::Strength, 1, QStringLiteral("Заметка"));
        const QString p = path(name);
        EXPECT_EQ(saveProjectFile(other, f, p, kMoment), SaveOutcome::done());
        return p;
    }
};

// --- Names ------------------------------------------------------------------------------------

TEST(ProjectNames, DefaultFileName)
{
    // A serial below 1000 is padded to three digits (5 gives 005). Seconds never reach the name.
    EXPECT_EQ(defaultProjectFileName(kMoment, 123), QStringLiteral("230420.1530_123.ultrik2"));
    EXPECT_EQ(defaultProjectFileName(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 59)), 2055),
              QStringLiteral("240102.0304_A007.ultrik2"));
    EXPECT_EQ(defaultProjectFileName(QDateTime(QDate(2030, 12, 31), QTime(23, 59)), 5),
              QStringLiteral("301231.2359_005.ultrik2"));
}

TEST(ProjectNames, ExtensionIsAppendedUnlessExactlyPresent)
{
    // The extension counts as present only when the name ends in exactly ".ultrik2". An upper-case
    // ending, or ".ultrik2" followed by another suffix, still gets ".ultrik2" appended.
    const struct {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/p/report.txt", "/p/report.txt.ultrik2"},
        {"/p/REPORT.ULTRIK2", "/p/REPORT.ULTRIK2.ultrik2"},
        {"/p/bridge", "/p/bridge.ultrik2"},
        {"/p/bridge.ultrik2", "/p/bridge.ultrik2"},
        {"/p/a.ultrik2.bak", "/p/a.ultrik2.bak.ultrik2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withProjectExtension(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.written)) << c.chosen;
}

// --- Save and load with the store -------------------------------------------------------------

TEST_F(ProjectTest, SaveThenLoadGivesTheSameProject)
{
    // Three cells in the order 7, 5, 9; the keys must come back in that same slot order after the
    // load.
    importKeys(store, {7, 5, 9});
    store.setComment(QStringLiteral("Описание проекта"));
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 1, QStringLiteral("Короткая")));
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 2, QString(600, QChar(u'ж')))); // beyond one length byte
    int captions = 0;
    // Counts captionChanged signals, so the check below proves the save emitted at least one.
    QObject::connect(&store, &ProjectStore::captionChanged, [&] { ++captions; });

    // With the folder cleared, the check after the save shows that a successful save sets it to
    // the file's own folder, with a trailing slash.
    folders.projectsFolder.clear();
    const QString p = dir.filePath(QStringLiteral("sub/Мост.ultrik2"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    EXPECT_EQ(saveProjectFile(store, folders, p, kMoment), SaveOutcome::done());
    EXPECT_FALSE(store.projectState().modified);
    EXPECT_TRUE(store.projectState().hasFile);
    EXPECT_EQ(store.projectState().projectPath, p);
    EXPECT_EQ(folders.projectsFolder, dir.path() + QStringLiteral("/sub/"));
    EXPECT_GE(captions, 1);
    EXPECT_TRUE(projectCaption(store, Language::English).endsWith(QStringLiteral(", file Мост")));

    ProjectStore loaded;
    ProjectFolders f;
    // A cell of a different instrument (model 0, serial 5); the load must replace both the cell
    // and the instrument.
    importKeys(loaded, {100}, 0, 5); // replaced by the load
    EXPECT_EQ(loadProjectFile(loaded, f, p, log, prompts), ProjectLoadOutcome::Loaded);
    EXPECT_EQ(keysOf(loaded), keysOf(store));
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(0, std::memcmp(loaded.cell(i)->record.bytes.data(), store.cell(i)->record.bytes.data(), kRecordSize));
    EXPECT_EQ(loaded.comment(), QStringLiteral("Описание проекта"));
    EXPECT_EQ(loaded.noteText(ResultTab::Strength, 1), QStringLiteral("Короткая"));
    EXPECT_EQ(loaded.noteText(ResultTab::Strength, 2), QString(600, QChar(u'ж')));
    EXPECT_EQ(loaded.deviceModel(), 1);
    EXPECT_EQ(loaded.deviceSerial(), 123);
    EXPECT_EQ(loaded.seriesCount(), 3);
    EXPECT_TRUE(loaded.listsBuilt());
    EXPECT_FALSE(loaded.projectState().modified);
    EXPECT_TRUE(loaded.projectState().hasFile);
    EXPECT_EQ(loaded.projectState().projectPath, p);
    EXPECT_EQ(f.projectsFolder, dir.path() + QStringLiteral("/sub/"));
    // saveProjectFile takes no log, so the load is the only entry.
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Считан файл ''Мост.ultrik2''")});
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ProjectTest, FailedSaveKeepsTheOldFileAndTheProjectState)
{
    // An existing valid file at the target path; a save that fails must leave these bytes as they
    // are.
    const QString p = savedProject("kept.ultrik2");
    const QByteArray before = fileBytes(p);
    importKeys(store, {1, 2, 3, 4, 5, 6});
    const QString oldFolder = folders.projectsFolder;

    // The new file cannot grow past 64 KiB: every write beyond fails.
    const SaveOutcome outcome =
        test::withFileSizeLimit(64 * 1024, [&] { return saveProjectFile(store, folders, p, kMoment); });

    EXPECT_EQ(outcome, SaveOutcome::failed(FileCause::SizeLimit));
    EXPECT_EQ(fileBytes(p), before);
    EXPECT_TRUE(store.projectState().modified);
    // The store had no file before, and a failed save leaves it without one: no path, and still
    // modified.
    EXPECT_FALSE(store.projectState().hasFile);
    EXPECT_TRUE(store.projectState().projectPath.isEmpty());
    EXPECT_EQ(folders.projectsFolder, oldFolder);
    // Only the old file is in the folder, so the failed save left no partial or extra file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.ultrik2")});

    // A path inside a folder that does not exist fails before anything is written.
    EXPECT_EQ(saveProjectFile(store, folders, path("missing/x.ultrik2"), kMoment),
              SaveOutcome::failed(FileCause::FolderNotFound));
    EXPECT_FALSE(store.projectState().hasFile);
}

TEST_F(ProjectTest, RefusedFileLeavesTheProjectUntouched)
{
    const QString good = savedProject("good.ultrik2");
    const QByteArray bytes = fileBytes(good);
    // Where the test expects the cells to start: 204 bytes plus the comment's QString length. The
    // comment has 13 characters, so cells start at 217 and the flipped byte sits at 40217.
    const std::size_t cellsAt = 204 + QStringLiteral("Мост, опора 3").size();
    struct Case {
        const char* name;
        QByteArray content;
    };
    std::vector<Case> cases;
    QByteArray b = bytes;
    b[qsizetype(cellsAt + 40000)] = char(b[qsizetype(cellsAt + 40000)] ^ 0x10); // inside the second cell
    cases.push_back({"cell.ultrik2", b});
    b = bytes;
    b[qsizetype(bytes.size() - 6)] = char(b[qsizetype(bytes.size() - 6)] ^ 0x01); // inside the note
    cases.push_back({"note.ultrik2", b});
    // One extra zero byte at the end is enough for the file to be refused as damaged.
    cases.push_back({"longer.ultrik2", bytes + QByteArray(1, '\0')});
    // 203 bytes is below the 204 bytes that come before the comment, and this is the only case
    // reported as too short.
    cases.push_back({"short.ultrik2", bytes.left(203)});
    b = bytes;
    // Changing only the first byte of the file makes it refused as damaged.
    b[0] = 'u';
    cases.push_back({"magic.ultrik2", b});

    // A recognisable old state: one cell, a comment, a file path and a folder. Each refused load
    // must leave all of it unchanged.
    importKeys(store, {42});
    store.setComment(QStringLiteral("моё"));
    store.projectState().modified = false;
    store.projectState().hasFile = true;
    store.projectState().projectPath = QStringLiteral("/old/project.ultrik2");
    folders.projectsFolder = QStringLiteral("/old/");

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path(c.name);
        ASSERT_TRUE(writeBytes(p, c.content));
        // Cleared for each case so the message check sees only this load's message. fileMessages
        // is not cleared, so only its last entry is checked.
        prompts.messages.clear();
        EXPECT_EQ(loadProjectFile(store, folders, p, log, prompts), ProjectLoadOutcome::NotAccepted);
        // The cause follows the file name.
        const QString cause = std::string_view(c.name) == "short.ultrik2" ? QStringLiteral("файл слишком короткий")
                                                                          : QStringLiteral("файл повреждён");
        EXPECT_EQ(log.latest(), QStringLiteral("Ошибка чтения файла ''") + QString::fromUtf8(c.name)
                                    + QStringLiteral("'': ") + cause);
        EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgProjectReadError});
        // The message window names the file and the cause as the log does.
        EXPECT_EQ(prompts.fileMessages.back(), QStringLiteral("Ошибка чтения файла проекта ''")
                                                   + QString::fromUtf8(c.name) + QStringLiteral("'': ") + cause);
        EXPECT_EQ(keysOf(store), std::vector<std::uint32_t>{42});
        EXPECT_EQ(store.comment(), QStringLiteral("моё"));
        EXPECT_EQ(store.projectState().projectPath, QStringLiteral("/old/project.ultrik2"));
        EXPECT_TRUE(store.projectState().hasFile);
        EXPECT_EQ(folders.projectsFolder, QStringLiteral("/old/"));
    }

    prompts.messages.clear();
    // The optional out-parameter gives the detailed cause. A missing file is a ReadError, unlike
    // the damaged files, which are NotAccepted.
    ProjectFault fault = ProjectFault::None;
    EXPECT_EQ(loadProjectFile(store, folders, path("absent.ultrik2"), log, prompts, &fault),
              ProjectLoadOutcome::ReadError);
    EXPECT_EQ(fault, ProjectFault::NotFound);
    EXPECT_EQ(log.latest(), QStringLiteral("Ошибка чтения файла ''absent.ultrik2'': файл не найден"));
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgProjectReadError});
    EXPECT_EQ(prompts.fileMessages.back(),
              QStringLiteral("Ошибка чтения файла проекта ''absent.ultrik2'': файл не найден"));
    EXPECT_EQ(keysOf(store), std::vector<std::uint32_t>{42});
}

// --- New and Open -----------------------------------------------------------------------------

TEST_F(ProjectTest, NewProject)
{
    // An empty store makes New do nothing and log nothing.
    commands.newProject(); // empty: nothing at all
    EXPECT_TRUE(log.history().isEmpty());

    store.setComment(QStringLiteral("x"));
    commands.newProject(); // a comment alone is cleared without a question
    EXPECT_TRUE(store.comment().isEmpty());
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Создан новый проект")});
    EXPECT_TRUE(prompts.questions.empty());

    // Unsaved results: Yes, then the Save As dialog is cancelled: nothing changes.
    importKeys(store, {1});
    // answers holds the Yes/No replies in order, and an empty string in saveChoices stands for a
    // cancelled dialog. Cancelling the save cancels New itself.
    prompts.answers = {true};
    prompts.saveChoices = {QString()};
    commands.newProject();
    EXPECT_EQ(store.cellCount(), 1);
    EXPECT_EQ(commands.saveAsResult(), SaveOutcome::cancelled());

    // No: discarded.
    prompts.answers = {false};
    commands.newProject();
    EXPECT_EQ(store.cellCount(), 0);
    EXPECT_EQ(logTexts().last(), QStringLiteral("Создан новый проект"));

    // Yes with a file: saved there first, then emptied.
    const QString p = path("n.ultrik2");
    importKeys(store, {3});
    // Once the store has its own file, New with Yes saves there without a dialog, so no
    // saveChoices are queued. Reading the file back gives keys 3 and 4.
    ASSERT_EQ(saveProjectFile(store, folders, p, kMoment), SaveOutcome::done());
    importKeys(store, {4});
    prompts.answers = {true};
    commands.newProject();
    EXPECT_EQ(store.cellCount(), 0);
    // The last two log lines: the save comes before the new-project entry.
    EXPECT_EQ(logTexts().mid(logTexts().size() - 2),
              (QStringList{QStringLiteral("Сохранен файл ''n.ultrik2''"), QStringLiteral("Создан новый проект")}));
    ProjectStore check;
    ProjectFolders f;
    ASSERT_EQ(loadProjectFile(check, f, p, log, prompts), ProjectLoadOutcome::Loaded);
    EXPECT_EQ(keysOf(check), (std::vector<std::uint32_t>{3, 4}));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ProjectTest, NewStopsWhenTheSaveFails)
{
    importKeys(store, {1});
    prompts.answers = {true};
    // No extension is given; the logged name shows it was appended before the folder was found
    // missing.
    prompts.saveChoices = {path("no/such/folder/x")};
    commands.newProject();
    EXPECT_EQ(store.cellCount(), 1);
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Ошибка записи файла ''x.ultrik2'': папка не найдена")});
    EXPECT_TRUE(prompts.messages.empty()); // New reports in the log only
}

TEST_F(ProjectTest, OpenProject)
{
    const QString p = savedProject("open.ultrik2");
    importKeys(store, {9});

    // No, then the dialog is cancelled: the project stays.
    prompts.answers = {false};
    // No to the save question, then a cancelled open dialog; the dialog opens in the current
    // projects folder.
    prompts.openChoices = {QString()};
    commands.openProject();
    EXPECT_EQ(keysOf(store), std::vector<std::uint32_t>{9});
    EXPECT_EQ(prompts.openDialogs.back().folder, folders.projectsFolder);

    prompts.answers = {false};
    prompts.openChoices = {p};
    commands.openProject();
    EXPECT_EQ(keysOf(store), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(store.comment(), QStringLiteral("Мост, опора 3"));
    EXPECT_EQ(logTexts().last(), QStringLiteral("Считан файл ''open.ultrik2''"));

    // A loaded project is not modified: no question before the next Open.
    prompts.openChoices = {QString()};
    commands.openProject();
    // One question for each of the first two Opens. The third asks nothing because the project
    // just loaded is not modified.
    EXPECT_EQ(prompts.questions.size(), 2u);
}

// --- Save and Save As -------------------------------------------------------------------------

TEST_F(ProjectTest, SaveWithoutCellsSaysNoData)
{
    // A comment without cells counts as nothing to save for both Save and Save As, and neither
    // opens a dialog.
    store.setComment(QStringLiteral("только описание"));
    commands.saveProject();
    commands.saveProjectAs();
    EXPECT_EQ(prompts.messages, (std::vector<Text>{Text::MsgNoDataToSave, Text::MsgNoDataToSave}));
    EXPECT_TRUE(prompts.saveDialogs.empty());
    EXPECT_EQ(commands.saveAsResult(), SaveOutcome::nothingToSave());
}

TEST_F(ProjectTest, SaveGoesThroughSaveAsOnceAndReportsOnce)
{
    importKeys(store, {1});
    prompts.saveChoices = {path("report.txt")};
    commands.saveProject();
    ASSERT_EQ(prompts.saveDialogs.size(), 1u);
    // With no file yet, Save opens the dialog with the default name built from the clock and
    // serial 123, in the projects folder.
    EXPECT_EQ(prompts.saveDialogs[0].suggestedName, QStringLiteral("230420.1530_123.ultrik2"));
    EXPECT_EQ(prompts.saveDialogs[0].folder, dir.path() + QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo::exists(path("report.txt.ultrik2")));
    EXPECT_FALSE(QFileInfo::exists(path("report.txt")));
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Сохранен файл ''report.txt.ultrik2''")});
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgProjectSaved});
    EXPECT_EQ(store.projectState().projectPath, path("report.txt.ultrik2"));

    // Now it has a file: Save writes there without a dialog.
    importKeys(store, {2});
    // Now the store has a file, so Save writes there with no second dialog, one more message and
    // one more log line.
    commands.saveProject();
    EXPECT_EQ(prompts.saveDialogs.size(), 1u);
    EXPECT_FALSE(store.projectState().modified);
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(logTexts().size(), 2);
}

TEST_F(ProjectTest, SaveAsFromTheMenuReportsItself)
{
    importKeys(store, {1});
    // Three Save As calls use these choices in order: a new file, a missing folder, then a cancel.
    prompts.saveChoices = {path("REPORT.ULTRIK2"), path("no/folder/a.ultrik2"), QString()};
    commands.saveProjectAs();
    EXPECT_EQ(commands.saveAsResult(), SaveOutcome::done());
    EXPECT_TRUE(QFileInfo::exists(path("REPORT.ULTRIK2.ultrik2")));

    commands.saveProjectAs();
    EXPECT_EQ(commands.saveAsResult(), SaveOutcome::failed(FileCause::FolderNotFound));
    // The failed second save keeps the path of the first successful one.
    EXPECT_EQ(store.projectState().projectPath, path("REPORT.ULTRIK2.ultrik2"));

    commands.saveProjectAs();
    EXPECT_EQ(commands.saveAsResult(), SaveOutcome::cancelled());

    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("Сохранен файл ''REPORT.ULTRIK2.ultrik2''"),
                                       QStringLiteral("Ошибка записи файла ''a.ultrik2'': папка не найдена")}));
    EXPECT_EQ(prompts.messages, (std::vector<Text>{Text::MsgProjectSaved, Text::MsgProjectWriteError}));
    EXPECT_EQ(prompts.fileMessages,
              std::vector<QString>{QStringLiteral("Ошибка записи файла проекта ''a.ultrik2'': папка не найдена")});
}

// A command that saves through the Save As dialog reports the save itself (Save with a message,
// the offer before New in the log only); the next File > Save As still reports its own save.
TEST_F(ProjectTest, SaveAsFromTheMenuReportsItselfAfterAnotherCommandSavedThroughIt)
{
    const struct {
        const char* what;
        std::function<void()> command;
        // The messages listed here are what each command showed itself. The follow-up Save As must
        // still show its own MsgProjectSaved.
        std::vector<Text> messages; // what the command showed
    } cases[] = {
        {"Save without a file",
         [this] {
             prompts.saveChoices = {path("saved.ultrik2")};
             commands.saveProject();
         },
         {Text::MsgProjectSaved}},
        {"New, Yes, the dialog cancelled",
         [this] {
             prompts.answers = {true};
             prompts.saveChoices = {QString()};
             commands.newProject();
         },
         {}},
        {"New, Yes, saved",
         [this] {
             prompts.answers = {true};
             prompts.saveChoices = {path("before-new.ultrik2")};
             commands.newProject();
         },
         {}},
        {"New, Yes, the save failed",
         [this] {
             prompts.answers = {true};
             prompts.saveChoices = {path("no/folder/x.ultrik2")};
             commands.newProject();
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts again from one cell of the fixture's instrument.
        store.resetStore();
        importKeys(store, {1});
        prompts.messages.clear();
        c.command();
        EXPECT_EQ(prompts.messages, c.messages);
        // All scripted answers were consumed, so the command asked exactly the questions the case
        // expects.
        EXPECT_TRUE(prompts.answers.empty());

        // New leaves the store empty when it goes ahead, and Save As with no cells would only say
        // there is no data. One cell is added back so the save really happens.
        if (store.cellCount() == 0)
            importKeys(store, {2});
        prompts.messages.clear();
        prompts.saveChoices = {path("menu.ultrik2")};
        commands.saveProjectAs();
        EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgProjectSaved});
        EXPECT_EQ(logTexts().last(), QStringLiteral("Сохранен файл ''menu.ultrik2''"));
    }
}

TEST_F(ProjectTest, SaveToTheProjectFileFails)
{
    importKeys(store, {1});
    // Forces a project file in a folder that does not exist, so Save goes straight to the write
    // and fails there, without a dialog.
    store.projectState().hasFile = true;
    store.projectState().projectPath = path("gone/p.ultrik2");
    commands.saveProject();
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Ошибка записи файла ''p.ultrik2'': папка не найдена")});
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgProjectWriteError});
    EXPECT_EQ(prompts.fileMessages,
              std::vector<QString>{QStringLiteral("Ошибка записи файла проекта ''p.ultrik2'': папка не найдена")});
    EXPECT_TRUE(store.projectState().modified);
}

// --- Read from device -------------------------------------------------------------------------

TEST_F(ProjectTest, ReadWithoutAnInstrument)
{
    // An empty SelectedDevice means no instrument: nothing is read and the project stays.
    selected = SelectedDevice{};
    importKeys(store, {1});
    commands.readArchive();
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgDeviceNotConnected});
    EXPECT_TRUE(reads.empty());
    EXPECT_EQ(store.cellCount(), 1);
}

TEST_F(ProjectTest, ReadKeepsAProjectOfTheSameInstrument)
{
    // The cells come from model 1, serial 123, the same as `selected`. Being modified is therefore
    // not a reason to ask.
    importKeys(store, {1, 2}); // modified, same instrument: no question
    commands.readArchive();
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads[0], selected);
    EXPECT_EQ(store.cellCount(), 2);
    EXPECT_TRUE(prompts.questions.empty());
    // The read switches the projects folder to this serial's folder under the documents folder and
    // creates it.
    const QString folder = dir.path() + QStringLiteral("/docs/Devices/123/Projects/");
    EXPECT_EQ(folders.projectsFolder, folder);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ProjectTest, ReadDiscardsAnUnchangedProjectOfAnotherInstrumentWithoutAsking)
{
    // Serial 124 differs from the selected 123. With the project marked unmodified, it is emptied
    // without a question.
    importKeys(store, {1}, 1, 124);
    store.projectState().modified = false;
    commands.readArchive();
    EXPECT_TRUE(prompts.questions.empty());
    EXPECT_EQ(store.cellCount(), 0);
    EXPECT_EQ(reads.size(), 1u);

    // The other model of the same serial is another instrument too.
    importKeys(store, {1}, 0, 123);
    store.projectState().modified = false;
    commands.readArchive();
    EXPECT_EQ(store.cellCount(), 0);
    EXPECT_EQ(reads.size(), 2u);
}

TEST_F(ProjectTest, ReadAsksBeforeDiscardingChangedResultsOfAnotherInstrument)
{
    // No: emptied and read.
    importKeys(store, {1}, 1, 124);
    prompts.answers = {false};
    commands.readArchive();
    EXPECT_EQ(prompts.questions, std::vector<Text>{Text::QuestionSaveProject});
    EXPECT_EQ(store.cellCount(), 0);
    EXPECT_EQ(reads.size(), 1u);

    // No, but the instrument went away meanwhile: stop with the project kept.
    importKeys(store, {1}, 1, 124);
    prompts.answers = {false};
    SelectedDevice gone;
    auto* self = this;
    // The device callback gives the instrument on its first call and an empty device afterwards.
    // The instrument is looked up again after the question, finds nothing, and the read stops with
    // the cell kept.
    ProjectCommands vanishing{store,
                              folders,
                              dir.path() + QStringLiteral("/docs/"),
                              log,
                              prompts,
                              {[self, &gone, n = 0]() mutable { return n++ == 0 ? self->selected : gone; },
                               [self](const SelectedDevice& d) { self->reads.push_back(d); }, [] { return kMoment; }}};
    vanishing.readArchive();
    EXPECT_EQ(store.cellCount(), 1);
    EXPECT_EQ(reads.size(), 1u);

    // Yes, and the Save As dialog (offered in the folder before the last device choice) is cancelled.
    prompts.answers = {true};
    prompts.saveChoices = {QString()};
    commands.readArchive();
    EXPECT_EQ(prompts.saveDialogs.back().folder, dir.path() + QStringLiteral("/previous/"));
    // The suggested name carries serial 124 of the project being saved, not the 123 of the
    // selected instrument.
    EXPECT_EQ(prompts.saveDialogs.back().suggestedName, QStringLiteral("230420.1530_124.ultrik2"));
    EXPECT_EQ(store.cellCount(), 1);
    EXPECT_EQ(reads.size(), 1u);

    // Yes and saved: logged, emptied, read.
    prompts.answers = {true};
    prompts.saveChoices = {path("other.ultrik2")};
    commands.readArchive();
    EXPECT_EQ(logTexts().last(), QStringLiteral("Сохранен файл ''other.ultrik2''"));
    EXPECT_EQ(store.cellCount(), 0);
    // After the save the store is emptied for the read, so it no longer has a file.
    EXPECT_FALSE(store.projectState().hasFile);
    EXPECT_EQ(reads.size(), 2u);
    EXPECT_TRUE(QFileInfo::exists(path("other.ultrik2")));
    EXPECT_TRUE(prompts.messages.empty());
}

// --- Close check ------------------------------------------------------------------------------

TEST_F(ProjectTest, CloseCheck)
{
    // True with nothing to lose, and a comment alone does not raise the question.
    EXPECT_TRUE(commands.mayClose()); // nothing to lose
    store.setComment(QStringLiteral("x"));
    EXPECT_TRUE(commands.mayClose()); // a comment alone is not asked about
    EXPECT_TRUE(prompts.questions.empty());

    importKeys(store, {1});
    prompts.answers = {true};
    prompts.saveChoices = {QString()};
    // Yes followed by a cancelled dialog keeps the window open.
    EXPECT_FALSE(commands.mayClose()); // Yes, then Save As cancelled: the window stays
    EXPECT_EQ(prompts.saveDialogs.back().folder, dir.path() + QStringLiteral("/previous/"));

    prompts.answers = {true};
    prompts.saveChoices = {path("nowhere/x.ultrik2")};
    // Yes followed by a failed save also keeps the window open, and the failure is shown in a
    // message window.
    EXPECT_FALSE(commands.mayClose());
    EXPECT_EQ(prompts.messages.back(), Text::MsgProjectWriteError);
    EXPECT_EQ(prompts.fileMessages.back(),
              QStringLiteral("Ошибка записи файла проекта ''x.ultrik2'': папка не найдена"));

    prompts.answers = {false};
    // No closes without saving, but the cell stays modified, so the next check asks again.
    EXPECT_TRUE(commands.mayClose());

    prompts.answers = {true};
    // The extension is appended here too, giving "closing.ultrik2".
    prompts.saveChoices = {path("closing")};
    EXPECT_TRUE(commands.mayClose());
    EXPECT_EQ(prompts.messages.back(), Text::MsgProjectSaved);
    EXPECT_TRUE(QFileInfo::exists(path("closing.ultrik2")));
    EXPECT_TRUE(log.history().isEmpty()); // the close check reports in messages only
    // After the save nothing is modified, so the check passes without asking.
    EXPECT_TRUE(commands.mayClose());     // saved: nothing to ask
}

} // namespace
