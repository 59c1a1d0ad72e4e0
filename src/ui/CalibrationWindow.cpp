/*
 * Shows a calibration held by a CalibrationSession and forwards every edit and command to that
 * session. The constructor builds the widgets and then wires them up. The session's changed signal
 * runs refresh, which rebuilds the title, degree, pairs, figures, chart and strengths from the
 * session's state. A language switch retranslates and refreshes, and changes in the project store
 * redo only the strengths. Repopulating widgets fires their own edit signals, so refresh and
 * refreshPairs raise refreshing_, and the handlers drop those signals instead of sending them back
 * to the session as user edits. Buttons call the session's file operations and show the status
 * text each one returns.
 */
#include "ui/CalibrationWindow.h"

#include "core/common/Format.h"
#include "core/common/LanguageState.h"
#include "core/project/ProjectStore.h"
#include "core/results/TableTexts.h"
#include "ui/ObjectNames.h"
#include "report/CalibrationProtocol.h"

#include "core/app/CalibrationSession.h"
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

namespace {

// The order here fixes the mapping between a method and the integer kept under Qt::UserRole in the
// method cells. The delegate's list, refreshPairs and onCellChanged all index this array, so the
// three stay consistent as long as they share it.
constexpr std::array<DestructiveMethod, 4> kMethods = {DestructiveMethod::Cores, DestructiveMethod::PullOut,
                                                       DestructiveMethod::Specimens, DestructiveMethod::Other};

// The method column edits in a list of the four methods, chosen by keys or mouse.
class MethodDelegate : public QStyledItemDelegate {
public:
    // Keeps the language state rather than a copied language, so each editor opened after a
    // language switch lists the method names in the new language.
    MethodDelegate(const LanguageState& language, QObject* parent)
        : QStyledItemDelegate(parent)
        , language_(language)
    {
    }
    // Items are added in kMethods order, so the combo index equals the method's position in
    // kMethods.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* list = new QComboBox(parent);
        list->setObjectName(QString::fromLatin1(names::calibrationMethodList));
        for (DestructiveMethod m : kMethods)
            list->addItem(textFor(destructiveMethodText(m), language_.language()));
        return list;
    }
    // Selects the entry from the index refreshPairs stored under Qt::UserRole. The cell's text is
    // not read.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        static_cast<QComboBox*>(editor)->setCurrentIndex(index.data(Qt::UserRole).toInt());
    }
    // Only the UserRole index is written, which makes the table emit cellChanged, and
    // onCellChanged passes the method to the session. The displayed name is rewritten by the next
    // refreshPairs.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentIndex(), Qt::UserRole);
    }

private:
    const LanguageState& language_;
};

// Seven significant digits in 'g' form, with '.' then swapped for the given separator. For
// example, 3.14159265 with ',' gives "3,141593", and 4520.0 gives "4520".
QString number(double v, QChar separator)
{
    return QString::number(v, 'g', 7).replace(u'.', separator);
}

// Accepts either '.' or ',' as the decimal point, after trimming. For example, " 12,5 " gives
// 12.5. Text that does not convert gives nullopt, and so do values such as "inf" that convert but
// are not finite. "1,234.5" becomes "1.234.5", which fails.
std::optional<double> parseNumber(QString text)
{
    bool ok = false;
    const double v = text.trimmed().replace(u',', u'.').toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional(v) : std::nullopt;
}

// Enabled and selectable but without Qt::ItemIsEditable, so the edit triggers never open an editor
// on it. refreshPairs adds the checkable flag where a pair can be put back.
QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// The row height is the font height plus 8 pixels. refreshFigures reads this default section size
// back to size the figures and checks tables to their rows.
QTableWidget* newTable(QWidget* parent, const char* name, int columns)
{
    auto* table = new QTableWidget(0, columns, parent);
    table->setObjectName(QString::fromLatin1(name));
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    return table;
}

} // namespace

// build() must come before retranslate() and refresh(), because both dereference the buttons,
// tables and chart series that build and buildChart create. The connections are made after build,
// so no signal reaches a half-built window.
CalibrationWindow::CalibrationWindow(ProjectStore& store, Prompts& prompts, LanguageState& language,
                                     const QString& folder, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , store_(store)
    , prompts_(prompts)
    , language_(language)
    , folder_(folder)
    , session_(new CalibrationSession(prompts, this))
{
    setObjectName(QString::fromLatin1(names::calibrationWindow));
    build();
    connect(session_, &CalibrationSession::changed, this, &CalibrationWindow::refresh);
    // Both steps are needed: retranslate replaces the fixed texts, while refresh rebuilds texts
    // made from data, such as method names and rejection states.
    connect(&language_, &LanguageState::languageChanged, this, [this] {
        retranslate();
        refresh();
    });
    // Replacing the project or rebuilding its series changes only the strengths table and the
    // evidence line, so only that part is redone.
    connect(&store_, &ProjectStore::projectReplaced, this, &CalibrationWindow::refreshStrengths);
    connect(&store_, &ProjectStore::seriesRebuilt, this, &CalibrationWindow::refreshStrengths);
    retranslate();
    refresh();
    resize(1200, 760);
}

CalibrationWindow::~CalibrationWindow() = default;

Language CalibrationWindow::language() const
{
    return language_.language();
}

// Starting folder for the file commands. Once the calibration has a file, this is that file's
// directory; otherwise it is the folder given at construction.
QString CalibrationWindow::folder() const
{
    return session_->filePath().isEmpty() ? folder_ : QFileInfo(session_->filePath()).absolutePath();
}

void CalibrationWindow::build()
{
    // Two rows, so that the window fits a screen 1024 pixels wide in either language: the files
    // and the protocol, then the commands on the pairs.
    auto* fileButtons = new QHBoxLayout;
    auto* pairButtons = new QHBoxLayout;
    QHBoxLayout* buttons = fileButtons;
    // Adds each button to whichever layout `buttons` points at when it is called. Reassigning
    // `buttons` below moves later buttons to the second row. Auto-default is off, so Enter pressed
    // in a table or lab field does not click a button.
    auto button = [&](QPushButton*& b, const char* name, auto handler) {
        b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        buttons->addWidget(b);
    };
    // Each file command returns a text for the status line. An empty one leaves the previous
    // message, as showStatus shows.
    button(newButton_, names::calibrationNewButton, [this] { showStatus(session_->newCalibration(language())); });
    button(openButton_, names::calibrationOpenButton, [this] { showStatus(session_->open(folder(), language())); });
    button(saveButton_, names::calibrationSaveButton, [this] { showStatus(session_->save(folder(), language())); });
    button(saveUnderButton_, names::calibrationSaveUnderButton,
           [this] { showStatus(session_->saveAs(folder(), language())); });
    buttons->addSpacing(12);
    button(protocolButton_, names::calibrationProtocolButton, [this] { writeProtocol(); });
    button(writeButton_, names::calibrationWriteButton, [this] { writeToInstrument(); });
    buttons->addStretch(1);
    buttons = pairButtons;
    button(seriesPickerButton_, names::calibrationSeriesPickerButton, [this] { addSeries(); });
    button(seriesFileButton_, names::calibrationSeriesFileButton, [this] { addFileSeries(); });
    button(importButton_, names::calibrationImportCsvButton,
           [this] { showStatus(session_->importCsv(folder(), language())); });
    button(deleteButton_, names::calibrationDeleteButton, [this] { deleteSelected(); });
    button(undoButton_, names::calibrationUndoButton, [this] { session_->undo(); });
    buttons->addStretch(1);

    // Left: the pairs, the degree and the protocol's lab fields.
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    pairsTitle_ = new QLabel(left);
    leftLayout->addWidget(pairsTitle_);
    // One column per Column value, Label through PutBack. The Column enum names these indices
    // everywhere else in the window.
    pairs_ = newTable(left, names::calibrationPairsTable, ColumnCount);
    pairs_->setItemDelegateForColumn(Method, new MethodDelegate(language_, pairs_));
    pairs_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // AnyKeyPressed lets typing over a selected cell start editing it without a double click.
    pairs_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    // cellChanged also fires while refreshPairs fills the table, which is why onCellChanged
    // returns early while refreshing_ is set.
    connect(pairs_, &QTableWidget::cellChanged, this, &CalibrationWindow::onCellChanged);
    leftLayout->addWidget(pairs_, 1);

    deleteAction_ = new QAction(this);
    deleteAction_->setObjectName(QStringLiteral("calibrationDeleteAction"));
    deleteAction_->setShortcut(QKeySequence::Delete);
    // Only on the table itself, so that Delete in a cell being edited deletes a character.
    deleteAction_->setShortcutContext(Qt::WidgetShortcut);
    connect(deleteAction_, &QAction::triggered, this, &CalibrationWindow::deleteSelected);
    pairs_->addAction(deleteAction_);
    // Unlike Delete, Undo works anywhere in the window, including while focus is in a lab field or
    // a button.
    undoAction_ = new QAction(this);
    undoAction_->setObjectName(QStringLiteral("calibrationUndoAction"));
    undoAction_->setShortcut(QKeySequence::Undo);
    undoAction_->setShortcutContext(Qt::WindowShortcut);
    connect(undoAction_, &QAction::triggered, this, [this] { session_->undo(); });
    addAction(undoAction_);

    auto* degreeRow = new QHBoxLayout;
    degreeLabel_ = new QLabel(left);
    degreeLabel_->setObjectName(QString::fromLatin1(names::calibrationDegreeLabel));
    degree_ = new QComboBox(left);
    degree_->setObjectName(QString::fromLatin1(names::calibrationDegreeList));
    // Each item carries its degree as data, so refresh can find the entry with findData instead of
    // relying on the list's position.
    for (int d = kCalibrationMinDegree; d <= kCalibrationMaxDegree; ++d)
        degree_->addItem(QString::number(d), d);
    degreeLabel_->setBuddy(degree_);
    // The guard keeps refresh's own setCurrentIndex from being sent back as a user choice. Index
    // -1, which occurs when the combo has no current item, sends nothing.
    connect(degree_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!refreshing_ && index >= 0)
            session_->setDegree(degree_->itemData(index).toInt());
    });
    degreeRow->addWidget(degreeLabel_);
    degreeRow->addWidget(degree_);
    degreeRow->addStretch(1);
    leftLayout->addLayout(degreeRow);

    labTitle_ = new QLabel(left);
    leftLayout->addWidget(labTitle_);
    auto* labBox = new QWidget(left);
    labBox->setObjectName(QString::fromLatin1(names::calibrationLabFields));
    labForm_ = new QFormLayout(labBox);
    labForm_->setContentsMargins(0, 0, 0, 0);
    // The order must match lab_, labTexts in retranslate and the fields writeProtocol passes in
    // request.lab: organization, object, structure, concrete, method, instrument.
    static const char* const labNames[] = {names::calibrationOrganizationEdit, names::calibrationObjectEdit,
                                           names::calibrationStructureEdit,    names::calibrationConcreteEdit,
                                           names::calibrationMethodEdit,       names::calibrationInstrumentEdit};
    // Labels are created empty. retranslate finds each one again through labelForField, so no
    // separate pointers to them are kept.
    for (std::size_t i = 0; i < lab_.size(); ++i) {
        lab_[i] = new QLineEdit(labBox);
        lab_[i]->setObjectName(QString::fromLatin1(labNames[i]));
        auto* label = new QLabel(labBox);
        label->setBuddy(lab_[i]);
        labForm_->addRow(label, lab_[i]);
    }
    leftLayout->addWidget(labBox);

    strengthsTitle_ = new QLabel(left);
    leftLayout->addWidget(strengthsTitle_);
    // Seven columns, matching the seven header texts in retranslate and the seven texts per row in
    // refreshStrengths.
    strengths_ = newTable(left, names::calibrationStrengthsTable, 7);
    strengths_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    strengths_->setSelectionBehavior(QAbstractItemView::SelectRows);
    leftLayout->addWidget(strengths_, 1);

    // Right: the chart, the figures and checks, the coefficients.
    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // buildChart creates chartView_ and the series, so it has to run before chartView_ is added
    // here and before retranslate names the series.
    buildChart();
    rightLayout->addWidget(chartView_, 1);
    refusal_ = new QLabel(right);
    refusal_->setObjectName(QString::fromLatin1(names::calibrationRefusalLabel));
    refusal_->setWordWrap(true);
    rightLayout->addWidget(refusal_);
    // The figures and the checks one above the other at full width, each as tall as its rows.
    figuresTitle_ = new QLabel(right);
    figures_ = newTable(right, names::calibrationFiguresTable, 2);
    checksTitle_ = new QLabel(right);
    checks_ = newTable(right, names::calibrationChecksTable, 3);
    // With scroll bars off, these tables rely on the fixed height refreshFigures sets, so every
    // row is shown without scrolling.
    for (QTableWidget* table : {figures_, checks_}) {
        table->horizontalHeader()->setVisible(false);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->setWordWrap(false);
    }
    rightLayout->addWidget(figuresTitle_);
    rightLayout->addWidget(figures_);
    rightLayout->addWidget(checksTitle_);
    rightLayout->addWidget(checks_);
    coefficients_ = new QLabel(right);
    coefficients_->setObjectName(QString::fromLatin1(names::calibrationCoefficientsText));
    coefficients_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    rightLayout->addWidget(coefficients_);
    evidence_ = new QLabel(right);
    evidence_->setObjectName(QString::fromLatin1(names::calibrationEvidenceLabel));
    evidence_->setWordWrap(true);
    rightLayout->addWidget(evidence_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("calibrationSplitter"));
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QString::fromLatin1(names::calibrationStatusText));
    status_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileButtons);
    layout->addLayout(pairButtons);
    layout->addWidget(splitter, 1);
    layout->addWidget(status_);

    // Keys walk the window in reading order: commands, pairs, degree, lab fields, the rest.
    QWidget* order[] = {newButton_,      openButton_,   saveButton_,         saveUnderButton_,
                        protocolButton_, writeButton_,  seriesPickerButton_, seriesFileButton_,
                        importButton_,   deleteButton_, undoButton_,         pairs_,
                        degree_};
    // Chains each widget to the next, starting at index 1 so each pair is (previous, current).
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    QWidget* previous = degree_;
    for (QLineEdit* edit : lab_) {
        setTabOrder(previous, edit);
        previous = edit;
    }
    setTabOrder(previous, strengths_);
    setTabOrder(strengths_, figures_);
    setTabOrder(figures_, checks_);
}

// Recolours the chart after a palette (theme) change. This is skipped while chart_ is still null.
void CalibrationWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && chart_)
        followPalette();
}

// mayDiscard decides whether unsaved changes may be dropped and fills status when they may not. In
// that case the close is refused and the reason shown.
void CalibrationWindow::closeEvent(QCloseEvent* event)
{
    QString status;
    if (!session_->mayDiscard(folder(), language(), &status)) {
        showStatus(status);
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void CalibrationWindow::retranslate()
{
    const Language l = language();
    // Each button is paired with its text, so a button added in build also needs an entry here, or
    // it stays without a caption.
    const std::pair<QPushButton*, Text> buttons[] = {
        {newButton_, Text::CalibNew},
        {openButton_, Text::CalibOpen},
        {saveButton_, Text::CalibSave},
        {saveUnderButton_, Text::CalibSaveAs},
        {seriesPickerButton_, Text::CalibAddSeries},
        {seriesFileButton_, Text::CalibAddFileSeries},
        {importButton_, Text::CalibImportCsv},
        {deleteButton_, Text::CalibDeletePairs},
        {undoButton_, Text::CalibUndo},
        {protocolButton_, Text::CalibProtocolPdf},
        {writeButton_, Text::CalibWriteToInstrument},
    };
    for (const auto& [b, text] : buttons)
        b->setText(textFor(text, l));
    // Tooltips show the shortcuts in the platform's own spelling, taken from the standard key
    // sequences the actions use.
    deleteButton_->setToolTip(QKeySequence(QKeySequence::Delete).toString(QKeySequence::NativeText));
    undoButton_->setToolTip(QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText));
    pairsTitle_->setText(textFor(Text::CalibPairsTitle, l));
    pairs_->setHorizontalHeaderLabels({textFor(Text::CalibColumnLabel, l), textFor(Text::CalibColumnSpeed, l),
                                       textFor(Text::CalibColumnStrength, l), textFor(Text::CalibColumnMethod, l),
                                       textFor(Text::CalibColumnSource, l), textFor(Text::CalibColumnRejection, l),
                                       textFor(Text::CalibColumnPutBack, l)});
    degreeLabel_->setText(textFor(Text::CalibDegree, l) + u':');
    labTitle_->setText(textFor(Text::CalibLabTitle, l));
    const Text labTexts[] = {Text::CalibLabOrganization, Text::CalibLabObject, Text::CalibLabStructure,
                             Text::CalibLabConcrete,     Text::CalibLabMethod, Text::CalibLabInstrument};
    // labelForField returns a QWidget, so the cast checks it really is the QLabel build() created
    // before setting its text.
    for (int i = 0; i < int(lab_.size()); ++i)
        if (auto* label = qobject_cast<QLabel*>(labForm_->labelForField(lab_[std::size_t(i)])))
            label->setText(textFor(labTexts[i], l) + u':');
    strengthsTitle_->setText(textFor(Text::CalibStrengthsTitle, l));
    strengths_->setHorizontalHeaderLabels({textFor(Text::CalibColumnTab, l), textFor(Text::CalibColumnDate, l),
                                           textFor(Text::CalibColumnTime, l), textFor(Text::CalibColumnNumber, l),
                                           textFor(Text::CalibColumnSpeed, l), textFor(Text::CalibColumnStrength, l),
                                           textFor(Text::CalibColumnRange, l)});
    figuresTitle_->setText(textFor(Text::CalibFiguresTitle, l));
    checksTitle_->setText(textFor(Text::CalibChecksTitle, l));
    speedAxis_->setTitleText(textFor(Text::CalibColumnSpeed, l));
    strengthAxis_->setTitleText(textFor(Text::CalibColumnStrength, l));
    retained_->setName(textFor(Text::CalibChartRetained, l));
    rejected_->setName(textFor(Text::CalibChartRejected, l));
    curve_->setName(textFor(Text::CalibChartCurve, l));
    bandLow_->setName(textFor(Text::CalibChartBand, l));
}

// The title gets " - " plus the file name once there is a file, and '*' while there are unsaved
// changes. For example, a modified calibration saved as a.ucal gives "<title> - a.ucal*".
void CalibrationWindow::refresh()
{
    const Language l = language();
    QString title = textFor(Text::CalibWindowTitle, l);
    if (!session_->filePath().isEmpty())
        title += QStringLiteral(" - ") + QFileInfo(session_->filePath()).fileName();
    if (session_->modified())
        title += u'*';
    setWindowTitle(title);
    undoButton_->setEnabled(session_->canUndo());
    undoAction_->setEnabled(session_->canUndo());
    // Guarded so that setting the degree from the session does not call setDegree back. If
    // findData finds nothing, the index becomes -1, which the handler also ignores.
    refreshing_ = true;
    degree_->setCurrentIndex(degree_->findData(session_->document().degree));
    refreshing_ = false;
    refreshPairs();
    refreshFigures();
    refreshChart();
    refreshStrengths();
}

// setItem replaces every item, so the current cell is remembered first and restored afterwards.
// That way keyboard work on a row survives an edit that rebuilds the table. With no fit, result is
// null and the rejection column stays blank.
void CalibrationWindow::refreshPairs()
{
    const Language l = language();
    const QChar sep = systemDecimalSeparator();
    const CalibrationDocument& document = session_->document();
    const CalibrationResult* result = session_->result();
    const int currentRow = pairs_->currentRow();
    const int currentColumn = pairs_->currentColumn();
    refreshing_ = true;
    pairs_->setRowCount(int(document.pairs.size()));
    for (int row = 0; row < int(document.pairs.size()); ++row) {
        const CalibrationPair& pair = document.pairs[std::size_t(row)];
        pairs_->setItem(row, Label, new QTableWidgetItem(pair.label));
        pairs_->setItem(row, Speed, new QTableWidgetItem(number(pair.speed, sep)));
        pairs_->setItem(row, Strength,
                        new QTableWidgetItem(pair.strength > 0 ? number(pair.strength, sep) : QString()));
        auto* method = new QTableWidgetItem(textFor(destructiveMethodText(pair.method), l));
        // The method's position in kMethods, the same index the delegate selects and onCellChanged
        // maps back.
        method->setData(Qt::UserRole, int(std::find(kMethods.begin(), kMethods.end(), pair.method) - kMethods.begin()));
        pairs_->setItem(row, Method, method);
        pairs_->setItem(row, Source, readOnlyItem(pairSourceText(pair.source)));
        // Each pair's outcome is read from result->pairs at the pair's own row.
        const PairOutcome* outcome = result ? &result->pairs[std::size_t(row)] : nullptr;
        pairs_->setItem(row, Rejection, readOnlyItem(outcome ? pairStateText(pair, *outcome, l, sep) : QString()));
        // Only a pair the rejection drops, or one already put back, can be put back.
        auto* putBack = readOnlyItem(QString());
        if (pair.putBack || (outcome && outcome->rejected)) {
            putBack->setFlags(putBack->flags() | Qt::ItemIsUserCheckable);
            putBack->setCheckState(pair.putBack ? Qt::Checked : Qt::Unchecked);
        }
        pairs_->setItem(row, PutBack, putBack);
    }
    // The current column may be -1 with a valid row, so it is clamped to the first column.
    if (currentRow >= 0 && currentRow < pairs_->rowCount())
        pairs_->setCurrentCell(currentRow, std::max(currentColumn, 0));
    pairs_->resizeColumnsToContents();
    // A long origin is elided rather than pushing the rejection off the table.
    pairs_->setColumnWidth(Source, std::min(pairs_->columnWidth(Source), 190));
    refreshing_ = false;
}

// Ignores the signals raised while refresh fills the table. Source and Rejection are read-only and
// fall through to default. The Method case reads the index the delegate stored.
void CalibrationWindow::onCellChanged(int row, int column)
{
    if (refreshing_)
        return;
    QTableWidgetItem* item = pairs_->item(row, column);
    switch (column) {
    case Label: session_->setLabel(row, item->text()); return;
    case Speed:
    case Strength:
        // A strength of 0 or less is stored as typed but shows as an empty cell on the next
        // refresh.
        if (const auto v = parseNumber(item->text()))
            column == Speed ? session_->setSpeed(row, *v) : session_->setStrength(row, *v);
        else
            refreshPairs(); // not a number: the cell shows the pair's value again
        return;
    case Method: {
        const int index = item->data(Qt::UserRole).toInt();
        if (index >= 0 && index < int(kMethods.size()))
            session_->setMethod(row, kMethods[std::size_t(index)]);
        return;
    }
    case PutBack: session_->setPutBack(row, item->checkState() == Qt::Checked); return;
    default: return;
    }
}

// With no result, std::get requires the outcome to hold CalibrationRefused; otherwise it throws
// std::bad_variant_access. Both tables are emptied before either branch, so old figures never stay
// visible.
void CalibrationWindow::refreshFigures()
{
    const Language l = language();
    const QChar sep = systemDecimalSeparator();
    const CalibrationResult* result = session_->result();
    figures_->setRowCount(0);
    checks_->setRowCount(0);
    if (!result) {
        const auto& refused = std::get<CalibrationRefused>(session_->outcome());
        refusal_->setText(textFor(Text::CalibNoFit, l) + calibrationRefusalText(refused, l));
        refusal_->show();
        coefficients_->clear();
        // The reason stands in place of the figures.
        for (QWidget* w : std::initializer_list<QWidget*>{figuresTitle_, figures_, checksTitle_, checks_})
            w->hide();
        return;
    }
    refusal_->clear();
    refusal_->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{figuresTitle_, figures_, checksTitle_, checks_})
        w->show();
    // Each figure arrives as a name and a formatted value, giving one two-column row per figure.
    const auto figures = calibrationFigureTexts(*result, l, sep);
    figures_->setRowCount(int(figures.size()));
    for (int i = 0; i < int(figures.size()); ++i) {
        figures_->setItem(i, 0, readOnlyItem(figures[std::size_t(i)].name));
        figures_->setItem(i, 1, readOnlyItem(figures[std::size_t(i)].value));
    }
    const auto checks = calibrationCheckTexts(*result, l, sep);
    checks_->setRowCount(int(checks.size()));
    for (int i = 0; i < int(checks.size()); ++i) {
        const CalibrationCheckText& c = checks[std::size_t(i)];
        checks_->setItem(i, 0, readOnlyItem(c.name));
        checks_->setItem(i, 1, readOnlyItem(c.value));
        // A mark as well as the word, so the verdict reads at a glance in every theme.
        checks_->setItem(i, 2, readOnlyItem((c.met ? QStringLiteral("✔ ") : QStringLiteral("✘ ")) + c.verdict));
    }
    // Fixed height is the rows times the default row height plus the frame on both sides. For
    // example, 5 rows of 24 pixels with a 1-pixel frame give 5×24+2 = 122.
    for (QTableWidget* table : {figures_, checks_}) {
        table->resizeColumnsToContents();
        table->setFixedHeight(table->rowCount() * table->verticalHeader()->defaultSectionSize()
                              + 2 * table->frameWidth());
    }
    // First line: the form of the dependency for the result's degree. Second line: the
    // coefficients, separated by three spaces.
    coefficients_->setText(calibrationFormText(result->degree) + u'\n'
                           + calibrationCoefficientTexts(*result, sep).join(QStringLiteral("   ")));
}

// The evidence line is set even without a fit. The table is cleared and filled only when there is
// a result. Speed is shown with 0 decimals and strength with 1, and the last column marks a series
// outside the range.
void CalibrationWindow::refreshStrengths()
{
    const Language l = language();
    const QChar sep = systemDecimalSeparator();
    const CalibrationResult* result = session_->result();
    // Whether the open project's instrument computes strength in the form a calibration writes.
    const FormEvidence evidence = strengthFormEvidence(store_);
    evidence_->setText(textFor(Text::CalibEvidenceAgree, l) + QString::number(evidence.agreeing) + QStringLiteral(", ")
                       + textFor(Text::CalibEvidenceDisagree, l) + QString::number(evidence.disagreeing));
    strengths_->setRowCount(0);
    if (!result)
        return;
    const ProjectStrengths found = strengthsOfSeries(store_.series(), *result);
    strengths_->setRowCount(int(found.series.size()));
    for (int row = 0; row < int(found.series.size()); ++row) {
        const SeriesStrength& s = found.series[std::size_t(row)];
        const QString texts[] = {resultTabTitle(s.tab, l),
                                 formatDate(s.day, s.month, s.year),
                                 formatTime(s.hour, s.minute, s.second),
                                 QString::number(s.number),
                                 formatFixed(s.speed, 0, sep),
                                 formatFixed(s.strength, 1, sep),
                                 s.outOfRange ? textFor(Text::CalibOutOfRange, l) : QString()};
        for (int c = 0; c < int(std::size(texts)); ++c)
            strengths_->setItem(row, c, readOnlyItem(texts[c]));
    }
    strengths_->resizeColumnsToContents();
}

// With whole-row selection, each selected row yields one index per column. The set collapses them
// to one entry per row and sorts the rows ascending. With no selection, the current row is used.
// If neither exists, an empty list is passed.
void CalibrationWindow::deleteSelected()
{
    std::set<int> rows;
    for (const QModelIndex& index : pairs_->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty() && pairs_->currentRow() >= 0)
        rows.insert(pairs_->currentRow());
    session_->deletePairs({rows.begin(), rows.end()});
}

void CalibrationWindow::writeProtocol()
{
    const Language l = language();
    // Without a dependency there is nothing to state: the reason is on show in place of the figures.
    const CalibrationResult* result = session_->result();
    if (!result) {
        showStatus(textFor(Text::CalibNoFit, l)
                   + calibrationRefusalText(std::get<CalibrationRefused>(session_->outcome()), l));
        return;
    }
    // Stamped with the current time. The empty braces are the lab fields, filled on the next line
    // in labNames order.
    ProtocolRequest request{l, QDateTime::currentDateTime(), systemDecimalSeparator(), {}};
    request.lab = {lab_[0]->text(), lab_[1]->text(), lab_[2]->text(),
                   lab_[3]->text(), lab_[4]->text(), lab_[5]->text()};
    // Whatever protocolToPdf returns is shown as the status. The protocol is written from the
    // session's document and current result together with the lab fields.
    showStatus(protocolToPdf(session_->document(), *result, request, session_->filePath(), folder(), prompts_));
}

// A command that returns no text leaves the last message in place.
void CalibrationWindow::showStatus(const QString& text)
{
    if (!text.isEmpty())
        status_->setText(text);
}

} // namespace ultrik2
