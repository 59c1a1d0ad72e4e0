/*
 * Tests the builders of clipboard text from a ProjectStore filled by importCellFields.
 * tableCopyText gives TAB-separated lines ending in CR LF: a header, one row per series and, with
 * series data, one line per series position. clipboardText adds Windows-1251 bytes and the first
 * character they cannot map. signalCopyText, through a ProjectView with a selected signal, puts
 * details beside the first samples and then one sample per line.
 */
#include "core/project/ProjectStore.h"
#include "core/results/ClipboardTexts.h"
#include "core/results/ProjectView.h"

#include "QtPrinters.h"
#include "StoreFixture.h"

#include <gtest/gtest.h>

using namespace ultrik2;
using test::CellFields;
using test::importCellFields;

namespace {

// The decimal separator each builder is given; kComma shows up as "1,25" and kPoint as "123.46".
const QChar kPoint = QLatin1Char('.');
const QChar kComma = QLatin1Char(',');
const QString kCrLf = QStringLiteral("\r\n");

// Lines of a CR LF text; the text must end with CR LF.
QStringList linesOf(const QString& text)
{
    EXPECT_TRUE(text.endsWith(kCrLf));
    // Splitting after the final CR LF leaves one empty element, which is dropped.
    QStringList lines = text.split(kCrLf);
    lines.removeLast();
    return lines;
}

QStringList fieldsOf(const QString& line)
{
    // Qt keeps empty parts, so trailing empty fields count toward a line's size.
    return line.split(QLatin1Char('\t'));
}

} // namespace

TEST(TableCopy, TwoSeriesWithEmptyNotes)
{
    ProjectStore store;
    importCellFields(store, {{.key = 1, .value = 30}, {.key = 2, .value = 32}});
    // Russian header and two series give three lines; each row has 15 fields, with a blank column
    // and an empty note field after the work mode.
    const QString text = tableCopyText(store, ResultTab::Strength, SeriesData::Without, Language::Russian, kPoint);
    const QStringList lines = linesOf(text);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("№\tДата\tВремя\tНомер\tМатериал\tТ, мкс\tV, м/с\tR\tКласс\tW, %\tH, %\t"
                                       "База измерения, мм\tРежим работы\t\tКоментарий"));
    // A value of 30 is shown as "30.0" with class B22.5; the trailing "\t\t" are the blank column
    // and the empty note.
    EXPECT_EQ(lines[1], QStringLiteral("1\t05.03.23\t09:07:45\t0\t\t0.00\t0\t30.0\tB22.5\t\t\t0\tПоверхностное\t\t"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2\t")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\t\t")));
    EXPECT_EQ(fieldsOf(lines[2]).size(), 15);
}

TEST(TableCopy, NotesBecomeOneFieldAndSeriesWithoutNoteEndAtTheirCells)
{
    ProjectStore store;
    ProjectDocument document;
    // Fills all but one note slot with placeholder notes, so key 1 takes the last free slot and
    // key 2 gets none.
    for (std::uint32_t k = 0; k < kStoreNoteCapacity - 1; ++k)
        document.placeNote(100000 + k, u"");
    store.openDocument(std::move(document));
    importCellFields(store, {{.key = 1}, {.key = 2}}); // key 2 finds no free note
    // The CR LF and the TAB inside the note each become one space, keeping the note a single
    // field.
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 1, u"a\r\nb\tc"));
    ASSERT_EQ(store.noteOfSeries(store.series()[1]), nullptr);
    const QStringList lines =
        linesOf(tableCopyText(store, ResultTab::Strength, SeriesData::Without, Language::English, kPoint));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(fieldsOf(lines[0]).last(), QStringLiteral("Comment"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("Surface\t\ta b c")));
    // A series without a note ends at its work mode, with no blank or comment fields after it.
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\tSurface")));
    // The four control characters here flatten to two spaces.
    EXPECT_EQ(flattenNote(u"\r\n\t\r"), QStringLiteral("  "));
}

TEST(TableCopy, SelectionCopiesOnlyItsRows)
{
    ProjectStore store;
    importCellFields(store, {{.key = 1}, {.key = 2}, {.key = 3}, {.key = 4}});
    for (SeriesData data : {SeriesData::Without, SeriesData::With}) {
        // Rows 2 and 3 of four are copied, with the header, whether or not series data is asked
        // for.
        const QStringList lines =
            linesOf(tableCopyText(store, ResultTab::Strength, RowRange{2, 3}, data, Language::English, kPoint));
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(fieldsOf(lines[1]).first(), QStringLiteral("2"));
        EXPECT_EQ(fieldsOf(lines[2]).first(), QStringLiteral("3"));
    }
    // Rows beyond the list are not there to copy.
    EXPECT_EQ(linesOf(tableCopyText(store, ResultTab::Strength, RowRange{3, 9}, SeriesData::Without, Language::English,
                                    kPoint))
                  .size(),
              3);
    // These imports give the Density tab no rows, so only its header is copied.
    EXPECT_EQ(linesOf(tableCopyText(store, ResultTab::Density, SeriesData::Without, Language::English, kPoint)).size(),
              1);
}

TEST(TableCopy, SeriesDataFollowsEachRowUnderTheSeriesHeaders)
{
    ProjectStore store;
    // One series of size 3 with cells at positions 1 and 3; position 2 has no cell.
    importCellFields(store, {{.key = 1, .position = 1, .size = 3, .value = 30, .timeUs = 40, .speed = 4000},
                             {.key = 1, .position = 3, .size = 3, .value = 35, .timeUs = 38.5f, .speed = 4100}});
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 1, u"pier 2"));
    const QStringList lines =
        linesOf(tableCopyText(store, ResultTab::Strength, SeriesData::With, Language::English, kPoint));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(fieldsOf(lines[0]).mid(13), (QStringList{"", "#", "T, uS", "V, m/s", "R", "Delta R, %", "", "Comment"}));
    // The row shows means of the two cells: T (40 + 38.5) / 2 = 39.25, V (4000 + 4100) / 2 = 4050
    // and R (30 + 35) / 2 = 32.5.
    const QString cells = QStringLiteral("1\t05.03.23\t09:07:45\t0\t\t39.25\t4050\t32.5\tB25\t7.7\t16.7\t0\tSurface");
    // Delta R for position 1 is (30 - 32.5) / 32.5 = -7.69 percent; the note goes only on the
    // series' first line.
    EXPECT_EQ(lines[1], cells + QStringLiteral("\t\t1\t40.00\t4000\t30.0\t-7.69\t\tpier 2"));
    // Lines after the first start with 14 TABs, 13 empty table fields plus the blank column, so
    // the series fields sit under their headers; the missing position 2 shows "---" in each field.
    EXPECT_EQ(lines[2], QString(14, QLatin1Char('\t')) + QStringLiteral("2\t---\t---\t---\t---"));
    EXPECT_EQ(lines[3], QString(14, QLatin1Char('\t')) + QStringLiteral("3\t38.50\t4100\t35.0\t7.69"));
}

TEST(TableCopy, StatedSizeDecidesTheSeriesLines)
{
    ProjectStore store;
    // Key 1 states size 0; key 2 states size 12 and has twelve cells of value 10.
    std::vector<CellFields> cellList = {{.key = 1, .size = 0}};
    for (std::uint8_t p = 1; p <= 12; ++p)
        cellList.push_back({.key = 2, .position = p, .size = 12, .value = 10});
    importCellFields(store, cellList);
    const QStringList lines =
        linesOf(tableCopyText(store, ResultTab::Strength, SeriesData::With, Language::English, kPoint));
    // The header, the size-0 row and ten lines for key 2, so only ten of its twelve positions get
    // lines.
    ASSERT_EQ(lines.size(), 1 + 1 + 10);
    // Size 0: the table row alone, no series fields and no note.
    EXPECT_EQ(fieldsOf(lines[1]).size(), 13);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2\t")));
    // The tenth position is on the last line.
    EXPECT_TRUE(lines[11].startsWith(QString(14, QLatin1Char('\t')) + QStringLiteral("10\t")));
}

TEST(TableCopy, SpeedHeaderWithSeriesData)
{
    ProjectStore store;
    importCellFields(store, {{.key = 1, .quantity = kQuantitySpeed, .value = 4100}});
    const QStringList header =
        fieldsOf(linesOf(tableCopyText(store, ResultTab::Speed, SeriesData::With, Language::Russian, kPoint))[0]);
    // The speed table has 11 fields, then a blank, four series fields without an R column, another
    // blank and the comment.
    ASSERT_EQ(header.size(), 11 + 1 + 4 + 1 + 1);
    EXPECT_EQ(header.mid(11), (QStringList{"", "№", "Т, мкс", "V, м/с", "Дельта V, %", "", "Коментарий"}));
}

TEST(TableCopy, Windows1251BytesReportAnUnmappableCharacter)
{
    ProjectStore store;
    importCellFields(store, {{.key = 1}});
    const ClipboardText plain =
        clipboardText(tableCopyText(store, ResultTab::Strength, SeriesData::Without, Language::Russian, kPoint));
    ASSERT_TRUE(plain.windows1251.ok());
    // All the Russian text maps to one byte per character, and decoding the bytes gives the text
    // back.
    EXPECT_EQ(plain.windows1251.bytes.size(), plain.text.size());
    EXPECT_EQ(std::uint8_t(plain.windows1251.bytes[0]), 0xB9); // "№"
    EXPECT_EQ(fromWindows1251(plain.windows1251.bytes), plain.text);

    // U+2713 has no Windows-1251 byte, so the conversion fails and firstUnmappable indexes that
    // character in the text.
    ASSERT_TRUE(store.storeNote(ResultTab::Strength, 1, u"ok \u2713"));
    const ClipboardText marked =
        clipboardText(tableCopyText(store, ResultTab::Strength, SeriesData::Without, Language::Russian, kPoint));
    EXPECT_FALSE(marked.windows1251.ok());
    EXPECT_EQ(marked.text[marked.windows1251.firstUnmappable], QChar(0x2713));
}

// --- Signal ---------------------------------------------------------------------------------

namespace {

// Gives a crack-depth record a sawtooth signal, (i * 7) % 4096 over 21090 samples, and sets the
// fields that the signal details show.
void crackMeasurement(RecordWriter& w)
{
    std::vector<std::uint16_t> samples(21090);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::uint16_t((i * 7) % 4096);
    w.setSignal(samples);
    w.setMeasurementNumber(812)
        .setStartMarker(20)
        .setFirstArrivalMarker(600)
        .setSensorType(1)
        .setCrackMethod(1)
        .setBaseMm(150)
        .setGainCode(5)
        .setHardwareDelayUs(1.255f)
        .setPulseStartNs(2500.0f)
        .setFirstArrivalStartNs(31004.0f)
        .setMeasuredSpeed(4005.4f);
}

} // namespace

TEST(SignalCopy, DetailsBesideTheFirstSamplesThenOneSamplePerLine)
{
    ProjectStore store;
    ProjectView view(store);
    // Before any import there is no signal to copy, so the text is empty.
    EXPECT_TRUE(signalCopyText(view, ResultTab::CrackDepth, 1, Language::Russian, kComma).isEmpty());
    importCellFields(store,
                     {{.key = 1,
                       .position = 2,
                       .size = 3,
                       .workMode = kWorkModeCrackDepth,
                       .timeUs = 123.456f,
                       .more = crackMeasurement}},
                     1, 123);
    ASSERT_TRUE(store.storeNote(ResultTab::CrackDepth, 1, u"a\r\nb\tc"));
    // Selects position 2 of series 1 on the crack-depth tab, the cell just imported.
    ASSERT_TRUE(view.selectSignal(ResultTab::CrackDepth, 1, 2));

    const QString text = signalCopyText(view, ResultTab::CrackDepth, 1, Language::Russian, kComma);
    const QStringList head = text.section(QLatin1Char('\n'), 0, 16).split(QLatin1Char('\n'));
    const QStringList expected = {
        "0\t\tПрибор: Ультрик-2.2, №123",
        "7\t\tДата измерения: 05.03.23",
        "14\t\tВремя измерения: 09:07:45",
        "21\t\tНомер измерения: 812",
        "28\t\tНомер в серии: 2/3",
        "35\t\tРежим работы: измерение глубины трещины, сквозной датчик, английский метод",
        "42\t\tБаза измерения: 150 мм",
        "49\t\tКоэффициент усиления: 30 дБ",
        "56\t\tАппаратная задержка: 1,25 мкс",
        "63\t\tМаркер начала измерения: 21",
        "70\t\tМаркер начала первого вступления: 601",
        "77\t\tВремя начала импульса прозвучивания: 2,50 мкс",
        "84\t\tВремя начала первого вступления: 31,00 мкс",
        "91\t\tИзмеренное время: 123,46 мкс",
        "98\t\tИзмеренная скорость: 4005 м/с",
        "105",
        "112\t\ta b c",
    };
    EXPECT_EQ(head, expected);

    // The first 17 lines end in LF alone, the 21,073 sample lines after them in CR LF.
    const QString tail = text.section(QLatin1Char('\n'), 17);
    EXPECT_FALSE(text.section(QLatin1Char('\n'), 0, 16).contains(QLatin1Char('\r')));
    const QStringList samples = linesOf(tail);
    // The 21090 samples minus the 17 already shown beside the details.
    ASSERT_EQ(samples.size(), 21090 - 17);
    EXPECT_EQ(samples.first(), QString::number(17 * 7));
    // The last sample line is sample 21089, so no sample is dropped.
    EXPECT_EQ(samples.last(), QString::number((21089 * 7) % 4096));

    const QString english = signalCopyText(view, ResultTab::CrackDepth, 1, Language::English, kPoint);
    // English text uses English labels and the point separator.
    EXPECT_TRUE(english.startsWith(QStringLiteral("0\t\tDevice: Ultrik-2.2, №123\n")));
    EXPECT_TRUE(english.contains(QStringLiteral("\t\tMeasured time: 123.46 uS\n")));
}

TEST(SignalCopy, WorkModesAndTheNoteField)
{
    struct Case {
        std::uint8_t workMode, sensor, method;
        const char* mode;
    };
    const Case cases[] = {
        {0, 1, 1, "surface sounding"},
        {1, 0, 0, "through sounding"},
        {2, 0, 0, "crack depth measurement, surface sensor, russian method"},
    };
    for (const Case& c : cases) {
        ProjectStore store;
        ProjectView view(store);
        importCellFields(store,
                         {{.key = 1,
                           .workMode = c.workMode,
                           .more = [&](RecordWriter& w) { w.setSensorType(c.sensor).setCrackMethod(c.method); }}},
                         1, 9);
        // Work mode 2 is a crack-depth measurement, listed on its own tab; the others are on the
        // strength tab.
        const ResultTab tab = c.workMode == 2 ? ResultTab::CrackDepth : ResultTab::Strength;
        ASSERT_TRUE(view.selectSignal(tab, 1, 1));
        const QStringList lines = signalCopyText(view, tab, 1, Language::English, kPoint).split(QLatin1Char('\n'));
        // The device number 9 is shown padded to three digits.
        EXPECT_EQ(lines[0], QStringLiteral("0\t\tDevice: Ultrik-2.2, №009"));
        EXPECT_EQ(lines[5], QStringLiteral("0\t\tWork mode: ") + QString::fromLatin1(c.mode));
        // An empty note in use still brings its TAB; a row without a series has no note at all.
        EXPECT_EQ(lines[16], QStringLiteral("0\t\t"));
        EXPECT_EQ(signalCopyText(view, ResultTab::Density, 1, Language::English, kPoint).split(QLatin1Char('\n'))[16],
                  QStringLiteral("0\t"));
    }
}
