/*
 * Marks menu entries with Qt access letters: markMenu walks a menu's visible, non-separator
 * actions, strips any old mark and lets withAccessLetter choose a letter not yet taken in that
 * menu. Each submenu is walked with its own empty set of taken letters, so a letter can repeat
 * only across menus.
 */
#include "ui/AccessLetters.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace ultrik2 {

namespace {

void markMenu(const QList<QAction*>& actions)
{
    QString taken;
    for (QAction* action : actions) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        // Stripping first lets a bar be marked again without doubling the marks.
        const QString plain = withoutAccessLetter(action->text());
        action->setText(withAccessLetter(plain, taken));
        if (QMenu* sub = action->menu())
            markMenu(sub->actions());
    }
}

} // namespace

QString withAccessLetter(const QString& text, QString& taken)
{
    // Letters are compared in lower case, so a taken f also blocks F.
    auto freeAt = [&](qsizetype i) { return text[i].isLetterOrNumber() && !taken.contains(text[i].toLower()); };
    qsizetype chosen = -1;
    // The first letter of a word reads best; any other letter will do.
    for (qsizetype i = 0; i < text.size() && chosen < 0; ++i)
        if ((i == 0 || !text[i - 1].isLetterOrNumber()) && freeAt(i))
            chosen = i;
    // Second pass: for "File" with f taken and no free word start, the i at index 1 is chosen.
    for (qsizetype i = 0; i < text.size() && chosen < 0; ++i)
        if (freeAt(i))
            chosen = i;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == chosen)
            out += u'&';
        // A literal ampersand would otherwise mark the letter after it.
        out += text[i] == u'&' ? QStringLiteral("&&") : QString(text[i]);
    }
    if (chosen >= 0)
        taken += text[chosen].toLower();
    return out;
}

QString withoutAccessLetter(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

void markAccessLetters(QMenuBar* bar)
{
    markMenu(bar->actions());
}

} // namespace ultrik2
