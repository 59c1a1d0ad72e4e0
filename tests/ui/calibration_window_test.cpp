// The calibration window over a project of fourteen strength series: pairs picked from the
// project, strengths typed into the table, the figures and checks of the core's fit, a rejected
// pair put back, keys for undo and deletion, series of another project file, the CSV import, the
// calibration file and the language.

#include "core/common/Format.h"
#include "core/project/ProjectFile.h"
#include "core/project/ProjectStore.h"
#include "device/InstrumentService.h"
#include "ui/AppShell.h"
#include "ui/CalibrationWindow.h"
#include "ui/MainWindow.h"
#include "ui/ObjectNames.h"

#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "StoreFixture.h"
#include "UiTestSupport.h"
#include "core/app/CalibrationSession.h"
#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationFile.h"
#include "core/calibration/CalibrationTexts.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScatterSeries>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cmath>

namespace ultrik2 {
namespace {

namespace names = ultrik2::ui::names;
using namespace Qt::StringLiterals;
using test::CellFields;
using test::child;
using test::waitUntil;
using test::whenModalOpens;

constexpr int kSeries = 14;

double speedOf(int i)
{
    return 3600.0 + 60.0 * i;
}

// A straight dependency with a little scatter, as a lab's pairs look.
double strengthOf(int i)
{
    static constexpr double scatter[kSeries] = {0.8, -0.6, 0.3, -0.9, 0.5, 0.1,  -0.4,
                                                0.7, -0.2, 0.6, -0.7, 0.2, -0.3, 0.4};
    // In tenths, as typed: the parsed text is then the very same double.
    return std::round((0.02 * speedOf(i) - 50.0 + scatter[i]) * 10) / 10;
}

std::vector<CellFields> seriesProject()
{
    std::vector<CellFields> cells;
    for (int i = 0; i < kSeries; ++i)
        cells.push_back({.key = std::uint32_t(i + 1), .value = 20, .timeUs = 50, .speed = float(speedOf(i))});
    // A density series is no pair: it is not offered.
    cells.push_back({.key = 99, .quantity = kQuantityDensity, .value = 2400, .timeUs = 30, .speed = 4200});
    return cells;
}

QString decimal(double v)
{
    return QString::number(v, 'g', 7).replace(u'.', systemDecimalSeparator());
}

class CalibrationWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv(kExtraPortsVariable, QByteArray());
        AppShell::Options options;
        options.prompts = [this](Prompts&) {
            auto scripted = std::make_unique<test::ScriptedPrompts>();
            prompts = scripted.get();
            return scripted;
        };
        shell = std::make_unique<AppShell>(dir.path() + u'/', std::move(options));
        shell->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main()));
        test::importCellFields(shell->projectStore(), seriesProject());
        child<QAction>(&main(), names::calibrationMenuItem)->trigger();
        window = main().findChild<CalibrationWindow*>(QString::fromLatin1(names::calibrationWindow));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        pairs = child<QTableWidget>(window, names::calibrationPairsTable);
    }
    void TearDown() override
    {
        // Nothing is left to ask about when the shell closes.
        if (window && window->session().modified())
            prompts->answers.push_back(false);
    }
    MainWindow& main() { return shell->mainWindow(); }
    CalibrationSession& session() { return window->session(); }
    void click(const char* button) { QTest::mouseClick(child<QPushButton>(window, button), Qt::LeftButton); }

    // Add series..., every offered series selected by keys, Add.
    void pickAllSeries()
    {
        whenModalOpens(names::calibrationSeriesDialog, [](QWidget* dialog) {
            auto* list = child<QListWidget>(dialog, names::calibrationSeriesList);
            EXPECT_EQ(list->count(), kSeries);
            EXPECT_TRUE(list->item(0)->text().contains(u"V = 3600"_s)) << list->item(0)->text().toStdString();
            list->setFocus();
            QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
            QTest::mouseClick(child<QPushButton>(dialog, names::calibrationSeriesAddButton), Qt::LeftButton);
        });
        click(names::calibrationSeriesPickerButton);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Clicks the cell, opens its editor with F2, types over its text and confirms with Enter.
    void typeInCell(int row, int column, const QString& text)
    {
        const QRect cell = pairs->visualRect(pairs->model()->index(row, column));
        QTest::mouseClick(pairs->viewport(), Qt::LeftButton, {}, cell.center());
        ASSERT_EQ(pairs->currentIndex(), pairs->model()->index(row, column));
        QTest::keyClick(pairs, Qt::Key_F2);
        QWidget* editor = pairs->indexWidget(pairs->model()->index(row, column));
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        test::typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits and closes its editor on the next turn of the event loop.
        ASSERT_TRUE(waitUntil([&] { return !pairs->indexWidget(pairs->model()->index(row, column)); }));
    }
    void typeStrengths(int outlier = -1)
    {
        pairs->scrollToTop();
        for (int i = 0; i < kSeries; ++i) {
            pairs->scrollTo(pairs->model()->index(i, CalibrationWindow::Strength));
            typeInCell(i, CalibrationWindow::Strength, decimal(i == outlier ? strengthOf(i) + 12 : strengthOf(i)));
        }
    }
    QString text(QTableWidget* table, int row, int column)
    {
        QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    }
    QTableWidget* figures() { return child<QTableWidget>(window, names::calibrationFiguresTable); }
    QTableWidget* checks() { return child<QTableWidget>(window, names::calibrationChecksTable); }
    // A series of the chart by its object name; the chart is no QObject child of the window.
    QScatterSeries* series(const char* name)
    {
        for (QAbstractSeries* s : child<QChartView>(window, names::calibrationChart)->chart()->series())
            if (s->objectName() == QLatin1String(name))
                return qobject_cast<QScatterSeries*>(s);
        ADD_FAILURE() << "no chart series " << name;
        static QScatterSeries none;
        return &none;
    }
    // The document a user who typed these strengths has: the series' speeds in their order.
    static CalibrationDocument expectedDocument(int outlier = -1)
    {
        CalibrationDocument d;
        for (int i = 0; i < kSeries; ++i) {
            CalibrationPair& p = d.pairs.emplace_back();
            p.speed = speedOf(i);
            p.strength = i == outlier ? strengthOf(i) + 12 : strengthOf(i);
        }
        return d;
    }
    // What the window shows equals the texts of the core's fit of `document`.
    void expectFiguresOf(const CalibrationDocument& document, Language l)
    {
        const CalibrationOutcome outcome = calibrate(document);
        ASSERT_TRUE(std::holds_alternative<CalibrationResult>(outcome));
        const auto& result = std::get<CalibrationResult>(outcome);
        const QChar sep = systemDecimalSeparator();
        const auto figureTexts = calibrationFigureTexts(result, l, sep);
        ASSERT_EQ(figures()->rowCount(), int(figureTexts.size()));
        for (int i = 0; i < int(figureTexts.size()); ++i) {
            EXPECT_EQ(text(figures(), i, 0), figureTexts[std::size_t(i)].name);
            EXPECT_EQ(text(figures(), i, 1), figureTexts[std::size_t(i)].value)
                << figureTexts[std::size_t(i)].name.toStdString();
        }
        const auto checkTexts = calibrationCheckTexts(result, l, sep);
        ASSERT_EQ(checks()->rowCount(), 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(text(checks(), i, 1), checkTexts[std::size_t(i)].value);
            EXPECT_TRUE(text(checks(), i, 2).endsWith(checkTexts[std::size_t(i)].verdict));
        }
        const QString coefficients = child<QLabel>(window, names::calibrationCoefficientsText)->text();
        for (const QString& a : calibrationCoefficientTexts(result, sep))
            EXPECT_TRUE(coefficients.contains(a)) << a.toStdString() << " in " << coefficients.toStdString();
    }

    QTemporaryDir dir;
    test::ScriptedPrompts* prompts = nullptr;
    std::unique_ptr<AppShell> shell;
    CalibrationWindow* window = nullptr;
    QTableWidget* pairs = nullptr;
};

// The entry sits in its own menu between Settings and Help.
TEST_F(CalibrationWindowTest, TheToolsMenuStandsBetweenSettingsAndHelp)
{
    QStringList titles;
    for (QAction* a : main().menuBar()->actions())
        titles << a->text().remove(u'&');
    const qsizetype tools = titles.indexOf(u"Сервис"_s);
    ASSERT_GT(tools, 0) << titles.join(u',').toStdString();
    EXPECT_EQ(titles[tools - 1], u"Настройки"_s);
    EXPECT_EQ(titles[tools + 1], u"Помощь"_s);
    EXPECT_EQ(child<QAction>(&main(), names::calibrationMenuItem)->text().remove(u'&'), u"Градуировка..."_s);
}

// Pairs from the series, strengths typed: the figures, checks and coefficients are the core's fit
// of those pairs, and the degree chosen by keys refits them.
TEST_F(CalibrationWindowTest, PickedSeriesAndTypedStrengthsShowTheCoreFit)
{
    pickAllSeries();
    ASSERT_EQ(pairs->rowCount(), kSeries);
    EXPECT_EQ(text(pairs, 0, CalibrationWindow::Speed), u"3600"_s);
    EXPECT_TRUE(text(pairs, 0, CalibrationWindow::Source).contains(u"05.03.23"_s));
    // No strength yet: a refusal with its reason stands in place of the figures.
    auto* refusal = child<QLabel>(window, names::calibrationRefusalLabel);
    EXPECT_TRUE(refusal->isVisible());
    EXPECT_FALSE(refusal->text().isEmpty());
    EXPECT_EQ(figures()->rowCount(), 0);

    typeStrengths();
    typeInCell(2, CalibrationWindow::Label, u"Колонна 3"_s);
    EXPECT_FALSE(refusal->isVisible());
    CalibrationDocument expected = expectedDocument();
    for (std::size_t i = 0; i < expected.pairs.size(); ++i)
        expected.pairs[i].source = session().document().pairs[i].source;
    expected.pairs[2].label = u"Колонна 3"_s;
    EXPECT_EQ(session().document(), expected);
    expectFiguresOf(expected, Language::Russian);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(text(checks(), i, 2).endsWith(u" выполнено"_s)) << i;
    EXPECT_EQ(series(names::calibrationRetainedSeries)->count(), kSeries);
    // The fixture's results are no polynomial of their speeds: every strength cell disagrees.
    EXPECT_TRUE(child<QLabel>(window, names::calibrationEvidenceLabel)->text().endsWith(u"несогласных: 14"_s));

    auto* degree = child<QComboBox>(window, names::calibrationDegreeList);
    degree->setFocus();
    QTest::keyClick(degree, Qt::Key_Down);
    EXPECT_EQ(session().document().degree, 2);
    expected.degree = 2;
    expectFiguresOf(expected, Language::Russian);
}

// A pair far off the line is rejected and marked; Space on its "put back" cell keeps it, Ctrl+Z
// takes that back, and Delete removes the selected pair.
TEST_F(CalibrationWindowTest, ARejectedPairIsMarkedPutBackUndoneAndDeleted)
{
    constexpr int outlier = 5;
    pickAllSeries();
    typeStrengths(outlier);
    EXPECT_TRUE(text(pairs, outlier, CalibrationWindow::Rejection).startsWith(u"отбракована ("_s))
        << text(pairs, outlier, CalibrationWindow::Rejection).toStdString();
    EXPECT_TRUE(text(pairs, 0, CalibrationWindow::Rejection).isEmpty());
    EXPECT_EQ(series(names::calibrationRejectedSeries)->count(), 1);
    EXPECT_EQ(series(names::calibrationRetainedSeries)->count(), kSeries - 1);
    // A retained pair offers nothing to put back.
    EXPECT_FALSE(pairs->item(0, CalibrationWindow::PutBack)->flags() & Qt::ItemIsUserCheckable);
    expectFiguresOf(expectedDocument(outlier), Language::Russian);

    const QRect putBack = pairs->visualRect(pairs->model()->index(outlier, CalibrationWindow::PutBack));
    QTest::mouseClick(pairs->viewport(), Qt::LeftButton, {}, putBack.center());
    QTest::keyClick(pairs, Qt::Key_Space);
    EXPECT_TRUE(session().document().pairs[outlier].putBack);
    EXPECT_TRUE(text(pairs, outlier, CalibrationWindow::Rejection).startsWith(u"возвращена ("_s));
    EXPECT_EQ(series(names::calibrationRejectedSeries)->count(), 0);
    EXPECT_EQ(text(figures(), 1, 1), QString::number(kSeries));

    QTest::keyClick(pairs, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(session().document().pairs[outlier].putBack);
    EXPECT_EQ(series(names::calibrationRejectedSeries)->count(), 1);

    const QRect label = pairs->visualRect(pairs->model()->index(outlier, CalibrationWindow::Label));
    QTest::mouseClick(pairs->viewport(), Qt::LeftButton, {}, label.center());
    QTest::keyClick(pairs, Qt::Key_Delete);
    ASSERT_EQ(pairs->rowCount(), kSeries - 1);
    EXPECT_EQ(text(pairs, outlier, CalibrationWindow::Speed), decimal(speedOf(outlier + 1)));
    EXPECT_EQ(series(names::calibrationRejectedSeries)->count(), 0);
}

// A project file as the program saves it, holding `cells`.
void writeProject(const QString& path, const std::vector<CellFields>& cells)
{
    const test::Records records = test::makeRecords(cells);
    ProjectImage image;
    for (const auto& record : records.owned) {
        MeasurementCell& cell = image.cells.emplace_back();
        cell.state = 1;
        cell.record = *record;
    }
    ASSERT_EQ(saveProjectImage(path, image, QDateTime(QDate(2024, 6, 20), QTime(15, 30))), SaveOutcome::done());
}

// The button after the open project's one, pressed by keys, chooses a project file in the prompt.
// A damaged or a foreign file is refused with its name and cause and adds nothing; a good one's
// strength and speed series are offered, and the one picked by keys becomes a pair whose source
// names that file. The open project stays as it was.
TEST_F(CalibrationWindowTest, SeriesOfAnotherProjectFileBecomePairsNamingIt)
{
    auto when = [](std::uint16_t number) {
        return [number](RecordWriter& w) { w.setDate(12, 6, 2024).setTime(11, 20, 30).setMeasurementNumber(number); };
    };
    const QString other = dir.filePath(u"other.ultrik2"_s);
    ASSERT_NO_FATAL_FAILURE(
        writeProject(other, {
                                {.key = 1, .position = 1, .size = 2, .value = 30, .speed = 4100, .more = when(7)},
                                {.key = 1, .position = 2, .size = 2, .value = 31, .speed = 4120, .more = when(7)},
                                {.key = 2, .quantity = kQuantitySpeed, .value = 4480, .speed = 4480, .more = when(8)},
                                {.key = 3, .quantity = kQuantityDensity, .value = 2400, .speed = 4300, .more = when(9)},
                            }));
    const QString damaged = dir.filePath(u"damaged.ultrik2"_s);
    const QString foreign = dir.filePath(u"foreign.ultrik2"_s);
    ASSERT_TRUE(QFile::copy(other, damaged));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(300);
        f.write("x");
        QFile g(foreign);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write("label;V;R\nK1;4000;30\n");
    }
    const ProjectStore& store = shell->projectStore();
    const std::size_t openSeries = store.series().size();

    auto* fromProject = child<QPushButton>(window, names::calibrationSeriesPickerButton);
    fromProject->setFocus();
    QTest::keyClick(fromProject, Qt::Key_Tab);
    QWidget* fromFile = QApplication::focusWidget();
    ASSERT_NE(fromFile, nullptr);
    ASSERT_EQ(fromFile->objectName(), QLatin1String(names::calibrationSeriesFileButton));

    auto* status = child<QLabel>(window, names::calibrationStatusText);
    for (const QString& refused : {damaged, foreign}) {
        SCOPED_TRACE(refused.toStdString());
        prompts->openChoices = {refused};
        prompts->fileMessages.clear();
        QTest::keyClick(fromFile, Qt::Key_Space);
        const QString name = QFileInfo(refused).fileName();
        ASSERT_EQ(prompts->fileMessages.size(), 1u);
        const QString shown = prompts->fileMessages.front();
        const QString head = u"Ошибка чтения файла проекта ''"_s + name + u"'': "_s;
        EXPECT_TRUE(shown.startsWith(head) && shown.size() > head.size()) << shown.toStdString();
        EXPECT_EQ(status->text(), shown);
        EXPECT_EQ(pairs->rowCount(), 0);
    }
    ASSERT_EQ(prompts->openDialogs.size(), 2u);
    EXPECT_EQ(prompts->openDialogs[0].filter, Text::ProjectFileFilter);

    prompts->openChoices = {other};
    whenModalOpens(names::calibrationSeriesDialog, [](QWidget* dialog) {
        EXPECT_TRUE(dialog->windowTitle().contains(u"other.ultrik2"_s)) << dialog->windowTitle().toStdString();
        auto* list = child<QListWidget>(dialog, names::calibrationSeriesList);
        // The density series gives no pair.
        ASSERT_EQ(list->count(), 2);
        EXPECT_TRUE(list->item(0)->text().contains(u"V = 4110"_s)) << list->item(0)->text().toStdString();
        EXPECT_TRUE(list->item(1)->text().contains(u"V = 4480"_s)) << list->item(1)->text().toStdString();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
    });
    QTest::keyClick(fromFile, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_EQ(pairs->rowCount(), 1);
    EXPECT_EQ(text(pairs, 0, CalibrationWindow::Speed), u"4480"_s);
    EXPECT_EQ(text(pairs, 0, CalibrationWindow::Source), u"other.ultrik2, 12.06.24 11:20:30, №8"_s);
    EXPECT_EQ(session().document().pairs[0].source.measurements, 1);
    // The strength is typed next, into the new pair.
    EXPECT_EQ(pairs->currentIndex(), pairs->model()->index(0, CalibrationWindow::Strength));
    EXPECT_EQ(store.series().size(), openSeries);
    EXPECT_FALSE(store.projectState().hasFile);
}

// Pairs from a CSV chosen in the file prompt; a broken one names its line and adds nothing.
TEST_F(CalibrationWindowTest, PairsComeFromACsvChosenInThePrompt)
{
    const QString good = dir.filePath(u"pairs.csv"_s);
    const QString bad = dir.filePath(u"bad.csv"_s);
    QByteArray csv = "label;V;R\n";
    for (int i = 0; i < kSeries; ++i)
        csv += QStringLiteral("K%1;%2;%3\n").arg(i + 1).arg(speedOf(i)).arg(strengthOf(i)).toUtf8();
    for (const auto& [path, bytes] : {std::pair{good, csv}, std::pair{bad, QByteArray("K1;4000;30\nK2;abc;31\n")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    prompts->openChoices = {bad, good};
    auto* status = child<QLabel>(window, names::calibrationStatusText);
    click(names::calibrationImportCsvButton);
    EXPECT_EQ(pairs->rowCount(), 0);
    EXPECT_TRUE(status->text().contains(u"строка 2"_s)) << status->text().toStdString();
    click(names::calibrationImportCsvButton);
    ASSERT_EQ(pairs->rowCount(), kSeries);
    EXPECT_EQ(text(pairs, 13, CalibrationWindow::Label), u"K14"_s);
    ASSERT_EQ(prompts->openDialogs.size(), 2u);
    EXPECT_EQ(prompts->openDialogs[0].filter, Text::CalibCsvFilter);
    CalibrationDocument expected = expectedDocument();
    for (int i = 0; i < kSeries; ++i)
        expected.pairs[std::size_t(i)].label = QStringLiteral("K%1").arg(i + 1);
    expectFiguresOf(expected, Language::Russian);
}

// Saved, the window forgets it on New without asking; opened again, the same calibration is back.
// Unsaved changes are asked about before New drops them.
TEST_F(CalibrationWindowTest, ACalibrationSavedOpensAgainTheSame)
{
    pickAllSeries();
    typeStrengths();
    const CalibrationDocument typed = session().document();
    const QString path = dir.filePath(u"beam"_s);
    prompts->saveChoices = {path};
    click(names::calibrationSaveButton);
    EXPECT_TRUE(QFile::exists(path + u".ultrik2cal"_s));
    EXPECT_FALSE(session().modified());
    EXPECT_TRUE(window->windowTitle().contains(u"beam.ultrik2cal"_s));

    click(names::calibrationNewButton);
    EXPECT_TRUE(prompts->questions.empty());
    EXPECT_EQ(pairs->rowCount(), 0);

    prompts->openChoices = {path + u".ultrik2cal"_s};
    click(names::calibrationOpenButton);
    EXPECT_EQ(session().document(), typed);
    ASSERT_EQ(pairs->rowCount(), kSeries);
    expectFiguresOf(typed, Language::Russian);

    typeInCell(0, CalibrationWindow::Strength, u"40"_s);
    EXPECT_TRUE(window->windowTitle().endsWith(u'*'));
    prompts->answers = {false};
    click(names::calibrationNewButton);
    EXPECT_EQ(prompts->questions, std::vector<Text>{Text::CalibQuestionSave});
    EXPECT_EQ(pairs->rowCount(), 0);
    EXPECT_EQ(loadCalibrationFile(path + u".ultrik2cal"_s).document, typed);
}

// The protocol button writes the PDF of the fit on show, with the lab's particulars as typed.
TEST_F(CalibrationWindowTest, TheProtocolButtonWritesThePdfWithTheLabFields)
{
    pickAllSeries();
    typeStrengths();
    auto* organization = child<QLineEdit>(window, names::calibrationOrganizationEdit);
    QTest::mouseClick(organization, Qt::LeftButton);
    test::typeText(organization, u"Лаборатория №7"_s);
    prompts->saveChoices = {dir.filePath(u"beam"_s)};
    click(names::calibrationProtocolButton);
    const QString pdf = dir.filePath(u"beam.pdf"_s);
    ASSERT_TRUE(QFile::exists(pdf));
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    ASSERT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0) << "pdftotext failed on " << pdf.toStdString();
    const QString shown = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    for (const QString& expected : {textFor(Text::CalibProtocolTitle, Language::Russian), u"Лаборатория №7"_s,
                                    calibrationCoefficientTexts(*session().result(), systemDecimalSeparator()).front()})
        EXPECT_TRUE(shown.contains(expected)) << expected.toStdString() << "\n" << shown.toStdString();
    EXPECT_TRUE(child<QLabel>(window, names::calibrationStatusText)->text().contains(u"beam.pdf"_s));
}

// The language switch relabels the window and its figures.
TEST_F(CalibrationWindowTest, TheLanguageSwitchRelabelsTheWindow)
{
    pickAllSeries();
    typeStrengths();
    child<QAction>(&main(), names::languageEnglish)->trigger();
    EXPECT_EQ(pairs->horizontalHeaderItem(CalibrationWindow::Speed)->text(), u"V, m/s"_s);
    EXPECT_EQ(child<QPushButton>(window, names::calibrationProtocolButton)->text(), u"Protocol PDF..."_s);
    EXPECT_TRUE(window->windowTitle().startsWith(u"Calibration"_s));
    expectFiguresOf(session().document(), Language::English);
    EXPECT_TRUE(text(checks(), 0, 2).endsWith(u" met"_s));
    child<QAction>(&main(), names::languageRussian)->trigger();
    EXPECT_EQ(pairs->horizontalHeaderItem(CalibrationWindow::Speed)->text(), u"V, м/с"_s);
}

} // namespace
} // namespace ultrik2
