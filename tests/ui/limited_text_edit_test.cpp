// The limited text edit through the keyboard and the clipboard: what stays, where the cursor
// stays, and what a listener of textChanged reads.
#include "ui/LimitedTextEdit.h"

#include "UiTestSupport.h"

#include <QClipboard>
#include <QTextCursor>

#include <vector>

namespace ultrik2 {
namespace {

// One scenario: the starting text, a cursor index into it, keys to type, an optional paste, and
// the text and cursor position the edit must end with.
struct Case {
    const char* what;
    QString before;
    int cursor;     // where the user puts the cursor first
    QString typed;  // typed key by key
    // An empty string means no Ctrl+V is sent at all.
    QString pasted; // then pasted with Ctrl+V
    QString after;
    int cursorAfter;
};

// Each case builds a new edit of limit 10, so the expected values follow from that limit. In the
// middle paste, "XYZ" goes into "abcdefgh" at 2 and makes 11 characters. The tail loses "h",
// giving "abXYZcdefg", and the cursor stays just after the paste at 5.
TEST(LimitedTextEdit, TypingAndPastingPastTheLimitKeepTheFirstCharacters)
{
    constexpr int kLimit = 10;
    // In the third case the text is already full at the end, so "kl" adds nothing. In the fifth,
    // only 7 of the 10 pasted characters fit after "abc", so "0123456" stays and the cursor ends
    // at 10.
    const std::vector<Case> cases = {
        {"typing within the limit", QStringLiteral("abc"), 3, QStringLiteral("def"), {}, QStringLiteral("abcdef"), 6},
        {"typing up to the limit",
         QStringLiteral("abcdefgh"),
         8,
         QStringLiteral("ij"),
         {},
         QStringLiteral("abcdefghij"),
         10},
        {"typing at the limit is refused",
         QStringLiteral("abcdefghij"),
         10,
         QStringLiteral("kl"),
         {},
         QStringLiteral("abcdefghij"),
         10},
        {"typing in the middle of a full text pushes the last one out",
         QStringLiteral("abcdefghij"),
         2,
         QStringLiteral("X"),
         {},
         QStringLiteral("abXcdefghi"),
         3},
        {"pasting past the limit keeps the start of the paste",
         QStringLiteral("abc"),
         3,
         {},
         QStringLiteral("0123456789"),
         QStringLiteral("abc0123456"),
         10},
        {"pasting into the middle keeps the cursor after the paste",
         QStringLiteral("abcdef"),
         1,
         {},
         QStringLiteral("XY"),
         QStringLiteral("aXYbcdef"),
         3},
        {"pasting into the middle past the limit",
         QStringLiteral("abcdefgh"),
         2,
         {},
         QStringLiteral("XYZ"),
         QStringLiteral("abXYZcdefg"),
         5},
        {"pasting a long text into an empty box", {}, 0, {}, QString(25, u'z'), QString(kLimit, u'z'), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LimitedTextEdit edit(kLimit);
        QStringList heard;
        // Records every text a textChanged listener would read, in order. It is connected before
        // setPlainText, so the starting text is heard too.
        QObject::connect(&edit, &QPlainTextEdit::textChanged, [&] { heard << edit.toPlainText(); });
        edit.setPlainText(c.before);
        edit.show();
        edit.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&edit));
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(c.cursor);
        edit.setTextCursor(cursor);
        // Drops what setPlainText announced, so only the typing and pasting are checked against
        // the limit.
        heard.clear();
        // An empty typed string sends no key at all.
        QTest::keyClicks(&edit, c.typed);
        if (!c.pasted.isEmpty()) {
            QApplication::clipboard()->setText(c.pasted);
            QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(edit.toPlainText(), c.after);
        EXPECT_EQ(edit.textCursor().position(), c.cursorAfter);
        // Nobody listening ever reads more than the limit.
        for (const QString& text : heard)
            EXPECT_LE(text.size(), kLimit) << text.toStdString();
        // Each case, including the refused typing, must produce at least one textChanged
        // notification, and the last one must already show the final text.
        ASSERT_FALSE(heard.isEmpty());
        EXPECT_EQ(heard.last(), c.after);
    }
}

} // namespace
} // namespace ultrik2
