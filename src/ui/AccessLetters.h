#pragma once
// Access letters (Alt+letter) for menus in either language: each entry of a menu gets the first
// letter of its text that no entry before it in the same menu has taken, preferring the first
// letter of a word. The text shown stays as it is, only a letter is underlined.

#include <QList>
#include <QString>

class QAction;
class QMenuBar;

namespace ultrik2 {

// The text with an access letter marked, given the letters (lower case) its neighbours took;
// the chosen letter is added to `taken`. A text without a free letter is returned unmarked.
QString withAccessLetter(const QString& text, QString& taken);

// The text as shown: access marks removed, a doubled ampersand as one.
QString withoutAccessLetter(const QString& text);

// Marks every entry of the bar and of each menu under it, once their texts are set.
void markAccessLetters(QMenuBar* bar);

} // namespace ultrik2
