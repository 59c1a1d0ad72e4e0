#pragma once
// The signal graph window: the received signal of one measurement in a window of its own: the whole signal from
// the start marker, the first-arrival distance and the measured time above it, and the point
// under the cursor marked with its time.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"

#include <QWidget>

class QFrame;
class QKeyEvent;
class QLabel;

namespace ultrik2 {

class ProjectView;
class SignalChart;

class SignalGraphWindow : public QWidget {
    Q_OBJECT
public:
    explicit SignalGraphWindow(const LanguageState& language, QWidget* parent = nullptr);

    // Fills the labels and the chart from the signal on show and shows the window modally,
    // centred over `owner` (the main window).
    void showSignal(const ProjectView& view, const QWidget* owner = nullptr);

    SignalChart* chart() const { return chart_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyLanguage(Language language);

    const LanguageState& language_;
    QLabel* markerLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QFrame* bevel_ = nullptr;
    SignalChart* chart_ = nullptr;
};

} // namespace ultrik2
