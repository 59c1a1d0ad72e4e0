/*
 * Shows one measurement's signal in an application-modal top-level window: a strip at the top with
 * the first-arrival text in a raised panel and the measured time, and a SignalChart with the
 * cursor read-out below it. The caption and chart texts follow the shared LanguageState through
 * its languageChanged signal. showSignal fills the labels, plots the record on show or clears the
 * chart when there is none, centres the window on its first opening, and brings it to the front.
 */
#include "ui/SignalGraphWindow.h"

#include "core/common/Format.h"
#include "core/results/ProjectView.h"
#include "core/results/SignalPlot.h"
#include "ui/ObjectNames.h"
#include "ui/SignalChart.h"
#include "ui/WindowPlacement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace ultrik2 {

namespace names = ui::names;

namespace {
constexpr int kWidth = 737;
constexpr int kHeight = 397;
constexpr int kStripHeight = 29;
constexpr int kBevelExtra = 21;
} // namespace

SignalGraphWindow::SignalGraphWindow(const LanguageState& language, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , language_(language)
{
    setObjectName(QString::fromLatin1(names::graphWindow));
    // Application-modal: while it is open, the other windows take no input.
    setWindowModality(Qt::ApplicationModal);
    resize(kWidth, kHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* strip = new QWidget(this);
    strip->setFixedHeight(kStripHeight);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(0);
    bevel_ = new QFrame(strip);
    bevel_->setObjectName(QString::fromLatin1(names::graphReadoutFrame));
    bevel_->setFrameShape(QFrame::Panel);
    bevel_->setFrameShadow(QFrame::Raised);
    auto* bevelLayout = new QHBoxLayout(bevel_);
    bevelLayout->setContentsMargins(10, 0, 10, 0);
    markerLabel_ = new QLabel(bevel_);
    markerLabel_->setObjectName(QString::fromLatin1(names::graphReadout));
    bevelLayout->addWidget(markerLabel_);
    timeLabel_ = new QLabel(strip);
    timeLabel_->setObjectName(QString::fromLatin1(names::graphTime));
    row->addWidget(bevel_);
    row->addSpacing(8);
    row->addWidget(timeLabel_);
    row->addStretch();
    layout->addWidget(strip);
    chart_ = new SignalChart(this);
    chart_->setObjectName(QString::fromLatin1(names::graphChart));
    // Only this window's chart gets the cursor read-out.
    chart_->enableCursorReadout();
    // Stretch 1 gives the chart all the height the fixed strip leaves.
    layout->addWidget(chart_, 1);
    // Sets the texts once at construction; the connection below keeps them current.
    applyLanguage(language_.language());
    connect(&language_, &LanguageState::languageChanged, this, &SignalGraphWindow::applyLanguage);
}

void SignalGraphWindow::applyLanguage(Language language)
{
    setWindowTitle(textFor(Text::GraphCaption, language));
    chart_->setLanguage(language);
}

void SignalGraphWindow::showSignal(const ProjectView& view, const QWidget* owner)
{
    const Language language = language_.language();
    markerLabel_->setText(firstArrivalLabelText(view, language));
    // Set after the text, because the label's size hint depends on it; the panel fits the text
    // plus kBevelExtra.
    bevel_->setFixedWidth(markerLabel_->sizeHint().width() + kBevelExtra);
    timeLabel_->setText(measuredTimeLabelText(view, language, systemDecimalSeparator()));
    if (const std::optional<RecordView> r = view.recordOnShow()) {
        // The chart points are built from the record's samples and markers, limited to
        // kSignalSampleCount.
        chart_->plot(signalPoints(view.signalSamples(), r->startMarker(), r->firstArrivalMarker(), r->startMarker(),
                                  kSignalSampleCount));
    } else {
        // With no record on show, the chart is cleared so an earlier signal does not stay drawn.
        chart_->clear();
    }
    // Read before show(), which would make it true.
    const bool opening = !isVisible();
    if (opening)
        centreOverOwner(this, owner);
    show();
    // Once shown the frame is known: centre the frame, not only the client area.
    if (opening)
        centreOverOwner(this, owner);
    // An open window is not moved again, only brought to the front and focused.
    raise();
    activateWindow();
}

void SignalGraphWindow::keyPressEvent(QKeyEvent* event)
{
    // Like the program's dialogs, Escape closes the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // Other keys, and Escape with a modifier, go to QWidget.
    QWidget::keyPressEvent(event);
}

} // namespace ultrik2
