// The calibration window's pick list: the strength and speed series of the open project, or of
// another project file read apart from it, chosen by keys or mouse, become pairs.
#include "core/common/Format.h"
#include "core/common/LanguageState.h"
#include "core/project/ProjectStore.h"
#include "core/results/TableTexts.h"
#include "ui/CalibrationWindow.h"
#include "ui/ObjectNames.h"

#include "core/app/CalibrationSession.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"
#include "core/calibration/CalibrationApply.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ultrik2 {

namespace names = ui::names;

// Offers only the open project's series for which offersCalibrationSpeed holds; the pairs record
// the project's file name, or an empty name when the project has no file.
void CalibrationWindow::addSeries()
{
    // Pointers into the store's list, dereferenced after the dialog closes, so the list must not
    // change while the dialog runs.
    std::vector<const SeriesRecord*> offered;
    for (const SeriesRecord& s : store_.series())
        if (offersCalibrationSpeed(s))
            offered.push_back(&s);
    const QString projectFile = store_.projectState().hasFile ? QFileInfo(store_.projectState().projectPath).fileName()
                                                              : QString();
    pickSeries(offered, textFor(Text::CalibPickSeriesTitle, language()), projectFile);
}

void CalibrationWindow::addFileSeries()
{
    // Beside the open project, where a lab keeps the projects of one structure.
    const QString from = store_.projectState().hasFile ? QFileInfo(store_.projectState().projectPath).absolutePath()
                                                       : folder();
    QString status;
    // read is empty when no file was read; status is shown in both cases.
    const auto read = session_->seriesOfOtherProject(from, language(), &status);
    // Back to this window after the file dialog or the message.
    activateWindow();
    showStatus(status);
    if (!read)
        return;
    // Every series of the other file is offered, with no offersCalibrationSpeed filter, unlike the
    // open project.
    std::vector<const SeriesRecord*> offered;
    for (const SeriesRecord& s : read->series)
        offered.push_back(&s);
    // The title ends with the file name between doubled single quotes.
    pickSeries(offered,
               textFor(Text::CalibPickFileSeriesTitle, language()) + QStringLiteral("''") + read->fileName
                   + QStringLiteral("''"),
               read->fileName);
}

void CalibrationWindow::pickSeries(const std::vector<const SeriesRecord*>& offered, const QString& title,
                                   const QString& fileName)
{
    const Language l = language();
    const QChar sep = systemDecimalSeparator();
    // An empty offer shows a status line and opens no dialog.
    if (offered.empty()) {
        showStatus(textFor(Text::CalibNoSeries, l));
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QString::fromLatin1(names::calibrationSeriesDialog));
    dialog.setWindowTitle(title);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QString::fromLatin1(names::calibrationSeriesList));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const SeriesRecord* s : offered) {
        // Rows follow the order of offered, so row r maps back to offered[r]; the mean speed is
        // rounded to whole units with the system's separator, for example 4123.6 shows as 4124.
        list->addItem(resultTabTitle(*tabOfSeries(*s), l) + QStringLiteral("   ")
                      + formatDate(s->day, s->month, s->year) + u' ' + formatTime(s->hour, s->minute, s->second)
                      + QStringLiteral("   №") + QString::number(s->measurementNumber) + QStringLiteral("   V = ")
                      + formatFixed(*seriesMeanSpeed(*s), 0, sep) + u' ' + textFor(Text::CalibColumnSpeed, l).mid(3));
    }
    // Row 0 is current from the start, so the keyboard works without a click.
    list->setCurrentRow(0);
    auto* box = new QDialogButtonBox(&dialog);
    QPushButton* add = box->addButton(textFor(Text::CalibPickAdd, l), QDialogButtonBox::AcceptRole);
    add->setObjectName(QString::fromLatin1(names::calibrationSeriesAddButton));
    QPushButton* cancel = box->addButton(textFor(Text::CalibPickCancel, l), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::fromLatin1(names::calibrationSeriesCancelButton));
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating an item, by double click or Enter, accepts the dialog with whatever rows are
    // selected.
    connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(box);
    dialog.resize(520, 360);
    // The dialog is local and the list is its child, so the list is still readable after exec
    // returns.
    const int answer = dialog.exec();
    // Back to this window, whose table takes the strengths next.
    activateWindow();
    if (answer != QDialog::Accepted)
        return;
    std::vector<CalibrationPair> pairs;
    // Selected rows in list order become pairs carrying the given file name.
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            pairs.push_back(pairFromSeries(*offered[std::size_t(row)], fileName));
    // Called even when nothing is selected; only the focus move below is skipped then.
    session_->addPairs(pairs);
    // The strength is what the user types next.
    if (!pairs.empty()) {
        pairs_->setFocus();
        // With 5 rows after adding 2 pairs, the cursor lands on row 3, the first new row, in the
        // Strength column, taking addPairs to have appended one row per pair at the end.
        pairs_->setCurrentCell(pairs_->rowCount() - int(pairs.size()), Strength);
    }
}

} // namespace ultrik2
