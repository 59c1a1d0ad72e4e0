// A calibration written into an emulated instrument as one of its materials, made only through
// input a user can give: the archive read through the menu, its series picked into the calibration
// window, strengths typed, the write dialog answered with keys and buttons, every question and
// message answered with its button; then the instrument's table read back through the materials
// editor.
#include "core/project/ProjectStore.h"
#include "ui/CalibrationWindow.h"
#include "ui/ObjectNames.h"
#include "ui/ReadWindow.h"

#include "Journey.h"
#include "core/app/CalibrationSession.h"
#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationFit.h"
#include "core/instrument/ArchiveImport.h"
#include "core/instrument/CalibrationWrite.h"
#include "core/instrument/MaterialsEditing.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

namespace names = ultrik2::ui::names;

namespace ultrik2 {
namespace {

using test::answerMessage;
using test::child;
using test::Journey;
using test::JourneyInstrument;
using test::kJourneyWait;
using test::modalInFront;
using test::waitUntil;
using test::whenFound;
using test::whenInFront;

// Answers `count` questions in turn with Yes, keeping their texts.
void answerQuestions(int count, std::shared_ptr<QStringList> asked)
{
    if (count == 0)
        return;
    whenFound([] { return modalInFront(QString::fromLatin1(names::questionWindow)); },
              [count, asked](QWidget* question) {
                  asked->append(test::shownText(question));
                  QTest::mouseClick(child<QAbstractButton>(question, names::questionYes), Qt::LeftButton);
                  answerQuestions(count - 1, asked);
              },
              "a question did not come", kJourneyWait);
}

// With ULTRIK2_SCREENSHOT_DIR set, the window's picture goes there as NAME.png.
void saveScreenshot(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("ULTRIK2_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(window->grab().save(folder + u'/' + name + QStringLiteral(".png")));
    }
}

// Clicks the cell, opens its editor with F2, types the text and confirms with Enter.
void typeInCell(QTableWidget* table, int row, int column, const QString& text)
{
    table->scrollTo(table->model()->index(row, column));
    const QRect cell = table->visualRect(table->model()->index(row, column));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::keyClick(table, Qt::Key_F2);
    QWidget* editor = table->indexWidget(table->model()->index(row, column));
    ASSERT_NE(editor, nullptr);
    test::typeText(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !table->indexWidget(table->model()->index(row, column)); }));
}

TEST(CalibrationWrite, APickedDependencyBecomesMaterial26OfTheInstrument)
{
    QTemporaryDir logs;
    JourneyInstrument instrument(logs.path(), 7);
    Journey j;
    j.start({&instrument});

    // The archive, read through the Device menu.
    j.chooseMenu({names::deviceMenu, names::readArchive});
    ArchiveImport& read = j.shell().archiveImport();
    ASSERT_TRUE(waitUntil([&] { return read.outcome() != ArchiveOutcome::Running; }, kJourneyWait));
    ASSERT_EQ(read.outcome(), ArchiveOutcome::Done);
    QTest::mouseClick(child<QPushButton>(&j.shell().readWindow(), names::readCloseButton), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !j.shell().readWindow().isVisible() && !read.running(); }, kJourneyWait));

    // Tools > Calibration..., every series picked, a strength typed for each.
    j.chooseMenu({names::calibrationMenu, names::calibrationMenuItem});
    auto* window = j.main().findChild<CalibrationWindow*>(QString::fromLatin1(names::calibrationWindow));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    test::whenModalOpens(names::calibrationSeriesDialog, [](QWidget* dialog) {
        auto* list = child<QListWidget>(dialog, names::calibrationSeriesList);
        list->setFocus();
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        QTest::mouseClick(child<QPushButton>(dialog, names::calibrationSeriesAddButton), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(window, names::calibrationSeriesPickerButton), Qt::LeftButton);
    auto* pairs = child<QTableWidget>(window, names::calibrationPairsTable);
    ASSERT_GE(pairs->rowCount(), 3);
    const CalibrationDocument& document = window->session().document();
    for (int row = 0; row < pairs->rowCount(); ++row) {
        // A straight dependency with a little scatter, in tenths as a lab types them.
        const double strength =
            std::round((0.02 * document.pairs[std::size_t(row)].speed - 50.0 + (row % 3) * 0.4) * 10) / 10;
        typeInCell(pairs, row, CalibrationWindow::Strength, QString::number(strength, 'f', 1));
    }
    const CalibrationResult* fitted = window->session().result();
    ASSERT_NE(fitted, nullptr);
    const std::array<double, 4> coefficients = fitted->coefficients();
    // The questions the write will ask, by the project's evidence and the checks.
    const int doubts = int(calibrationWriteDoubts(strengthFormEvidence(j.shell().projectStore()), *fitted).size());

    // Write to instrument...: the table is read, the first no-name material offered; names typed.
    auto asked = std::make_shared<QStringList>();
    QString said;
    whenInFront(names::calibrationWriteDialog, [&](QWidget* dialog) {
        auto* material = child<QComboBox>(dialog, names::calibrationWriteMaterialList);
        ASSERT_TRUE(waitUntil([&] { return material->count() == 5 && material->isEnabled(); }, kJourneyWait));
        EXPECT_TRUE(material->currentText().startsWith(QStringLiteral("26   Без имени-1")))
            << material->currentText().toStdString();
        auto* nameRu = child<QLineEdit>(dialog, names::calibrationWriteNameRuEdit);
        QTest::mouseClick(nameRu, Qt::LeftButton);
        test::typeText(nameRu, QStringLiteral("Бетон Mосток")); // the Latin M is refused as in the editor
        EXPECT_EQ(nameRu->text(), QStringLiteral("Бетон осток"));
        QTest::keyClick(nameRu, Qt::Key_A, Qt::ControlModifier);
        test::typeText(nameRu, QStringLiteral("Бетон моста"));
        QTest::keyClick(nameRu, Qt::Key_Tab);
        auto* nameEn = child<QLineEdit>(dialog, names::calibrationWriteNameEnEdit);
        ASSERT_TRUE(nameEn->hasFocus());
        test::typeText(nameEn, QStringLiteral("Bridge concrete"));
        saveScreenshot(dialog, QStringLiteral("calibration_write_ru"));
        answerQuestions(doubts, asked);
        answerMessage(&said);
        QTest::mouseClick(child<QPushButton>(dialog, names::calibrationWriteConfirmButton), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !dialog->isVisible(); }, kJourneyWait));
    });
    QTest::mouseClick(child<QPushButton>(window, names::calibrationWriteButton), Qt::LeftButton);
    EXPECT_EQ(asked->size(), doubts);
    EXPECT_EQ(said, textFor(Text::CalibWriteDone, Language::Russian));
    EXPECT_EQ(instrument.answered(QStringLiteral("materials write")), 1);

    // The materials editor reads the instrument's table: material 26 is the dependency.
    MaterialsEditing& materials = j.shell().materialsEditing();
    answerMessage();
    whenInFront(names::materialsWindow, [&](QWidget* editor) {
        ASSERT_TRUE(waitUntil([&] { return materials.loaded() && !materials.busy(); }, kJourneyWait));
        QTest::keyClick(editor, Qt::Key_Escape);
    });
    window->hide();
    j.main().activateWindow();
    j.chooseMenu({names::deviceMenu, names::editMaterials});
    const MaterialEntry& written = materials.table().entries[25];
    EXPECT_EQ(written.nameRu, QStringLiteral("Бетон моста"));
    EXPECT_EQ(written.nameEn, QStringLiteral("Bridge concrete"));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(written.coefficients[i], float(coefficients[i])) << "A" << i;
    EXPECT_EQ(materials.table().entries[26].nameEn, QStringLiteral("Noname-2"));

    // In English, the next write offers material 27, the first still without a name.
    j.chooseMenu({names::settingsMenu, names::languageMenu, names::languageEnglish});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    QString offered;
    whenInFront(names::calibrationWriteDialog, [&](QWidget* dialog) {
        auto* material = child<QComboBox>(dialog, names::calibrationWriteMaterialList);
        ASSERT_TRUE(waitUntil([&] { return material->count() == 5 && material->isEnabled(); }, kJourneyWait));
        offered = material->currentText();
        saveScreenshot(dialog, QStringLiteral("calibration_write_en"));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(child<QPushButton>(window, names::calibrationWriteButton), Qt::LeftButton);
    EXPECT_EQ(offered, QStringLiteral("27   Без имени-2 / Noname-2"));
    EXPECT_EQ(instrument.answered(QStringLiteral("materials write")), 1);
    window->hide();
}

} // namespace
} // namespace ultrik2
