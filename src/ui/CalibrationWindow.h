#pragma once
// The calibration window: the pairs of a calibration (from the series of the open project or of
// other project files, typed or read from CSV), the degree, the chart of the fit, its figures and
// checks, the coefficients, the calibration files, the protocol and the strength of the open
// project's series by the dependency. Everything it decides lives in CalibrationSession; the window shows and forwards.

#include "core/common/Texts.h"

#include "core/instrument/InstrumentAccess.h"

#include <QWidget>

#include <array>
#include <vector>

class QAction;
class QChart;
class QChartView;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QTableWidget;
class QValueAxis;

namespace ultrik2 {

class CalibrationSession;
class LanguageState;
class MessageLog;
class ProjectStore;
class Prompts;
struct SeriesRecord;

class CalibrationWindow : public QWidget {
    Q_OBJECT
public:
    enum Column { Label, Speed, Strength, Method, Source, Rejection, PutBack, ColumnCount };

    CalibrationWindow(ProjectStore& store, Prompts& prompts, LanguageState& language, const QString& folder,
                      QWidget* parent = nullptr);
    ~CalibrationWindow() override;

    CalibrationSession& session() { return *session_; }
    // The instruments the dependency is written into, and the log of that write.
    void setInstrument(InstrumentAccess& access, MessageLog& log);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();
    void buildChart();
    void retranslate();
    void refresh();
    void refreshPairs();
    void refreshFigures();
    void refreshChart();
    void refreshStrengths();
    void followPalette();
    void onCellChanged(int row, int column);
    void addSeries();
    void addFileSeries();
    // Offers `offered` in a pick list titled `title`; the chosen ones become pairs from `fileName`.
    void pickSeries(const std::vector<const SeriesRecord*>& offered, const QString& title, const QString& fileName);
    void deleteSelected();
    void writeProtocol();
    void writeToInstrument();
    void showStatus(const QString& text);
    QString folder() const;
    Language language() const;

    ProjectStore& store_;
    Prompts& prompts_;
    LanguageState& language_;
    QString folder_;
    CalibrationSession* session_ = nullptr;
    InstrumentAccess* instrument_ = nullptr;
    MessageLog* log_ = nullptr;
    bool refreshing_ = false;

    QPushButton* newButton_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* saveUnderButton_ = nullptr;
    QPushButton* seriesPickerButton_ = nullptr;
    QPushButton* seriesFileButton_ = nullptr;
    QPushButton* importButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* undoButton_ = nullptr;
    QPushButton* protocolButton_ = nullptr;
    QPushButton* writeButton_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QLabel* pairsTitle_ = nullptr;
    QTableWidget* pairs_ = nullptr;
    QLabel* degreeLabel_ = nullptr;
    QComboBox* degree_ = nullptr;
    QLabel* labTitle_ = nullptr;
    QFormLayout* labForm_ = nullptr;
    std::array<QLineEdit*, 6> lab_{};
    QChartView* chartView_ = nullptr;
    QChart* chart_ = nullptr;
    QValueAxis* speedAxis_ = nullptr;
    QValueAxis* strengthAxis_ = nullptr;
    QScatterSeries* retained_ = nullptr;
    QScatterSeries* rejected_ = nullptr;
    QLineSeries* curve_ = nullptr;
    QLineSeries* bandLow_ = nullptr;
    QLineSeries* bandHigh_ = nullptr;
    QLabel* figuresTitle_ = nullptr;
    QTableWidget* figures_ = nullptr;
    QLabel* checksTitle_ = nullptr;
    QTableWidget* checks_ = nullptr;
    QLabel* coefficients_ = nullptr;
    QLabel* refusal_ = nullptr;
    QLabel* evidence_ = nullptr;
    QLabel* strengthsTitle_ = nullptr;
    QTableWidget* strengths_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace ultrik2
