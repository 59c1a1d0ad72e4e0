/*
 * Builds the QString forms of the compile-time UTF-8 text pairs once and answers every lookup from
 * them, and turns strength class indices into their names.
 */
#include "core/common/Texts.h"

#include "core/common/StrengthClasses.h"
#include "core/common/TextPairSource.h"

namespace ultrik2 {

namespace {

using Translations = std::array<std::array<QString, 2>, kTextPairCount>;

// Converted once, on first use; afterwards every lookup only shares a string.
const Translations& translations()
{
    // A function-local static is built on the first call only, and C++ makes that first
    // construction safe when several threads call at once.
    static const Translations table = [] {
        Translations t;
        for (std::size_t i = 0; i < kTextPairCount; ++i) {
            t[i][0] = QString::fromUtf8(detail::kTextPairSources[i].russian);
            t[i][1] = QString::fromUtf8(detail::kTextPairSources[i].english);
        }
        return t;
    }();
    return table;
}

} // namespace

QString textFor(Text text, Language language)
{
    const auto index = static_cast<std::size_t>(text);
    // A value cast from outside the enum, such as Text(9999), reads empty instead of indexing past
    // the table.
    if (index >= kTextPairCount)
        return QString();
    // Column 0 holds the Russian text and column 1 the English one, so every language other than
    // Russian reads English.
    return translations()[index][language == Language::Russian ? 0 : 1];
}

QString strengthClassName(int classIndex)
{
    const std::string_view name = classIndex >= 0 && classIndex < int(kStrengthClassNames.size())
                                      ? kStrengthClassNames[std::size_t(classIndex)]
                                      : kUnknownClassName;
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

} // namespace ultrik2
