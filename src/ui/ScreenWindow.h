#pragma once
// The instrument's screen, shown modally. It shows the bitmap the screen session keeps
// (1:1 at first, scaled with the window keeping the aspect ratio and sharp pixels), and hands
// the pause, save, copy and close buttons to the session. It closes itself once the session
// has closed the port.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace ultrik2 {

class Prompts;
class LiveScreen;
class InstrumentService;

// The picture area: the image centred and scaled to fit, without smoothing.
class ScreenView : public QWidget {
    Q_OBJECT
public:
    explicit ScreenView(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }
    // Where the image is drawn inside the widget.
    QRect imageRect() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

class ScreenWindow : public QDialog {
    Q_OBJECT
public:
    explicit ScreenWindow(const LanguageState& language, QWidget* parent = nullptr);

    // The session this window shows; the instrument service's screen outcomes are forwarded to it. The
    // screenshots folder of the selected instrument is made under `documentsFolder`.
    void attach(LiveScreen& session, InstrumentService& instruments, const QString& documentsFolder, Prompts& prompts);
    // Other prompts for the save dialog (tests answer it with a scripted name).
    void setPrompts(Prompts& prompts) { prompts_ = &prompts; }

    // The window closed by itself because the instrument stopped answering.
    bool closedByLostDevice() const;

    // The shown image: the bitmap with its frame, 324 x 244.
    QImage shownImage() const;

public slots:
    // The title bar's close and Escape: only asks the session to close.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyLanguage();
    void showBitmap();
    void updatePauseButton();
    void updateRate();

    LiveScreen* session_ = nullptr;
    InstrumentService* instruments_ = nullptr;
    Prompts* prompts_ = nullptr;
    QString documentsFolder_;
    const LanguageState& language_;
    ScreenView* view_ = nullptr;
    QWidget* panel_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* repaint_ = nullptr;
    QTimer* rate_ = nullptr;
};

} // namespace ultrik2
