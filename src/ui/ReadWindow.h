#pragma once
// The read window: the read from the instrument's archive, shown modally. It only shows what the archive
// read session decides (progress, message or result) and hands the user's Abort and Close to it.
// Under the gauge it counts the repeated exchanges once there are any; after a failed or aborted
// read it asks whether the cells fetched are to be added to the project, and once they are, says
// how many series that left incomplete.

#include "core/common/LanguageState.h"
#include "core/common/Texts.h"

#include "core/instrument/ArchiveImport.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ultrik2 {

class ReadWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 280;
    static constexpr int kClientHeight = 104;

    explicit ReadWindow(const LanguageState& language, QWidget* parent = nullptr);

    // The session this window shows.
    void attach(ArchiveImport& session);

    // Shows `view` as the session describes it; the first view of a read opens the window.
    void showArchiveView(ArchiveView view);

public slots:
    // Closes only once the session allows it.
    void reject() override;

private:
    void applyLanguage();
    void arrange();
    void centre(QWidget* widget, int top);

    ArchiveImport* session_ = nullptr;
    const LanguageState& language_;
    QProgressBar* gauge_ = nullptr;
    QLabel* label_ = nullptr;
    QPushButton* abort_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* repeats_ = nullptr;
    QLabel* offer_ = nullptr;
    QPushButton* keep_ = nullptr;
    QPushButton* discard_ = nullptr;
    QLabel* incomplete_ = nullptr;
};

} // namespace ultrik2
