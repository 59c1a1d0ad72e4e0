// The calibration window's pick list: the open project's strength and speed series, chosen by keys
// or mouse, become pairs.
#include "core/common/Format.h"
#include "core/common/LanguageState.h"
#include "core/project/ProjectStore.h"
#include "core/results/TableTexts.h"
#include "ui/CalibrationWindow.h"
#include "ui/ObjectNames.h"
#include "report/CalibrationProtocol.h"

#include "core/app/CalibrationSession.h"
#include "core/app/ProjectFileCommands.h"
#include "core/app/Prompts.h"
#include "core/calibration/CalibrationApply.h"
#include "core/calibration/CalibrationTexts.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QScatterSeries>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <set>

namespace ultrik2 {

namespace names = ui::names;

void CalibrationWindow::addSeries()
{
    const Language l = language();
    const QChar sep = systemDecimalSeparator();
    std::vector<const SeriesRecord*> offered;
    for (const SeriesRecord& s : store_.series()) {
        const auto tab = tabOfSeries(s);
        if (tab && (*tab == ResultTab::Strength || *tab == ResultTab::Speed) && seriesMeanSpeed(s))
            offered.push_back(&s);
    }
    if (offered.empty()) {
        showStatus(textFor(Text::CalibNoSeries, l));
        return;
    }
    QDialog dialog(this);
    dialog.setObjectName(QString::fromLatin1(names::calibrationSeriesDialog));
    dialog.setWindowTitle(textFor(Text::CalibPickSeriesTitle, l));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QString::fromLatin1(names::calibrationSeriesList));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (const SeriesRecord* s : offered) {
        list->addItem(resultTabTitle(*tabOfSeries(*s), l) + QStringLiteral("   ")
                      + formatDate(s->day, s->month, s->year) + u' ' + formatTime(s->hour, s->minute, s->second)
                      + QStringLiteral("   №") + QString::number(s->measurementNumber) + QStringLiteral("   V = ")
                      + formatFixed(*seriesMeanSpeed(*s), 0, sep) + u' ' + textFor(Text::CalibColumnSpeed, l).mid(3));
    }
    list->setCurrentRow(0);
    auto* box = new QDialogButtonBox(&dialog);
    QPushButton* add = box->addButton(textFor(Text::CalibPickAdd, l), QDialogButtonBox::AcceptRole);
    add->setObjectName(QString::fromLatin1(names::calibrationSeriesAddButton));
    QPushButton* cancel = box->addButton(textFor(Text::CalibPickCancel, l), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QString::fromLatin1(names::calibrationSeriesCancelButton));
    connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(box);
    dialog.resize(520, 360);
    const int answer = dialog.exec();
    // Back to this window, whose table takes the strengths next.
    activateWindow();
    if (answer != QDialog::Accepted)
        return;
    const QString projectFile = store_.projectState().hasFile ? QFileInfo(store_.projectState().projectPath).fileName()
                                                              : QString();
    std::vector<CalibrationPair> pairs;
    for (int row = 0; row < list->count(); ++row)
        if (list->item(row)->isSelected())
            pairs.push_back(pairFromSeries(*offered[std::size_t(row)], projectFile));
    session_->addPairs(pairs);
    // The strength is what the user types next.
    if (!pairs.empty()) {
        pairs_->setFocus();
        pairs_->setCurrentCell(pairs_->rowCount() - int(pairs.size()), Strength);
    }
}

} // namespace ultrik2
