// Qt's own dialogs follow the program's language at once, and the File menu's report entry.

#include "device/InstrumentService.h"
#include "ui/AccessLetters.h"
#include "ui/AppShell.h"
#include "ui/MainWindow.h"
#include "ui/ObjectNames.h"

#include "UiTestSupport.h"
#include "core/app/MessageLog.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::child;
using test::waitUntil;
using test::whenModalOpens;

// A button's text without its mnemonic mark: Qt re-labels some buttons with and some without one.
QString plain(const QAbstractButton* button)
{
    // Every ampersand is removed, so a label matches with or without its mnemonic.
    return button->text().remove(u'&');
}

class QtTextsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No extra port is offered, so this shell runs with no emulated instrument.
        qputenv(kExtraPortsVariable, QByteArray());
        // No options: the shell uses its real prompts, and the message windows below are the real
        // ones.
        shell = std::make_unique<AppShell>(dir.path() + QStringLiteral("/"));
        shell->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
    }
    QAction* action(const char* name) { return child<QAction>(&shell->mainWindow(), name); }

    QTemporaryDir dir;
    std::unique_ptr<AppShell> shell;
};

TEST_F(QtTextsTest, FileDialogsAndStandardButtonsSpeakTheChosenLanguageAtOnce)
{
    // Qt's own widgets, never shown: only their labels are read.
    QFileDialog dialog(nullptr, QString(), dir.path());
    // Qt's own dialog is used, so its button box exists as a child and can be found.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* accept = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(accept, nullptr);
    // Never shown; only the labels of its standard buttons are read.
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);

    // The program starts in Russian.
    EXPECT_EQ(plain(accept), QStringLiteral("Открыть"));
    EXPECT_EQ(plain(box.button(QMessageBox::No)), QStringLiteral("Нет"));

    // The switch reaches open widgets with the event loop's next turn.
    action(names::languageEnglish)->trigger(); // English
    // waitUntil because the new labels arrive only on a later turn of the event loop; on failure
    // the button's actual text is printed.
    EXPECT_TRUE(waitUntil([&] { return plain(accept) == QStringLiteral("Open"); })) << accept->text().toStdString();
    EXPECT_EQ(plain(box.button(QMessageBox::No)), QStringLiteral("No"));

    action(names::languageRussian)->trigger(); // Russian again
    EXPECT_TRUE(waitUntil([&] { return plain(accept) == QStringLiteral("Открыть"); })) << accept->text().toStdString();
    // A dialog made after the switch back starts with Russian labels.
    QFileDialog fresh(nullptr, QString(), dir.path());
    fresh.setOption(QFileDialog::DontUseNativeDialog);
    fresh.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(plain(fresh.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save)), QStringLiteral("Сохранить"));
}

TEST_F(QtTextsTest, ReportAndExportEntriesStandAboveExitAndAnEmptyProjectOnlySaysSo)
{
    auto* file = child<QMenu>(&shell->mainWindow(), names::fileMenu);
    const QList<QAction*> entries = file->actions();
    // indexOf gives -1 when the entry is not in the menu, which the assert rejects.
    const auto report = entries.indexOf(action(names::reportToPdf));
    ASSERT_GE(report, 0);
    // QList::value returns a null pointer past the end, so a missing entry fails the comparison
    // instead of crashing.
    EXPECT_EQ(entries.value(report + 1), action(names::exportToSpreadsheet));
    EXPECT_EQ(entries.value(report + 2), action(names::exitProgram));
    EXPECT_EQ(withoutAccessLetter(action(names::reportToPdf)->text()), QStringLiteral("Отчёт в PDF…"));
    EXPECT_EQ(withoutAccessLetter(action(names::exportToSpreadsheet)->text()), QStringLiteral("Экспорт в Excel…"));
    action(names::languageEnglish)->trigger();
    EXPECT_EQ(withoutAccessLetter(action(names::reportToPdf)->text()), QStringLiteral("Report to PDF…"));
    EXPECT_EQ(withoutAccessLetter(action(names::exportToSpreadsheet)->text()),
              QStringLiteral("Export to spreadsheet…"));

    // With nothing read, each entry only shows a message; the language is English by now, so the
    // text is the English one.
    for (const char* entry : {names::reportToPdf, names::exportToSpreadsheet}) {
        SCOPED_TRACE(entry);
        QString shown;
        whenModalOpens(names::messageWindow, [&](QWidget* modal) {
            shown = child<QLabel>(modal, names::messageText)->text();
            test::clickChild(modal, names::messageOkButton);
        });
        action(entry)->trigger();
        EXPECT_EQ(shown, QStringLiteral("No data to save"));
    }
    // Neither entry wrote a PDF or a workbook into the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.pdf"), QStringLiteral("*.xlsx")}).isEmpty());
}

} // namespace
} // namespace ultrik2
