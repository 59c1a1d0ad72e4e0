#pragma once
// A tool button whose picture is drawn in the theme's button text colour (and its disabled colour
// when the button is disabled), so that an enabled button reads as enabled on light and dark
// themes alike. The picture follows every palette change.

#include <QToolButton>

namespace ultrik2 {

enum class Glyph {
    SignalGraph, // a framed waveform: open the signal in a window of its own
    CopyText,    // two sheets: copy to the clipboard
};

class GlyphButton : public QToolButton {
    Q_OBJECT
public:
    GlyphButton(Glyph glyph, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawIcon();

    Glyph glyph_;
};

} // namespace ultrik2
