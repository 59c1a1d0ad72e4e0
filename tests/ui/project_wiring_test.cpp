// The project commands of the running program against an emulated instrument: reading its
// archive through the menu, saving, emptying and opening the project, the spreadsheet export
// and the close check.
// File choices are scripted; the message and question windows are the real ones.

#include "core/project/ProjectStore.h"
#include "device/InstrumentService.h"
#include "ui/AppShell.h"
#include "ui/MainWindow.h"
#include "ui/ObjectNames.h"
#include "ui/ReadWindow.h"
#include "ui/WindowPrompts.h"
#include "export/CsvTable.h"
#include "export/ExportSheets.h"

#include "EmulatorProcess.h"
#include "ScriptedPrompts.h"
#include "UiTestSupport.h"
#include "core/app/MessageLog.h"
#include "core/instrument/ArchiveImport.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::child;
using test::EmulatorProcess;
using test::waitUntil;
using test::whenModalOpens;

// The timeout handed to every waitUntil in these tests; the emulator and the archive read both
// have to finish within it.
constexpr int kWait = 30000;

class ProjectWiringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test before its body runs, so no test starts without a
        // running emulator.
        ASSERT_TRUE(emulator.started());
        // The emulator's port goes into the environment before the shell is built and started, so
        // it is in place when the shell looks for instruments.
        qputenv(kExtraPortsVariable, emulator.port().toLocal8Bit());
        AppShell::Options options;
        // The shell calls this factory with its real prompts; the scripted wrapper it returns is
        // owned by the shell, and the raw pointer kept here lets each test queue file choices and
        // read back the save dialogs that were asked for. The pointer stays null until the shell
        // calls the factory.
        options.prompts = [this](Prompts& windows) {
            auto scripted = std::make_unique<test::ScriptedPrompts>(&windows);
            prompts = scripted.get();
            return scripted;
        };
        // The temporary folder is passed with a trailing slash.
        shell = std::make_unique<AppShell>(dir.path() + QStringLiteral("/"), std::move(options));
        shell->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
        // Every test that reads the archive needs the emulated instrument connected first, so
        // setup waits for the selected device rather than for the window alone.
        ASSERT_TRUE(waitUntil([&] { return shell->instruments().selectedDevice().connected(); }, kWait));
    }
    MainWindow& main() { return shell->mainWindow(); }
    ProjectStore& store() { return shell->projectStore(); }
    QAction* action(const char* name) { return child<QAction>(&main(), name); }
    QPlainTextEdit* memo() { return child<QPlainTextEdit>(&main(), names::description); }
    // Counts the lines of the shell's log history that contain `text`, so a test can check that a
    // message was logged exactly once and not repeated.
    int logged(const QString& text) const
    {
        return int(std::count_if(shell->log().history().begin(), shell->log().history().end(),
                                 [&](const QString& line) { return line.contains(text); }));
    }

    // Reads the archive through the menu and closes the read window; the cells read.
    int readArchive()
    {
        // EXPECT rather than ASSERT throughout, because gtest's ASSERT macros can only be used in
        // functions returning void and this one returns the cell count.
        ReadWindow& read = shell->readWindow();
        action(names::readArchive)->trigger();
        EXPECT_TRUE(waitUntil([&] { return read.isVisible(); }, kWait));
        EXPECT_TRUE(waitUntil([&] { return shell->archiveImport().outcome() != ArchiveOutcome::Running; }, kWait));
        EXPECT_EQ(shell->archiveImport().outcome(), ArchiveOutcome::Done);
        test::clickChild(&read, names::readCloseButton);
        // Closing the window is not the end of the import; the count is read only once the import
        // reports it is no longer running.
        EXPECT_TRUE(waitUntil([&] { return !shell->archiveImport().running(); }, kWait));
        return store().cellCount();
    }

    // Answers the next window `form` with its button `button`; its text goes to `text`.
    static void answer(const char* form, const char* button, QString* text = nullptr)
    {
        // The handler is registered before the action that opens the window, and it captures
        // `text` by value as a pointer, so the QString it points to must outlive the trigger call;
        // each test keeps it as a local of its own body.
        whenModalOpens(form, [=](QWidget* modal) {
            if (text)
                *text = test::shownText(modal);
            test::clickChild(modal, button);
        });
    }

    // Declared first, so it is built before the folder and the shell and, in reverse order,
    // destroyed after them: the shell is torn down while the emulator still runs.
    EmulatorProcess emulator{{"--serial", "123", "--model", "1", "--used-cells", "1-4,9"}};
    QTemporaryDir dir;
    test::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<AppShell> shell;
};

TEST_F(ProjectWiringTest, ReadThroughTheMenuFillsTheProjectAndTheCaption)
{
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz"));
    ReadWindow& read = shell->readWindow();
    action(names::readArchive)->trigger();
    ASSERT_TRUE(waitUntil([&] { return read.isVisible(); }, kWait));
    // The read window blocks the main window while it is open.
    EXPECT_TRUE(read.isModal());
    ASSERT_TRUE(waitUntil([&] { return shell->archiveImport().outcome() != ArchiveOutcome::Running; }, kWait));
    ASSERT_EQ(shell->archiveImport().outcome(), ArchiveOutcome::Done);
    const int cells = store().cellCount();
    ASSERT_GT(cells, 0);
    // The store holds exactly the cells the import reports, so nothing is dropped or duplicated
    // between reading and storing.
    EXPECT_EQ(cells, shell->archiveImport().cellsRead());
    EXPECT_EQ(child<QLabel>(&read, names::readMessageText)->text(), archiveResultText(cells, Language::Russian));
    EXPECT_TRUE(child<QLabel>(&read, names::readMessageText)->isVisible());
    EXPECT_FALSE(child<QProgressBar>(&read, names::readProgress)->isVisible());
    EXPECT_FALSE(child<QPushButton>(&read, names::readAbortButton)->isVisible());
    // After a successful read the caption gains the instrument's model and serial number, the same
    // serial the emulator was started with.
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz - Прибор УЛЬТРИК-2.2 №123"));
    test::clickChild(&read, names::readCloseButton);
    EXPECT_FALSE(read.isVisible());
    // Closing the read window is logged exactly once.
    EXPECT_EQ(logged(QStringLiteral("Закрытие окна чтения данных из прибора")), 1);

    // The caption follows the language.
    action(names::languageEnglish)->trigger();
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ultrik-2.Ruririz - Device ULTRIK-2.2 №123"));
}

TEST_F(ProjectWiringTest, CloseWithUnsavedResultsAsksAndACancelledChoiceKeepsItOpen)
{
    const int cells = readArchive();
    ASSERT_GT(cells, 0);
    // The comment is kept in the project; typing it does not count as a change of the results.
    memo()->setPlainText(QStringLiteral("Мост, опора 3"));
    EXPECT_EQ(store().comment(), QStringLiteral("Мост, опора 3"));
    // The read itself left the project modified; the close check below depends on that flag.
    ASSERT_TRUE(store().projectState().modified);

    QString question;
    answer(names::questionWindow, names::questionYes, &question);
    // The save dialog gets answered with no file, so after a Yes to the question the close still
    // has nothing to save to and must be refused.
    prompts->saveChoices = {QString()};
    // QWidget::close returns false when the close is refused; the window stays up and the cells
    // stay in the store.
    EXPECT_FALSE(main().close());
    EXPECT_EQ(question, QStringLiteral("Сохранить данные текущего проекта?"));
    // Exactly one save dialog was asked for, so the Yes led to the file choice and nothing was
    // retried.
    EXPECT_EQ(prompts->saveDialogs.size(), 1u);
    EXPECT_TRUE(main().isVisible());
    EXPECT_EQ(store().cellCount(), cells);
}

TEST_F(ProjectWiringTest, NewSavesFirstWhenAskedThenOpenBringsItBack)
{
    const int cells = readArchive();
    memo()->setPlainText(QStringLiteral("Мост, опора 3"));

    // New offers to save first; the chosen file is written and the project emptied.
    const QString first = dir.filePath(QStringLiteral("bridge"));
    QString question;
    answer(names::questionWindow, names::questionYes, &question);
    // The chosen name has no extension; the check below shows that the project extension is added
    // when the file is written.
    prompts->saveChoices = {first};
    action(names::newProject)->trigger();
    EXPECT_EQ(question, QStringLiteral("Сохранить данные текущего проекта?"));
    EXPECT_TRUE(QFile::exists(first + QStringLiteral(".ultrik2")));
    EXPECT_EQ(store().cellCount(), 0);
    EXPECT_TRUE(memo()->toPlainText().isEmpty());
    // Emptying the project drops the device part of the caption too.
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz"));

    // Open brings it back, comment and all.
    prompts->openChoices = {first + QStringLiteral(".ultrik2")};
    action(names::openProject)->trigger();
    EXPECT_EQ(store().cellCount(), cells);
    EXPECT_EQ(memo()->toPlainText(), QStringLiteral("Мост, опора 3"));
    // A freshly opened project counts as unmodified, although it came back with cells and a
    // comment.
    EXPECT_FALSE(store().projectState().modified);
    // With a file open the caption also names the file, without its extension.
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz - Прибор УЛЬТРИК-2.2 №123, файл bridge"));
}

TEST_F(ProjectWiringTest, SaveAsWritesTheChosenFileAndSaysSo)
{
    ASSERT_GT(readArchive(), 0);
    // This name already carries the extension, and the file is expected under exactly this name,
    // not with a second extension added.
    const QString path = dir.filePath(QStringLiteral("copy.ultrik2"));
    QString message;
    answer(names::messageWindow, names::messageOkButton, &message);
    prompts->saveChoices = {path};
    action(names::saveProjectAs)->trigger();
    EXPECT_EQ(message, QStringLiteral("Файл проекта успешно сохранен"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("Ультрик-2.Ruririz - Прибор УЛЬТРИК-2.2 №123, файл copy"));
}

// A project file the user made read-only is not replaced: the message names it and the cause, and
// another name chosen next saves the project.
TEST_F(ProjectWiringTest, SaveAsOverAWriteProtectedFileSaysWhyAndAnotherNameSaves)
{
    ASSERT_GT(readArchive(), 0);
    const QString locked = dir.filePath(QStringLiteral("locked.ultrik2"));
    QFile old(locked);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("yesterday's project");
    old.close();
    // Only read permissions are left on the file, so replacing it has to fail.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ReadOther));

    QString message;
    answer(names::messageWindow, names::messageOkButton, &message);
    prompts->saveChoices = {locked};
    action(names::saveProjectAs)->trigger();
    // The expected message is built with the same helper and texts the program uses, naming the
    // file without its folder and giving write protection as the cause.
    EXPECT_EQ(message, fileFailureText(Text::MsgProjectWriteError, QStringLiteral("locked.ultrik2"),
                                       Text::FileCauseWriteProtected, Language::Russian));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    // The failed save left the old contents untouched.
    EXPECT_EQ(old.readAll(), QByteArray("yesterday's project"));
    old.close();
    // After the failure the project is still not tied to any file, so the next Save As starts
    // afresh.
    EXPECT_FALSE(store().projectState().hasFile);

    answer(names::messageWindow, names::messageOkButton, &message);
    prompts->saveChoices = {dir.filePath(QStringLiteral("other"))};
    action(names::saveProjectAs)->trigger();
    EXPECT_EQ(message, QStringLiteral("Файл проекта успешно сохранен"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("other.ultrik2"))));
}

TEST_F(ProjectWiringTest, ExportToSpreadsheetWritesTheWorkbookOfTheReadProjectAndLogsIt)
{
    ASSERT_GT(readArchive(), 0);
    prompts->saveChoices = {dir.filePath(QStringLiteral("wired"))};
    action(names::exportToSpreadsheet)->trigger();
    // The export asks for exactly one file, and the dialog's title, filter, suggested name from
    // the device and start folder are all checked.
    ASSERT_EQ(prompts->saveDialogs.size(), 1u);
    EXPECT_EQ(prompts->saveDialogs[0].title, Text::MenuExportXlsx);
    EXPECT_EQ(prompts->saveDialogs[0].filter, Text::ExportXlsxFilter);
    EXPECT_EQ(prompts->saveDialogs[0].suggestedName, QStringLiteral("УЛЬТРИК-2.2 №123.xlsx"));
    EXPECT_EQ(prompts->saveDialogs[0].folder, shell->projectFolders().projectsFolder);
    QFile workbook(dir.filePath(QStringLiteral("wired.xlsx")));
    ASSERT_TRUE(workbook.open(QIODevice::ReadOnly));
    // An xlsx workbook is a zip archive, and zip archives start with the two bytes "PK".
    EXPECT_TRUE(workbook.read(2) == "PK") << "a zip container";
    // The doubled single quotes are part of the logged text as the program writes it.
    EXPECT_EQ(logged(QStringLiteral("Результаты экспортированы в файл ''wired.xlsx''")), 1);

    // With the Speed tab on show, a name ending in ".csv" writes that tab's table.
    QTabBar* tabs = child<QTabWidget>(&main(), names::pages)->tabBar();
    // The tab is clicked on its bar at position one past tabIndex(ResultTab::Speed), as the code
    // offsets it.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1 + int(tabIndex(ResultTab::Speed))).center());
    prompts->saveChoices = {dir.filePath(QStringLiteral("wired.csv"))};
    action(names::exportToSpreadsheet)->trigger();
    // The expected table is built from the same store and the same project name the export uses,
    // so the file has to match it byte for byte.
    const std::vector<ExportProject> projects{{&store(), exportProjectName(store(), Language::Russian)}};
    QFile csv(dir.filePath(QStringLiteral("wired.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), csvText(resultTableSheet(projects, ResultTab::Speed, Language::Russian)));
    // A name ending in ".csv" is written as it is; no workbook is made beside it.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("wired.csv.xlsx"))));
}

// The real file dialog: its file-name box is set and read back before it is accepted.
TEST(WindowPromptsDialogTest, TheSaveDialogReturnsTheNameTypedIntoItsBox)
{
    QTemporaryDir dir;
    // The real prompts, with a fixed language and no parent window.
    WindowPrompts windows([] { return Language::Russian; }, nullptr);
    QString shownName;
    whenModalOpens(names::saveFileDialog, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // "fileNameEdit" is the object name of the name box in Qt's own (non-native) file dialog;
        // without that box the test cannot type.
        auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(nameBox, nullptr);
        shownName = nameBox->text();
        nameBox->setText(QStringLiteral("typed.ultrik2"));
        // The typed name is resolved against the dialog's folder before the dialog is accepted.
        ASSERT_EQ(dialog->selectedFiles(), QStringList{dir.filePath(QStringLiteral("typed.ultrik2"))});
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
    });
    const QString chosen = windows.chooseFileToSave(Text::DialogSaveAs, dir.path(), QStringLiteral("suggested.ultrik2"),
                                                    Text::ProjectFileFilter);
    // The suggested name was already shown in the box when the dialog opened.
    EXPECT_EQ(shownName, QStringLiteral("suggested.ultrik2"));
    EXPECT_EQ(chosen, dir.filePath(QStringLiteral("typed.ultrik2")));
}

// The export's filter offers one dialog filter per pair, and the one chosen in the dialog comes back.
TEST(WindowPromptsDialogTest, TheSaveDialogReportsTheFilterChosenInIt)
{
    QTemporaryDir dir;
    WindowPrompts windows([] { return Language::English; }, nullptr);
    QStringList offered;
    whenModalOpens(names::saveFileDialog, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        offered = dialog->nameFilters();
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        types->setFocus();
        // One step down in the type list selects the second filter.
        QTest::keyClick(types, Qt::Key_Down);
        ASSERT_EQ(dialog->selectedNameFilter(), QStringLiteral("CSV, one table (*.csv)"));
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("table"));
        QMetaObject::invokeMethod(dialog, &QDialog::accept);
    });
    const Prompts::SaveChoice choice =
        windows.chooseFileToSaveAs(Text::MenuExportXlsx, dir.path(), QStringLiteral("p.xlsx"), Text::ExportXlsxFilter);
    // The export filter becomes two dialog filters, in the order they are given.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Excel (*.xlsx)"), QStringLiteral("CSV, one table (*.csv)")}));
    // The path comes back as typed, with no extension added for the chosen filter.
    EXPECT_EQ(choice.path, dir.filePath(QStringLiteral("table")));
    // The filter is reported by its position in the list, so the second one is 1.
    EXPECT_EQ(choice.filter, 1);
}

} // namespace
} // namespace ultrik2
