// The screen window and the materials editor opened from the main window's menu against an
// emulated instrument: the live image, pause, save and close; the table read on opening, edits
// written to the instrument and read back, a refused value, defaults, and material files.

#include "core/materials/MaterialDefaults.h"
#include "device/InstrumentService.h"
#include "ui/AppShell.h"
#include "ui/MainWindow.h"
#include "ui/MaterialsEditor.h"
#include "ui/ObjectNames.h"
#include "ui/ScreenWindow.h"

#include "EmulatorProcess.h"
#include "ScriptedPrompts.h"
#include "UiTestSupport.h"
#include "core/app/MessageLog.h"
#include "core/instrument/LiveScreen.h"
#include "core/instrument/MaterialsEditing.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

namespace names = ultrik2::ui::names;

namespace ultrik2 {

// Gives QString values a quoted form in failure output; toStdString writes the text as UTF-8.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using test::child;
using test::EmulatorProcess;
using test::waitUntil;
using test::whenModalOpens;

// Bound in milliseconds for every wait in this file.
constexpr int kWait = 30000;

// start() leaves the shell with its one instrument already selected and connected, so the windows
// opened afterwards have a device to talk to.
class InstrumentWindowsTest : public ::testing::Test {
protected:
    void start(const QString& port)
    {
        // Only the given port is named in the extra ports variable, and it is set before the shell
        // is built.
        qputenv(kExtraPortsVariable, port.toLocal8Bit());
        shell = std::make_unique<AppShell>(dir.path() + QStringLiteral("/"));
        shell->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
        ASSERT_TRUE(waitUntil([&] { return shell->instruments().selectedDevice().connected(); }, kWait));
    }
    QAction* action(const char* name) { return child<QAction>(&shell->mainWindow(), name); }
    bool logged(const QString& text) const
    {
        return std::any_of(shell->log().history().begin(), shell->log().history().end(),
                           [&](const QString& line) { return line.endsWith(QStringLiteral(": ") + text); });
    }

    QTemporaryDir dir;
    std::unique_ptr<AppShell> shell;
};

// The emulator's first screen image, as it writes it for reference.
std::vector<std::uint16_t> emulatorPicture(const QStringList& identity, const QString& path)
{
    // Runs the emulator once with the same identity arguments plus --dump-screen, so the picture
    // can be compared with what a running emulator of that identity sends.
    QProcess p;
    p.start(test::emulatorPath(), identity + QStringList{QStringLiteral("--dump-screen"), path});
    EXPECT_TRUE(p.waitForFinished(30000));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    std::vector<std::uint16_t> pixels;
    // Pixels are 16-bit little-endian: bytes 0x34 then 0x12 give 0x1234; an odd last byte is left
    // out by the i + 1 bound.
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        pixels.push_back(std::uint16_t(std::uint8_t(raw[i]) | std::uint8_t(raw[i + 1]) << 8));
    return pixels;
}

// Counts screen pixels whose colour in `shown` differs from the picture's RGB565 value expanded to
// 8 bits per channel; `shown` is read two pixels in from its top-left corner, and `picture` must
// hold a full screen because the indexing is unchecked.
int pixelsDiffering(const QImage& shown, const std::vector<std::uint16_t>& picture)
{
    int wrong = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            const BgrColour c = expandRgb565(picture[std::size_t(y * kScreenWidth + x)]);
            wrong += shown.pixel(x + 2, y + 2) != qRgb(c.red, c.green, c.blue);
        }
    return wrong;
}

TEST_F(InstrumentWindowsTest, ScreenWindowShowsTheInstrumentsImagePausesSavesAndCloses)
{
    const QStringList identity = {QStringLiteral("--seed"), QStringLiteral("6"), QStringLiteral("--serial"),
                                  QStringLiteral("42")};
    const auto picture = emulatorPicture(identity, dir.filePath(QStringLiteral("picture.raw")));
    // Checked before any comparison, as pixelsDiffering reads a full screen from the picture.
    ASSERT_EQ(picture.size(), kScreenPixelCount);
    // Same identity as the dump, so the live image can be held against it pixel by pixel.
    EmulatorProcess emulator(identity + QStringList{QStringLiteral("--still-screen")});
    ASSERT_TRUE(emulator.started());
    start(emulator.port());

    LiveScreen& session = shell->liveScreen();
    ScreenWindow& window = shell->screenWindow();
    // Scripted answers to the save dialogs, used in order: the first save gets "shot", the second
    // "shot.BMP".
    test::ScriptedPrompts prompts;
    window.setPrompts(prompts);
    const QString shots = dir.path() + QStringLiteral("/Devices/042/Screenshots/");
    prompts.saveChoices = {shots + QStringLiteral("shot"), shots + QStringLiteral("shot.BMP")};

    bool checked = false;
    // Registered before the menu action opens the window; `checked` is set only at the end of the
    // handler, so a failed ASSERT inside it makes the check after the trigger fail.
    whenModalOpens(
        names::screenWindow,
        [&](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("Экран прибора"));
            // The first image must have been shown before it is read.
            ASSERT_TRUE(waitUntil([&] { return session.imagesShown() >= 1; }, kWait));
            const QImage shown = window.shownImage();
            ASSERT_EQ(shown.size(), QSize(324, 244));
            EXPECT_EQ(pixelsDiffering(shown, picture), 0);
            // Corner pixels outside the screen area: blue at (0,0) and white at (1,1), as the test
            // expects of the frame around the image.
            EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 255));
            EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 255, 255));
            // At its first size the image is shown 1:1.
            EXPECT_EQ(child<ScreenView>(modal, names::screenImage)->imageRect().size(), QSize(324, 244));

            test::clickChild(modal, names::screenCopyButton);
            EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(324, 244));
            // The clipboard image is converted to RGB32 so that its pixels compare with qRgb
            // values.
            EXPECT_EQ(pixelsDiffering(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                                      picture),
                      0);

            test::clickChild(modal, names::screenSaveButton);
            test::clickChild(modal, names::screenSaveButton);
            // Both names get ".bmp" appended: "shot" becomes "shot.bmp" and "shot.BMP" becomes
            // "shot.BMP.bmp", and nothing is written under the upper-case name as given.
            EXPECT_EQ(QFileInfo(shots + QStringLiteral("shot.bmp")).size(), 237222);
            EXPECT_EQ(QFileInfo(shots + QStringLiteral("shot.BMP.bmp")).size(), 237222);
            EXPECT_FALSE(QFileInfo::exists(shots + QStringLiteral("shot.BMP")));
            ASSERT_EQ(prompts.dialogs.size(), 2u);
            EXPECT_EQ(prompts.dialogs[0].folder, shots);

            // Stop: pieces keep coming, the image stays; Continue shows the next one.
            auto* pause = child<QPushButton>(modal, names::screenPauseButton);
            // While stopped, at least three more images are fetched yet the shown count stays put;
            // Continue must then raise the shown count.
            pause->click();
            EXPECT_EQ(pause->text(), QStringLiteral("Продолжить"));
            const int shownBefore = session.imagesShown();
            const int fetchedBefore = session.imagesFetched();
            EXPECT_TRUE(waitUntil([&] { return session.imagesFetched() >= fetchedBefore + 3; }, kWait));
            EXPECT_EQ(session.imagesShown(), shownBefore);
            pause->click();
            EXPECT_EQ(pause->text(), QStringLiteral("Остановить"));
            EXPECT_TRUE(waitUntil([&] { return session.imagesShown() > shownBefore; }, kWait));
            // The frame rate must leave zero, and both decimal separators are checked because the
            // label follows the locale.
            EXPECT_TRUE(waitUntil(
                [&] {
                    return child<QLabel>(modal, names::screenFrameRate)->text()
                               != QStringLiteral("Кадров в секунду: 0.0")
                           && child<QLabel>(modal, names::screenFrameRate)->text()
                                  != QStringLiteral("Кадров в секунду: 0,0");
                },
                kWait));

            test::clickChild(modal, names::screenCloseButton);
            EXPECT_TRUE(waitUntil([&] { return !modal->isVisible(); }, kWait));
            checked = true;
        },
        kWait);
    action(names::showDeviceScreen)->trigger();
    EXPECT_TRUE(checked);
    // Opening, closing, saving and copying are each logged, and discovery is released once the
    // window has closed.
    EXPECT_TRUE(logged(QStringLiteral("Открытие окна образа экрана прибора ''УЛЬТРИК-2.2 №042''")));
    EXPECT_TRUE(logged(QStringLiteral("Закрытие окна образа экрана прибора ''УЛЬТРИК-2.2 №042''")));
    EXPECT_TRUE(logged(QStringLiteral("Образ экрана прибора сохранен в файл ''shot.BMP.bmp''")));
    EXPECT_TRUE(logged(QStringLiteral("Образ экрана прибора скопирован в буфер обмена")));
    EXPECT_FALSE(shell->instruments().discoveryHeld());
}

// Types `text` into the cell's editor, then Enter when asked; the editor always starts empty.
void typeIntoCell(QTableView* grid, int row, int column, const QString& text, bool enter = true)
{
    // Rows are counted from 1 here, so row 1 is model row 0, while the column is the model column
    // as given; the editor is expected empty even over a cell with a value, and without Enter the
    // typed text stays uncommitted in the open editor.
    const QModelIndex index = grid->model()->index(row - 1, column);
    grid->setCurrentIndex(index);
    grid->edit(index);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(index));
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->text().isEmpty());
    test::typeText(editor, text);
    if (enter)
        QTest::keyClick(editor, Qt::Key_Return);
}

QString cell(QTableView* grid, int row, int column)
{
    // Uses the same 1-based row as typeIntoCell.
    return grid->model()->index(row - 1, column).data().toString();
}

TEST_F(InstrumentWindowsTest, EditorReadsEditsWritesRefusesAndKeepsFiles)
{
    // The emulator records what is written to it into record.txt, which is searched after the
    // window closes.
    EmulatorProcess emulator({"--serial", "42", "--record", dir.filePath(QStringLiteral("record.txt"))});
    ASSERT_TRUE(emulator.started());
    start(emulator.port());
    MaterialsEditing& session = shell->materialsEditing();
    test::ScriptedPrompts prompts;
    session.setPrompts(prompts);
    // Expected numbers are written with a point and turned into the locale's decimal separator, so
    // "9.99" becomes "9,99" under a comma locale.
    const QChar point = QLocale().decimalPoint().front();
    auto number = [point](const char* text) { return QString::fromLatin1(text).replace(u'.', point); };
    // True once the session is no longer busy, or false after kWait.
    auto waitReady = [&] { return waitUntil([&] { return !session.busy(); }, kWait); };

    bool checked = false;
    whenModalOpens(
        names::materialsWindow,
        [&](QWidget* modal) {
            // Opening reads the table from the instrument; once it is loaded the only message
            // shown says so, and the strength page at index 1 is current.
            ASSERT_TRUE(waitUntil([&] { return session.loaded() && !session.busy(); }, kWait));
            EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgMaterialsReadFromDevice});
            auto* pages = child<QTabWidget>(modal, names::materialsPages);
            EXPECT_EQ(pages->currentIndex(), 1);
            auto* strength = child<QTableView>(modal, names::materialsStrengthGrid);
            EXPECT_EQ(cell(strength, 1, 1), QStringLiteral("Бетон тяжелый (ис) В7.5-B35"));
            EXPECT_EQ(cell(strength, 1, 3), number("-2.7300E+01"));
            EXPECT_EQ(cell(strength, 7, 3), QString()); // materials 6..10 keep their strength coefficients hidden
            EXPECT_TRUE(child<QToolButton>(modal, names::materialsWriteDeviceButton)->isEnabled());

            // A name and a coefficient; a Latin letter cannot go into the Russian name.
            typeIntoCell(strength, 27, 1, QStringLiteral("Раствор M"));
            // The Latin "Mortar" is accepted in column 2, while column 1 drops the Latin M of
            // "Раствор M", leaving "Раствор ".
            typeIntoCell(strength, 27, 2, QStringLiteral("Mortar"));
            // 12.34567 is kept as 1.2346E+01, with four digits after the point in exponent form.
            typeIntoCell(strength, 1, 3, QStringLiteral("12.34567"));
            EXPECT_EQ(cell(strength, 27, 1), QStringLiteral("Раствор "));
            EXPECT_EQ(cell(strength, 1, 3), number("1.2346E+01"));
            // Typed but left without Enter: dropped.
            typeIntoCell(strength, 1, 4, QStringLiteral("5"), false);
            // Moving the current cell without Enter drops the typed "5", and the cell keeps
            // 1.6000E-02.
            strength->setCurrentIndex(strength->model()->index(1, 3));
            EXPECT_EQ(cell(strength, 1, 4), number("1.6000E-02"));

            // A value outside the rules is refused with its reason; the cell keeps its value.
            pages->setCurrentIndex(3);
            auto* elastic = child<QTableView>(modal, names::materialsElasticModulusGrid);
            // "10" is refused: the cell keeps 0.00 and the refusal text names the range and the
            // typed value; the accepted "9.99" after it clears that text.
            typeIntoCell(elastic, 2, 3, QStringLiteral("10"));
            EXPECT_EQ(cell(elastic, 2, 3), number("0.00"));
            auto* editorWindow = static_cast<MaterialsEditor*>(modal);
            EXPECT_EQ(editorWindow->refusalText(),
                      QStringLiteral("Значение не принято, допустимы числа от 0 до 9.99: \"10\""));
            typeIntoCell(elastic, 2, 3, QStringLiteral("9.99"));
            EXPECT_EQ(cell(elastic, 2, 3), number("9.99"));
            EXPECT_TRUE(editorWindow->refusalText().isEmpty());

            // Written to the instrument, then replaced by the defaults, then read back.
            test::clickChild(modal, names::materialsWriteDeviceButton);
            // The next step waits until the session is idle before reading the message the write
            // ends with.
            ASSERT_TRUE(waitReady());
            EXPECT_EQ(prompts.messages.back(), Text::MsgMaterialsWrittenToDevice);
            // A tool bar button drops an edit left open.
            typeIntoCell(strength, 2, 3, QStringLiteral("7"), false);
            // The default button first closes the editor left open on row 2 and only then fills in
            // the defaults, so the typed "7" never lands.
            test::clickChild(modal, names::materialsDefaultTableButton);
            EXPECT_EQ(strength->indexWidget(strength->model()->index(1, 3)), nullptr);
            EXPECT_EQ(prompts.messages.back(), Text::MsgMaterialsDefaults);
            EXPECT_EQ(cell(strength, 2, 3), number("-3.7600E+01"));
            EXPECT_EQ(cell(strength, 27, 2), QStringLiteral("Noname-2"));
            EXPECT_EQ(cell(strength, 1, 3), number("-2.7300E+01"));
            // Reading back restores the written name, coefficient and modulus after the defaults,
            // which shows the write reached the instrument.
            test::clickChild(modal, names::materialsReadDeviceButton);
            ASSERT_TRUE(waitReady());
            EXPECT_EQ(prompts.messages.back(), Text::MsgMaterialsReadFromDevice);
            EXPECT_EQ(cell(strength, 27, 1), QStringLiteral("Раствор "));
            EXPECT_EQ(cell(strength, 27, 2), QStringLiteral("Mortar"));
            EXPECT_EQ(cell(strength, 1, 3), number("1.2346E+01"));
            EXPECT_EQ(cell(elastic, 2, 3), number("9.99"));

            // Saved to a file with its description, replaced, and loaded again.
            pages->setCurrentIndex(0);
            child<QPlainTextEdit>(modal, names::materialsDescription)->setPlainText(QStringLiteral("Лаборатория 3"));
            // The chosen name has no extension; the save is expected to add ".multrik2".
            prompts.saveChoices = {dir.filePath(QStringLiteral("table"))};
            test::clickChild(modal, names::materialsSaveFileButton);
            EXPECT_EQ(prompts.messages.back(), Text::MsgMaterialsSaved);
            ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("table.multrik2"))));
            // Defaults and a cleared description come first, so the load below must bring back
            // both the table and its description.
            test::clickChild(modal, names::materialsDefaultTableButton);
            child<QPlainTextEdit>(modal, names::materialsDescription)->clear();
            EXPECT_EQ(cell(strength, 27, 2), QStringLiteral("Noname-2"));
            prompts.openChoices = {dir.filePath(QStringLiteral("table.multrik2"))};
            test::clickChild(modal, names::materialsOpenFileButton);
            EXPECT_EQ(prompts.messages.back(), Text::MsgMaterialsReadFromFile);
            EXPECT_EQ(cell(strength, 27, 2), QStringLiteral("Mortar"));
            EXPECT_EQ(child<QPlainTextEdit>(modal, names::materialsDescription)->toPlainText(),
                      QStringLiteral("Лаборатория 3"));

            modal->close();
            EXPECT_TRUE(waitUntil([&] { return !modal->isVisible(); }, kWait));
            checked = true;
        },
        kWait);
    // The check right after the trigger expects the handler, closing the editor included, to have
    // run by then.
    action(names::editMaterials)->trigger();
    EXPECT_TRUE(checked);
    EXPECT_TRUE(
        logged(QStringLiteral("Закрытие окна редактирования параметров материалов прибора ''УЛЬТРИК-2.2 №042''")));
    QFile record(dir.filePath(QStringLiteral("record.txt")));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // The names are expected in the record as one "names=" line separated by bars, with Mortar
    // second and the rest default names.
    EXPECT_TRUE(record.readAll().contains("names=Noname-1|Mortar|Noname-3|Noname-4|Noname-5"));
}

TEST_F(InstrumentWindowsTest, EditorOpenedWithASilentInstrumentShowsTheDefaults)
{
    // The instrument answers the read with a status that marks a failure.
    EmulatorProcess emulator({"--serial", "42", "--materials-status", "5"});
    ASSERT_TRUE(emulator.started());
    start(emulator.port());
    MaterialsEditing& session = shell->materialsEditing();
    test::ScriptedPrompts prompts;
    session.setPrompts(prompts);
    bool checked = false;
    whenModalOpens(
        names::materialsWindow,
        [&](QWidget* modal) {
            // After the failed read the table falls back to the defaults and the only message says
            // so; row 30 then holds "Noname-5".
            ASSERT_TRUE(waitUntil([&] { return session.loaded() && !session.busy(); }, kWait));
            EXPECT_EQ(prompts.messages, std::vector<Text>{Text::MsgMaterialsDefaults});
            EXPECT_EQ(cell(child<QTableView>(modal, names::materialsStrengthGrid), 30, 2), QStringLiteral("Noname-5"));
            // The device buttons follow the instrument: it goes away.
            EXPECT_TRUE(child<QToolButton>(modal, names::materialsReadDeviceButton)->isEnabled());
            // Stopping the emulator must turn the instrument buttons off while the default button
            // stays on.
            emulator.stop();
            EXPECT_TRUE(
                waitUntil([&] { return !child<QToolButton>(modal, names::materialsReadDeviceButton)->isEnabled(); },
                          kWait));
            EXPECT_TRUE(child<QToolButton>(modal, names::materialsDefaultTableButton)->isEnabled());
            modal->close();
            checked = true;
        },
        kWait);
    action(names::editMaterials)->trigger();
    EXPECT_TRUE(checked);
    // The failed read is logged together with the fallback to the defaults.
    EXPECT_TRUE(logged(QStringLiteral("Ошибка чтения параметров материалов. Установлены значения по умолчанию")));
}

TEST_F(InstrumentWindowsTest, LabelsFollowTheLanguageSwitch)
{
    // Built without start(): no instrument is awaited, and both windows are read without being
    // opened.
    shell = std::make_unique<AppShell>(dir.path() + QStringLiteral("/"));
    shell->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shell->mainWindow()));
    ScreenWindow& screen = shell->screenWindow();
    MaterialsEditor& editor = shell->materialsEditor();
    // Collects, in a fixed order, the screen window's title and four button texts, the editor's
    // title, every page title, the five tool tips and the header of column 3 of the elastic
    // modulus grid.
    auto texts = [&] {
        QStringList t = {screen.windowTitle()};
        for (const char* name :
             {names::screenPauseButton, names::screenSaveButton, names::screenCopyButton, names::screenCloseButton})
            t << child<QPushButton>(&screen, name)->text();
        t << editor.windowTitle();
        auto* pages = child<QTabWidget>(&editor, names::materialsPages);
        for (int i = 0; i < pages->count(); ++i)
            t << pages->tabText(i);
        for (const char* name :
             {names::materialsOpenFileButton, names::materialsSaveFileButton, names::materialsReadDeviceButton,
              names::materialsWriteDeviceButton, names::materialsDefaultTableButton})
            t << child<QToolButton>(&editor, name)->toolTip();
        t << child<QTableView>(&editor, names::materialsElasticModulusGrid)
                 ->model()
                 ->headerData(3, Qt::Horizontal)
                 .toString();
        return t;
    };
    // The Russian read hints begin with a Latin C.
    EXPECT_EQ(texts(), (QStringList{"Экран прибора", "Остановить", "Запись в файл...", "Копировать в буфер", "Закрыть",
                                    "Редактирование параметров материалов", "Описание", "Прочность", "Плотность",
                                    "Модуль упругости", "Звуковой индекс", "Cчитать из файла", "Записать в файл",
                                    "Cчитать из прибора", "Записать в прибор", "Значения по умолчанию", "Гамма"}));
    // Switching to English must relabel every one of them, in the same order.
    action(names::languageEnglish)->trigger();
    EXPECT_EQ(texts(), (QStringList{"Screenshot", "Stop", "Save to file...", "Copy to clipboard", "Close",
                                    "Materials parameters edit", "Description", "Strength", "Density",
                                    "Elastic modulus", "Sound index", "Read from file", "Save to file",
                                    "Read from device", "Save to device", "Default value", "Gamma"}));
}

} // namespace
} // namespace ultrik2
