/*
 * Checks the two-language text table. Every entry must be non-empty and encodable in Windows-1251
 * in both languages. The tests also spot-check values across topics, compare the exact bytes that
 * some Russian entries encode to, cover the fallbacks for an out-of-range language or identifier,
 * and check the strength class names by index. textFor looks up a Text id in one Language, and
 * toWindows1251 returns the bytes with an ok() flag.
 */
#include "core/common/StrengthClasses.h"
#include "core/common/Texts.h"
#include "core/common/Win1251.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace ultrik2;

namespace {

QString fromView(std::string_view v)
{
    return QString::fromLatin1(v.data(), qsizetype(v.size()));
}

} // namespace

TEST(Texts, EveryTextIsNonEmptyAndFitsWindows1251)
{
    // The original table of 287 pairs ends at the graph axis; additions of this program follow.
    ASSERT_EQ(std::size_t(Text::GraphTimeAxis) + 1, 287u);
    // Every Text(i) below kTextPairCount is checked in both languages. On failure, SCOPED_TRACE
    // prints the index, the language and the text.
    for (std::size_t i = 0; i < kTextPairCount; ++i) {
        for (Language lang : {Language::Russian, Language::English}) {
            const QString s = textFor(Text(i), lang);
            SCOPED_TRACE(testing::Message() << "pair " << i << " language " << int(lang) << ": " << s.toStdString());
            EXPECT_FALSE(s.isEmpty());
            EXPECT_TRUE(toWindows1251(s).ok());
        }
    }
    for (int c = 0; c <= 21; ++c)
        EXPECT_TRUE(toWindows1251(strengthClassName(c)).ok()) << c;
}

TEST(Texts, SpotChecksAcrossTopics)
{
    struct Case {
        Text id;
        const char* russian;
        const char* english;
    };
    // Some of these cases check texts whose letters look alike in the two scripts: the Latin H in
    // the elastic unit, the Cyrillic Н in the strength unit, and the Latin C that opens the
    // Russian read-from-file label. Trailing spaces, such as those in AboutClose, and the doubled
    // apostrophes in the log prefixes are part of the expected text.
    const Case cases[] = {
        {Text::AppTitle, "Ультрик-2.Ruririz", "Ultrik-2.Ruririz"},
        {Text::MenuLanguage, "Язык (Language)", "Language (Язык)"},
        {Text::MenuTheme8, "Тема 8", "Theme 8"},
        {Text::ScreenSaveFilter, "bmp-файлы (*.bmp)|*.bmp", "bmp-files (*.bmp)|*.bmp"},
        {Text::StrengthRowNumber, "№", "#"},
        {Text::DensityResult, "Ro", "Ro"},
        {Text::ElasticUnitHmm2, "H/мм2", "H/mm2"},  // Latin H
        {Text::StrengthUnitNmm2, "Н/мм2", "N/mm2"}, // Cyrillic Н
        {Text::SpeedDeltaResult, "Дельта V, %", "Delta V, %"},
        {Text::CrackSensorThrough, "Сквозной", "Through"},
        {Text::MenuReportPdf, "Отчёт в PDF…", "Report to PDF…"},
        {Text::GainPrefix, "Усиление: ", "Gain: "},
        {Text::GainSuffix, " дБ", " dB"},
        {Text::LogLanguageSelected, "Выбран русский язык", "English selected"},
        {Text::LogFileSaved, "Сохранен файл ''", "Saved file ''"},
        {Text::LogResultsDeleted, "Результат(ы) удалены из проекта ", "Result(s) deleted from the project "},
        {Text::LogTabPrefix, "(вкладка ''", "(tab ''"},
        {Text::MaterialsReadFromFile, "Cчитать из файла", "Read from file"}, // Latin C
        {Text::MsgDeviceNotConnected, "Прибор не подключен", "Device is not connected"},
        {Text::NotePlaceholder, "Коментарий", "Comment"},
        {Text::AboutClose, "Закрыть    ", "Close     "},
        {Text::AboutServiceMailHint, "Написать письмо", "Write email"},
        {Text::DetailsMmSuffix, " мм", " mm"},
        {Text::GraphTimeAxis, "Время, мкс", "Time, uS"},
        {Text::ReadResultPrefix, "Считано: ", "Read: "},
        {Text::ReadKeepCellsQuestion, "Добавить считанные ячейки (%1) в проект?",
         "Add the %1 cells read to the project?"},
        {Text::FileCauseNotRegular, "не обычный файл", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.english);
        EXPECT_EQ(textFor(c.id, Language::Russian), QString::fromUtf8(c.russian));
        EXPECT_EQ(textFor(c.id, Language::English), QString::fromUtf8(c.english));
    }
}

TEST(Texts, RussianTextsEncodeToTheExpectedBytes)
{
    struct Case {
        Text id;
        QByteArray bytes;
    };
    // The full encoded byte string is compared, so a Latin letter among Cyrillic ones, like the
    // first C of MaterialsReadFromFile, shows up as its single ASCII byte.
    const Case cases[] = {
        {Text::StrengthRowNumber, QByteArray("\xB9")},
        {Text::GainSuffix, QByteArray(" \xE4\xC1")},
        {Text::MaterialsReadFromFile, QByteArray("C\xF7\xE8\xF2\xE0\xF2\xFC \xE8\xE7 \xF4\xE0\xE9\xEB\xE0")},
        {Text::LogTabPrefix, QByteArray("(\xE2\xEA\xEB\xE0\xE4\xEA\xE0 ''")},
    };
    for (const auto& c : cases) {
        const auto enc = toWindows1251(textFor(c.id, Language::Russian));
        EXPECT_TRUE(enc.ok());
        EXPECT_EQ(enc.bytes, c.bytes) << int(c.id);
    }
}

TEST(Texts, OutOfRangeLanguageAndIdentifier)
{
    // A language value outside the enum falls back to the English text.
    EXPECT_EQ(textFor(Text::TabSpeed, static_cast<Language>(7)), QStringLiteral("Speed"));
    // Ids at or beyond kTextPairCount, up to 0xFFFF, give an empty string instead of reading
    // outside the table.
    EXPECT_TRUE(textFor(static_cast<Text>(kTextPairCount), Language::English).isEmpty());
    EXPECT_TRUE(textFor(static_cast<Text>(0xFFFF), Language::Russian).isEmpty());
}

TEST(Texts, StrengthClassNames)
{
    struct Case {
        int index;
        const char* name;
    };
    constexpr Case cases[] = {
        {0, "B75"}, {10, "B27.5"}, {11, "B25"}, {17, "B7.5"}, {20, "B2.5"}, {21, "???"}, {-1, "???"}, {1000, "???"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(strengthClassName(c.index), QString::fromLatin1(c.name)) << c.index;
}
