#pragma once
// The calibration the window works on: the document, the file it belongs to, the fit of its
// pairs (recomputed after every change), the undo of the last changes and the file commands,
// which ask through the prompts (file names, saving before the document is lost).

#include "core/common/Texts.h"
#include "core/project/SeriesRecord.h"

#include "core/calibration/Calibration.h"
#include "core/calibration/CalibrationFit.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ultrik2 {

class Prompts;

class CalibrationSession : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kUndoDepth = 100;

    explicit CalibrationSession(Prompts& prompts, QObject* parent = nullptr);

    const CalibrationDocument& document() const noexcept { return document_; }
    const CalibrationOutcome& outcome() const noexcept { return outcome_; }
    const CalibrationResult* result() const noexcept { return std::get_if<CalibrationResult>(&outcome_); }
    const QString& filePath() const noexcept { return path_; }
    // Differs from the file it was opened from or saved to (from nothing, for a new one).
    bool modified() const noexcept { return document_ != saved_; }
    bool canUndo() const noexcept { return !undo_.empty(); }

    // Each change is one undo step; a change that changes nothing is none.
    void addPairs(const std::vector<CalibrationPair>& pairs);
    void setLabel(int pair, const QString& label);
    void setSpeed(int pair, double speed);
    void setStrength(int pair, double strength);
    void setMethod(int pair, DestructiveMethod method);
    void setPutBack(int pair, bool putBack);
    void deletePairs(std::vector<int> pairs);
    void setDegree(int degree);
    bool undo();

    // The file commands; each returns what the status line shows (empty: nothing happened).
    // `folder` is where the file dialogs open.
    QString importCsv(const QString& folder, Language language);
    QString newCalibration(Language language);
    QString open(const QString& folder, Language language);
    QString save(const QString& folder, Language language);
    QString saveAs(const QString& folder, Language language);
    // The series of another project file, chosen through the prompts, that can give pairs their
    // speed; the file is read apart from the open project, which stays as it is. A damaged or
    // foreign file is refused as a project load refuses it (a message naming the file and the
    // cause, the same text in `status`) and, like a cancelled choice, gives nothing.
    struct FileSeries {
        QString fileName;
        std::vector<SeriesRecord> series;
    };
    std::optional<FileSeries> seriesOfOtherProject(const QString& folder, Language language, QString* status);
    // Asks to save unsaved changes: false when the user wanted them saved and they were not.
    bool mayDiscard(const QString& folder, Language language, QString* status = nullptr);

signals:
    // The document, its fit, its file or its modified state changed.
    void changed();

private:
    void change(CalibrationDocument next);
    void editPair(int pair, const std::function<void(CalibrationPair&)>& edit);
    QString saveTo(const QString& path, Language language);

    Prompts& prompts_;
    CalibrationDocument document_;
    CalibrationDocument saved_;
    CalibrationOutcome outcome_;
    QString path_;
    std::vector<CalibrationDocument> undo_;
};

} // namespace ultrik2
