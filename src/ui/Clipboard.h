#pragma once
// Puts a text on the system clipboard: the Unicode text, the same text in Windows-1251 under a
// named format for programs that expect those bytes and, for tables, an HTML table.

#include <QString>

namespace ultrik2 {

inline constexpr char kWindows1251Format[] = "text/plain;charset=windows-1251";

enum class ClipboardTable : bool { No, Yes };

void putOnClipboard(const QString& text, ClipboardTable table);

} // namespace ultrik2
