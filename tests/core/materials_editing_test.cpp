// The materials session driven by scripted worker outcomes: the read on opening, every outcome of
// the worker with its texts, the write form, edits under the value rules, defaults, the file
// commands and the device check.

#include "core/materials/MaterialBlock.h"
#include "core/materials/MaterialDefaults.h"
#include "core/materials/MaterialFile.h"
#include "core/protocol/Frame.h"
#include "core/protocol/Messages.h"

#include "CoreApplication.h"
#include "ScriptedInstruments.h"
#include "ScriptedPrompts.h"
#include "core/app/MessageLog.h"
#include "core/instrument/MaterialsEditing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>

using namespace ultrik2;

// gtest finds this overload and prints QString values as text in failure messages instead of as
// raw bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace ultrik2 {
// Declared inside ultrik2 so that argument-dependent lookup finds it for Text; it prints the
// English text instead of the enum's number.
inline void PrintTo(Text t, std::ostream* os)
{
    *os << textFor(t, Language::English).toStdString();
}
} // namespace ultrik2

namespace {

// A table unlike the defaults in every name and coefficient.
MaterialTable instrumentTable()
{
    MaterialTable t;
    // Each coefficient gets m + i / 10 + 0.5, for example 2 + 0.4 + 0.5 = 2.9 for material 3's
    // coefficient 4, so every cell holds a distinct value.
    for (std::size_t m = 0; m < kMaterialCount; ++m) {
        t.entries[m].nameRu = QStringLiteral("Материал %1").arg(m + 1);
        t.entries[m].nameEn = QStringLiteral("Material %1").arg(m + 1);
        for (std::size_t i = 0; i < kCoefficientCount; ++i)
            t.entries[m].coefficients[i] = float(m) + float(i) / 10.0f + 0.5f;
    }
    // Marked as loaded, like a decoded table.
    t.loaded = 1;
    return t;
}

constexpr auto kRead = MaterialsJob::Kind::Read;
constexpr auto kWrite = MaterialsJob::Kind::Write;

// The answer frame of a read that carries `table`, cut to `size` bytes when given.
std::vector<std::uint8_t> tableAnswer(const MaterialTable& table, std::size_t size = 0)
{
    // The block is the read form, the one a read answer carries.
    const QByteArray block = encodeMaterialBlock(table);
    auto f = encodeMaterialsReadAnswer(0, 0,
                                       Bytes(reinterpret_cast<const std::uint8_t*>(block.constData()),
                                             std::size_t(block.size())));
    // Cutting the frame to `size` makes an answer too short to hold the block.
    if (size != 0)
        f.resize(size);
    return f;
}

// The pending job of `session` ends as the worker would end it.
void answerJob(MaterialsEditing& session, MaterialsJob::Kind kind, bool ok, const MaterialTable* table,
               std::size_t size = 0)
{
    const MaterialsJob* job = session.pendingJob();
    // An ASSERT in a void helper returns only from the helper; the failure is still recorded for
    // the test.
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->kind(), kind);
    // A failed job, or one without a table, carries an empty frame.
    const std::vector<std::uint8_t> frame = ok && table ? tableAnswer(*table, size) : std::vector<std::uint8_t>{};
    // pendingJob returns a const pointer, so the cast is needed to emit the job's finished signal,
    // which the session then handles.
    emit const_cast<MaterialsJob*>(job)->finished(kind, ok, frame);
}

class MaterialsEditingTest : public ::testing::Test {
protected:
    // The log texts the tests compare are English.
    MaterialsEditingTest() { log.setLanguage(Language::English); }

    // The job handed to the worker ends; a read that succeeds carries `table`.
    void answer(MaterialsJob::Kind kind, bool ok, const MaterialTable* table = nullptr)
    {
        answerJob(session, kind, ok, table);
    }
    void openAndRead(const MaterialTable& table)
    {
        // The documents folder is passed with a trailing slash, and the session builds
        // Devices/005/Material_Parameters/ beneath it.
        session.open(docs.path() + u'/');
        answer(kRead, true, &table);
        // Drops the opening read's message, so tests see only the messages their own steps
        // produce.
        prompts.messages.clear();
    }
    QString lastLog() const
    {
        // Keeps the text after the first ": " of the last log line; an empty history gives an
        // empty string.
        return log.history().isEmpty() ? QString() : log.history().back().section(QStringLiteral(": "), 1);
    }

    QTemporaryDir docs;
    // The fixture's selected device; log texts and the materials folder refer to it as 005.
    test::ScriptedInstruments instruments{SelectedDevice{QStringLiteral("/dev/pts/7"), InstrumentId{1, 5}}};
    std::vector<std::shared_ptr<DeviceJob>>& jobs = instruments.jobs; // handed to the worker
    std::vector<bool>& modes = instruments.holds; // every change: true discovery held, false released
    SelectedDevice& selected = instruments.selected;
    MessageLog log;
    test::ScriptedPrompts prompts;
    // Declared last because members are built in declaration order, and the session takes
    // references to instruments, log and prompts, which must already exist.
    MaterialsEditing session{instruments, log, prompts};
};

TEST_F(MaterialsEditingTest, OpeningReadsTheInstrumentsTableAndStaysBusyUntilTheAnswer)
{
    int tableChanges = 0;
    // Counts tableChanged emissions; the test requires at least one.
    QObject::connect(&session, &MaterialsEditing::tableChanged, [&] { ++tableChanges; });
    session.open(docs.path() + u'/');

    // Until the read answers, the session is busy and may not close.
    EXPECT_TRUE(session.busy());
    EXPECT_FALSE(session.mayClose());
    EXPECT_FALSE(session.loaded());
    // Opening holds device discovery, recorded as a single true.
    EXPECT_EQ(modes, std::vector<bool>{true});
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(session.pendingJob(), jobs[0].get());
    EXPECT_EQ(session.pendingJob()->kind(), kRead);
    const std::vector<std::uint8_t> request = session.pendingJob()->request();
    // The read request is a 12-byte frame carrying the materials command and the read parameter.
    EXPECT_EQ(request.size(), 12u);
    const auto asked = decodeFrameHeader(request);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->command, cmdMaterials);
    EXPECT_EQ(asked->parameter, frame::kMaterialsRead);
    EXPECT_EQ(log.history().size(), 1);
    EXPECT_TRUE(log.history().back().endsWith(
        QStringLiteral("Opening the window for editing the material parameters of the device ''ULTRIK-2.2 №005''")));
    EXPECT_EQ(session.materialsFolder(), docs.path() + QStringLiteral("/Devices/005/Material_Parameters/"));
    // Opening also creates the materials folder.
    EXPECT_TRUE(QDir(session.materialsFolder()).exists());

    const MaterialTable table = instrumentTable();
    answer(kRead, true, &table);
    EXPECT_TRUE(session.loaded());
    EXPECT_EQ(session.table().entries, table.entries);
    EXPECT_FALSE(session.busy());
    EXPECT_TRUE(session.mayClose());
    // The answer releases discovery, recorded as the following false.
    EXPECT_EQ(modes, (std::vector<bool>{true, false}));
    EXPECT_GE(tableChanges, 1);
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgMaterialsReadFromDevice});
    EXPECT_EQ(lastLog(), QStringLiteral("Material parameters successfully read from the device ''ULTRIK-2.2 №005''"));
}

TEST_F(MaterialsEditingTest, EveryOutcomeLogsAndShowsItsTexts)
{
    struct Case {
        const char* what;
        bool loadedBefore;
        MaterialsJob::Kind code;
        bool ok;
        bool shortAnswer;
        const char* log;
        Text message;
        enum { Unchanged, Defaults, Read } table;
    };
    // A read after a read replaces the table with `second`. A failed read keeps the shown table
    // once one is loaded, but a failed first read, or an answer cut to 100 bytes, sets the
    // defaults. Neither write outcome changes the table.
    const Case cases[] = {
        {"read after a read", true, kRead, true, false,
         "Material parameters successfully read from the device ''ULTRIK-2.2 №005''", Text::MsgMaterialsReadFromDevice,
         Case::Read},
        {"failed read keeps the shown table", true, kRead, false, false,
         "Error reading material parameters from the device ''ULTRIK-2.2 №005''", Text::MsgMaterialsReadFromDeviceError,
         Case::Unchanged},
        {"failed first read sets the defaults", false, kRead, false, false,
         "Error reading material parameters. Default values set", Text::MsgMaterialsDefaults, Case::Defaults},
        {"answer too short for the block", false, kRead, true, true,
         "Error reading material parameters. Default values set", Text::MsgMaterialsDefaults, Case::Defaults},
        {"write", true, kWrite, true, false,
         "Material parameters have been successfully written to the device ''ULTRIK-2.2 №005''",
         Text::MsgMaterialsWrittenToDevice, Case::Unchanged},
        {"refused write", true, kWrite, false, false,
         "Error writing material parameters to the device ''ULTRIK-2.2 №005''", Text::MsgMaterialsWriteToDeviceError,
         Case::Unchanged},
    };
    const MaterialTable first = instrumentTable();
    MaterialTable second = first;
    // `second` differs from `first` in one name, so a replaced table can be told apart.
    second.entries[29].nameEn = QStringLiteral("Second read");
    MaterialTable defaults;
    loadMaterialDefaults(defaults);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own log, prompts and instruments, so messages and hold changes from
        // one case cannot leak into the next.
        MessageLog l;
        l.setLanguage(Language::English);
        test::ScriptedPrompts p;
        test::ScriptedInstruments scripted;
        // The scripted instruments take the fixture's device, so the log texts name the same
        // instrument.
        scripted.selected = selected;
        std::vector<bool>& m = scripted.holds;
        MaterialsEditing session(scripted, l, p);
        session.open(docs.path() + u'/');
        // `cut` shortens the answer frame to 100 bytes.
        auto respond = [&](MaterialsJob::Kind kind, bool ok, const MaterialTable* table, bool cut) {
            answerJob(session, kind, ok, table, cut ? 100 : 0);
        };
        // Once a table is loaded, the job under test is started by hand; otherwise the pending job
        // is the opening read itself.
        if (c.loadedBefore) {
            respond(kRead, true, &first, false);
            ASSERT_TRUE(session.loaded());
            if (c.code == kRead)
                session.readFromDevice();
            else
                session.writeToDevice();
        }
        // Clearing here leaves only what the answer under test produces.
        p.messages.clear();
        m.clear();
        // `second` goes with every answer, but it is only taken when a read succeeds.
        respond(c.code, c.ok, &second, c.shortAnswer);

        // Log lines carry a prefix before ": ", so only the end is compared.
        EXPECT_TRUE(l.history().back().endsWith(QStringLiteral(": ") + QString::fromUtf8(c.log)))
            << l.history().back().toStdString();
        EXPECT_EQ(p.messages, std::vector<Text>{c.message});
        const MaterialTable& expected = c.table == Case::Read ? second : c.table == Case::Defaults ? defaults : first;
        EXPECT_EQ(session.table().entries, expected.entries);
        // Even after a failed first read the session reports loaded, with the defaults in place.
        EXPECT_TRUE(session.loaded());
        EXPECT_FALSE(session.busy());
        EXPECT_TRUE(session.mayClose());
        // Each answer releases discovery exactly once.
        EXPECT_EQ(m, std::vector<bool>{false});
    }
}

TEST_F(MaterialsEditingTest, WriteSendsTheWriteFormOfTheEditedTable)
{
    openAndRead(instrumentTable());
    // Row 26 is a user material, so both of its names may be edited.
    EXPECT_EQ(session.applyEdit(MaterialPage::Strength, 26, 1, u"Раствор М100"), MaterialEditOutcome::Stored);
    EXPECT_EQ(session.applyEdit(MaterialPage::Strength, 26, 2, u"Mortar M100"), MaterialEditOutcome::Stored);
    EXPECT_EQ(session.applyEdit(MaterialPage::Density, 1, 4, u"0,0001234"), MaterialEditOutcome::Stored);
    session.writeToDevice();
    EXPECT_TRUE(session.busy());
    ASSERT_NE(session.pendingJob(), nullptr);
    EXPECT_EQ(session.pendingJob()->kind(), kWrite);
    const std::vector<std::uint8_t> request = session.pendingJob()->request();
    const Bytes written(request);
    // The announced frame is 1444 bytes and carries the 1433-byte write form.
    EXPECT_EQ(frameSizeAnnounced(written), 1444u);
    const auto asked = decodeMaterialsRequest(written);
    ASSERT_TRUE(asked);
    EXPECT_EQ(decodeFrameHeader(written)->command, cmdMaterials);
    EXPECT_TRUE(asked->write);
    // Material 26's names open the write form: length byte, Windows-1251 characters, spaces.
    const std::uint8_t ru[] = {12, 0xD0, 0xE0, 0xF1, 0xF2, 0xE2, 0xEE, 0xF0, 0x20, 0xCC, 0x31, 0x30, 0x30, 0x20};
    // A length of 12 for "Раствор М100", then the Windows-1251 characters, then the rest of the
    // 23-byte slot filled with spaces.
    EXPECT_TRUE(std::equal(std::begin(ru), std::end(ru), asked->block.begin()));
    const std::uint8_t en[] = {11, 'M', 'o', 'r', 't', 'a', 'r', ' ', 'M', '1', '0', '0', ' '};
    // The English slot starts at 23, right after the Russian slot.
    EXPECT_TRUE(std::equal(std::begin(en), std::end(en), asked->block.begin() + 23));
    // B1 of material 1 in its coefficient row: the float nearest 0.0001234.
    float b1 = 0;
    // Offset 230 is material 1's row, and 4 × 5 skips to coefficient 5, B1; memcpy reads the four
    // bytes as a float without a pointer cast.
    std::memcpy(&b1, asked->block.data() + 230 + 4 * 5, 4);
    // 0.0001234 has only four significant digits, so rounding leaves the float nearest to it.
    EXPECT_EQ(b1, 0.0001234f);

    // Nothing else starts while the write runs, and nothing is edited.
    EXPECT_EQ(session.applyEdit(MaterialPage::Strength, 1, 3, u"1"), MaterialEditOutcome::NotEditable);
    // loadDefaults is ignored as well, so the edited name stays.
    session.loadDefaults();
    EXPECT_EQ(session.table().entries[25].nameEn, QStringLiteral("Mortar M100"));
    answer(kWrite, true);
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgMaterialsWrittenToDevice});
}

TEST_F(MaterialsEditingTest, EditsFollowTheValueRulesAndRefusalsSayWhy)
{
    openAndRead(instrumentTable());
    struct Case {
        MaterialPage page;
        int row;
        int column;
        const char16_t* text;
        MaterialEditOutcome outcome;
        const char* refusal; // English
    };
    // A refusal text quotes the typed text together with the rule it broke, while stored edits and
    // NotEditable give an empty text. Strength row 7 and a name on row 5 are not editable, and row
    // 30's English name is cut to 22 characters.
    const Case cases[] = {
        {MaterialPage::Strength, 1, 3, u"12.34567", MaterialEditOutcome::Stored, ""},
        {MaterialPage::Strength, 1, 4, u"abc", MaterialEditOutcome::NotANumber, "Value refused, not a number: \"abc\""},
        {MaterialPage::Strength, 1, 5, u"1e31", MaterialEditOutcome::OutsideRule,
         "Value refused, numbers strictly between -9.9999E+30 and 9.9999E+30 are allowed: \"1e31\""},
        {MaterialPage::ElasticModulus, 2, 3, u"10", MaterialEditOutcome::OutsideRule,
         "Value refused, numbers from 0 to 9.99 are allowed: \"10\""},
        {MaterialPage::ElasticModulus, 2, 3, u"9.99", MaterialEditOutcome::Stored, ""},
        {MaterialPage::SoundIndex, 3, 3, u"1.25", MaterialEditOutcome::OutsideRule,
         "Value refused, numbers from 1 to 1.2 are allowed: \"1.25\""},
        {MaterialPage::SoundIndex, 3, 3, u"1,2", MaterialEditOutcome::Stored, ""},
        {MaterialPage::Strength, 7, 3, u"1", MaterialEditOutcome::NotEditable, ""},
        {MaterialPage::Density, 5, 1, u"Имя", MaterialEditOutcome::NotEditable, ""},
        {MaterialPage::Density, 30, 2, u"Twenty-two characters!xyz", MaterialEditOutcome::Stored, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const MaterialTable before = session.table();
        // Edits accumulate on the session's table, and the checks after the loop read the stored
        // values.
        const MaterialEditOutcome outcome = session.applyEdit(c.page, c.row, c.column, c.text);
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(materialRefusalText(outcome, c.page, QString::fromUtf16(c.text), Language::English),
                  QString::fromUtf8(c.refusal));
        // A refused edit leaves the table exactly as it was.
        if (outcome != MaterialEditOutcome::Stored) {
            EXPECT_EQ(session.table().entries, before.entries);
        }
    }
    const auto& e = session.table().entries;
    // The stored strength value was rounded to five digits.
    EXPECT_EQ(e[0].coefficients[0], 12.346f);
    EXPECT_EQ(materialCoefficientText(MaterialPage::Strength, e[0].coefficients[0], u'.'),
              QStringLiteral("1.2346E+01"));
    EXPECT_EQ(e[1].coefficients[7], 9.99f);
    // "1,2" with a comma was stored as 1.2 in K, coefficient 9 of material 3.
    EXPECT_EQ(e[2].coefficients[9], 1.2f);
    EXPECT_EQ(e[29].nameEn, QStringLiteral("Twenty-two characters!"));
    // The same refusal text in Russian.
    EXPECT_EQ(materialRefusalText(MaterialEditOutcome::NotANumber, MaterialPage::Strength, QStringLiteral("x"),
                                  Language::Russian),
              QStringLiteral("Значение не принято, это не число: \"x\""));
}

TEST_F(MaterialsEditingTest, DefaultsReplaceTheTableButNotTheDescription)
{
    openAndRead(instrumentTable());
    session.setDescription(QStringLiteral("Lab notes"));
    // loadDefaults replaces the table only.
    session.loadDefaults();
    MaterialTable defaults;
    loadMaterialDefaults(defaults);
    EXPECT_EQ(session.table().entries, defaults.entries);
    EXPECT_EQ(session.description(), QStringLiteral("Lab notes"));
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgMaterialsDefaults});
    EXPECT_EQ(lastLog(), QStringLiteral("Default values set"));
}

TEST_F(MaterialsEditingTest, FilesRoundTripAndAFailedLoadChangesNothing)
{
    openAndRead(instrumentTable());
    session.setDescription(QStringLiteral("Line one\nLine two"));
    QTemporaryDir other;
    // The first save dialog returns an empty path, which counts as cancelled; the second names a
    // file with an upper-case extension.
    prompts.saveChoices = {QString(), other.path() + QStringLiteral("/a.MULTRIK2")};
    session.saveFile(); // cancelled: no message, nothing written
    EXPECT_TRUE(prompts.messages.empty());
    session.saveFile();
    // Both saves opened a dialog, including the cancelled one.
    ASSERT_EQ(prompts.dialogs.size(), 2u);
    EXPECT_EQ(prompts.dialogs[0].title, Text::DialogSaveAs);
    EXPECT_EQ(prompts.dialogs[0].filter, Text::MaterialsSaveFilter);
    // The first dialog starts in the device's materials folder and suggests a
    // yyMMdd.hhmm_005.multrik2 name.
    EXPECT_EQ(prompts.dialogs[0].folder, docs.path() + QStringLiteral("/Devices/005/Material_Parameters/"));
    EXPECT_TRUE(prompts.dialogs[0].suggestedName.contains(
        QRegularExpression(QStringLiteral("^\\d{6}\\.\\d{4}_005\\.multrik2$"))))
        << prompts.dialogs[0].suggestedName.toStdString();
    // The extension is matched case-sensitively, so ".multrik2" is appended after ".MULTRIK2".
    const QString saved = other.path() + QStringLiteral("/a.MULTRIK2.multrik2");
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgMaterialsSaved});
    EXPECT_EQ(lastLog(),
              QStringLiteral("Successfully saving the material parameters in file of the device ''ULTRIK-2.2 №005''"));
    // After a save, dialogs start in the folder of the saved file.
    EXPECT_EQ(session.materialsFolder(), other.path() + u'/');

    const MaterialTable savedTable = session.table();
    // Defaults and an empty description, so that a successful load is visible.
    session.loadDefaults();
    session.setDescription(QString());
    prompts.messages.clear();

    // A damaged file is refused and the editor keeps what it shows.
    const QString damaged = other.path() + QStringLiteral("/damaged.multrik2");
    ASSERT_TRUE(QFile::copy(saved, damaged));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Byte 100 lies in the header's reserved area, which the header checksum covers.
        f.seek(100);
        f.write("x", 1);
    }
    // The first open picks the damaged file, the second the sound one.
    prompts.openChoices = {damaged, saved};
    session.loadFile();
    EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgMaterialsReadFromFileError});
    // The file message shown here is Russian while the log line is English.
    EXPECT_EQ(prompts.fileMessages,
              std::vector<QString>{
                  QStringLiteral("Ошибка чтения параметров материалов из файла ''damaged.multrik2'': файл повреждён")});
    EXPECT_EQ(lastLog(),
              QStringLiteral("Error reading material parameters from file ''damaged.multrik2'': file damaged"));
    // The defaults are still shown after the refusal.
    EXPECT_EQ(session.table().entries[0].nameEn, QStringLiteral("Heavy concrete (kc) В7.5-B35"));
    EXPECT_TRUE(session.description().isEmpty());

    session.loadFile();
    // Both the table and the description, with its line break, come back from the saved file.
    EXPECT_EQ(session.table().entries, savedTable.entries);
    EXPECT_EQ(session.description(), QStringLiteral("Line one\nLine two"));
    EXPECT_EQ(prompts.messages.back(), Text::MsgMaterialsReadFromFile);
    EXPECT_EQ(prompts.dialogs.back().filter, Text::MaterialsOpenFilter);
    // The open dialog also starts in the last folder used.
    EXPECT_EQ(prompts.dialogs.back().folder, other.path() + u'/');

    // A save into a folder that does not exist fails with its texts.
    prompts.saveChoices = {other.path() + QStringLiteral("/missing/b")};
    // The file name gets its extension before the message is made, and the missing folder is named
    // as the cause.
    session.saveFile();
    EXPECT_EQ(prompts.messages.back(), Text::MsgMaterialsSaveError);
    EXPECT_EQ(prompts.fileMessages.back(),
              QStringLiteral("Ошибка сохранения параметров материалов в файле ''b.multrik2'': папка не найдена"));
    EXPECT_EQ(lastLog(),
              QStringLiteral("Error saving the material parameters in file of the device ''ULTRIK-2.2 №005''"));
    // A failed save leaves the remembered folder as it was.
    EXPECT_EQ(session.materialsFolder(), other.path() + u'/');
}

TEST_F(MaterialsEditingTest, DeviceButtonsServeOnlyTheInstrumentTheWindowWasOpenedFor)
{
    openAndRead(instrumentTable());
    // The check compares the current selection with the device the window was opened for. Another
    // port and id, or no selection, give false, and selecting the same device again gives true.
    EXPECT_TRUE(session.openedDeviceSelected());
    selected = SelectedDevice{QStringLiteral("/dev/pts/8"), InstrumentId{1, 6}};
    EXPECT_FALSE(session.openedDeviceSelected());
    selected = SelectedDevice{};
    EXPECT_FALSE(session.openedDeviceSelected());
    selected = SelectedDevice{QStringLiteral("/dev/pts/7"), InstrumentId{1, 5}};
    EXPECT_TRUE(session.openedDeviceSelected());
}

TEST_F(MaterialsEditingTest, StrayAnswersAreIgnoredAndClosingIsLogged)
{
    openAndRead(instrumentTable());
    const auto lines = log.history().size();
    // No job is pending after openAndRead, so these answers are stray and must change nothing.
    session.onMaterialsAnswered(kRead, false, {});
    session.onMaterialsAnswered(kWrite, true, {});
    EXPECT_EQ(log.history().size(), lines);
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(session.table().entries, instrumentTable().entries);

    // Closing writes a line to the log.
    session.close();
    EXPECT_EQ(lastLog(),
              QStringLiteral("Closing the window for editing instrument material parameters ''ULTRIK-2.2 №005''"));
}

} // namespace
