/*
 * Drives the Market Breadth dialog: it reads the selection rows through the context, picks a
 * period, measures how complete the data is over it, and shows the counts, a comment and the next
 * button to press. Date edits, the mode radios, the one-second timer and Update all end in
 * Analyse, which rebuilds analysis_ from rows_, first_ and last_; ShowAnalysis then applies the
 * dialog state derived from that result. Open must run first, because it sets initialLast_, the
 * histogram and the best dates that later handlers read. Calculate passes the selected and missing
 * lists to CalculateBreadth, and a written result freezes the dialog.
 */
#include "analytics/gui/DlgBreadth.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "analytics/MarketBreadth.h"
#include "platform/CalendarDate.h"
#include "ui/gui/DatePicker.h"
#include "ui/gui/ProgressWnd.h"
#include "ui/gui/WaitCursor.h"

namespace corvane {
namespace {

// The Percentage Missing slider is read once per tick of this period, not on each move, so
// dragging it recalculates at most once a second.
constexpr int kTimerPeriodMs = 1000;
// Calculate opens a progress window only when more symbols than this remain after the missing ones
// are removed; smaller runs show only the wait cursor.
constexpr std::size_t kProgressThreshold = 200;

// Splits a YYYYMMDD integer: 20240315 gives year 2024, month 3 and day 15.
QDate ToQDate(std::int32_t date) {
    return QDate(date / 10000, date / 100 % 100, date % 100);
}

// Packs the edit's date through MakeDate, the counterpart of ToQDate's split.
std::int32_t FromQDate(const QDate& date) {
    return MakeDate(date.year(), date.month(), date.day());
}

// The same month and day two years earlier; 29 February becomes the 28th.
std::int32_t TwoYearsBefore(std::int32_t date) {
    // Taking 20000 from a YYYYMMDD value lowers the year by two: 20240229 gives 20220229, which is
    // invalid, so the result is 20220228.
    const std::int32_t earlier = date - 20000;
    return IsValidDate(earlier) ? earlier : earlier - 1;
}

// The minimum width fits "000000%", so a six-digit count or a percentage does not resize the form,
// and right alignment lines the digits up.
QLabel* CountLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("000000%")));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Auto-default lets the focused button answer Return, which ShowAnalysis relies on when it moves
// the focus between Update and Calculate.
QPushButton* Button(QWidget* parent, const QString& text, const char* name) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(true);
    return button;
}

}  // namespace

// Open runs last, after the timer is set up, so the dialog shows an analysis from its first paint;
// the timer does not start until Percentage Missing is chosen.
DlgBreadth::DlgBreadth(AnalyticsContext context, DownloadMissing downloadMissing, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), downloadMissing_(std::move(downloadMissing)) {
    setWindowTitle(QStringLiteral("Market Breadth Calculations"));
    setObjectName(QStringLiteral("breadthDialog"));
    BuildControls();
    timer_.setInterval(kTimerPeriodMs);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
    Open();
}

void DlgBreadth::BuildControls() {
    firstDate_ = new DatePicker(this);
    lastDate_ = new DatePicker(this);
    firstDate_->setObjectName(QStringLiteral("firstDate"));
    lastDate_->setObjectName(QStringLiteral("lastDate"));
    // Only edits made by the user reach these handlers; ShowPeriod blocks the signals when it sets
    // the dates from code.
    connect(firstDate_, &QDateEdit::dateChanged, this, [this] { OnFirstDateChanged(); });
    connect(lastDate_, &QDateEdit::dateChanged, this, [this] { OnLastDateChanged(); });
    auto* period = new QGroupBox(QStringLiteral("Calculation period"), this);
    auto* periodLayout = new QFormLayout(period);
    periodLayout->addRow(QStringLiteral("First Date:"), firstDate_);
    periodLayout->addRow(QStringLiteral("Last Date:"), lastDate_);

    totalSelected_ = CountLabel(this, "totalSelected");
    missingFirst_ = CountLabel(this, "missingFirstDate");
    missingLast_ = CountLabel(this, "missingLastDate");
    totalMissing_ = CountLabel(this, "totalMissing");
    percentMissing_ = CountLabel(this, "percentMissing");
    auto* data = new QGroupBox(QStringLiteral("Data availability"), this);
    auto* dataLayout = new QFormLayout(data);
    dataLayout->addRow(QStringLiteral("Total selected:"), totalSelected_);
    dataLayout->addRow(QStringLiteral("Missing first date:"), missingFirst_);
    dataLayout->addRow(QStringLiteral("Missing last date:"), missingLast_);
    dataLayout->addRow(QStringLiteral("Total missing:"), totalMissing_);
    dataLayout->addRow(QStringLiteral("Percentage missing:"), percentMissing_);

    comments_ = new QLabel(this);
    comments_->setObjectName(QStringLiteral("comments"));
    comments_->setWordWrap(true);
    comments_->setMinimumHeight(comments_->fontMetrics().lineSpacing() * 3);
    comments_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    comments_->setStyleSheet(QStringLiteral("color: rgb(170, 0, 0);"));

    defaultMode_ = new QRadioButton(QStringLiteral("Default"), this);
    bestMode_ = new QRadioButton(QStringLiteral("Best Available"), this);
    percentMode_ = new QRadioButton(QStringLiteral("Percentage Missing"), this);
    defaultMode_->setObjectName(QStringLiteral("modeDefault"));
    bestMode_->setObjectName(QStringLiteral("modeBestAvailable"));
    percentMode_->setObjectName(QStringLiteral("modePercentageMissing"));
    // Default stops the timer and starts over through Open, which rereads the selection and resets
    // the period, the histogram and the best dates.
    connect(defaultMode_, &QRadioButton::clicked, this, [this] {
        timer_.stop();
        Open();
    });
    connect(bestMode_, &QRadioButton::clicked, this, [this] { OnBestAvailable(); });
    connect(percentMode_, &QRadioButton::clicked, this, [this] { OnPercentageMissing(); });
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("missingSlider"));
    sliderLabel_ = new QLabel(this);
    sliderLabel_->setObjectName(QStringLiteral("sliderLabel"));
    sliderLabel_->setMinimumWidth(
        sliderLabel_->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
    auto* selection = new QGroupBox(QStringLiteral("Selection"), this);
    auto* selectionLayout = new QVBoxLayout(selection);
    auto* radios = new QHBoxLayout;
    for (QRadioButton* radio : {defaultMode_, bestMode_, percentMode_}) radios->addWidget(radio);
    selectionLayout->addLayout(radios);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(slider_, 1);
    sliderRow->addWidget(sliderLabel_);
    selectionLayout->addLayout(sliderRow);

    update_ = Button(this, QStringLiteral("Update"), "updateButton");
    calculate_ = Button(this, QStringLiteral("Calculate"), "calculateButton");
    close_ = Button(this, QStringLiteral("Close"), "closeButton");
    help_ = Button(this, QStringLiteral("Help"), "helpButton");
    connect(update_, &QPushButton::clicked, this, [this] { OnUpdate(); });
    connect(calculate_, &QPushButton::clicked, this, [this] { OnCalculate(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    connect(help_, &QPushButton::clicked, this,
            [this] { context_.openHelp(QStringLiteral("breadth.htm")); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {update_, calculate_, close_, help_}) buttons->addWidget(button);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(period);
    layout->addWidget(data);
    layout->addWidget(comments_);
    layout->addWidget(selection);
    layout->addLayout(buttons);
}

// Opening, and "Default", which starts over.
void DlgBreadth::Open() {
    // Resets the mode, the slider and the period, then analyses the fresh selection; the slider
    // stays disabled until Percentage Missing enables it.
    mode_ = DefaultMode;
    {
        // The blocker keeps the radio's signals quiet while it is checked from code.
        const QSignalBlocker block(defaultMode_);
        defaultMode_->setChecked(true);
    }
    slider_->setEnabled(false);
    slider_->setSingleStep(1);
    slider_->setPageStep(5);
    slider_->setValue(0);
    sliderLabel_->clear();
    // The rows are reread each time, so Default picks up any change made to the list's selection
    // since the dialog opened.
    rows_ = context_.readSelection();
    // initialLast_ keeps this opening last date as the fixed anchor from which OnTimer counts days
    // back, even after the user edits the last date.
    last_ = initialLast_ = LatestDataDate(rows_, context_.clock.Now().YyyyMmDd());
    first_ = TwoYearsBefore(last_);
    ShowPeriod();
    // The histogram covers only the opening period; later date changes do not rebuild it, only
    // Open does.
    histogram_.emplace(rows_, first_, last_);
    // Passing true stores this analysis's best dates, which Best Available returns to later.
    Analyse(AnalysisTrigger::Opening, true);
    // The range is set after the analysis, so the slider spans 0 up to the opening percentage
    // missing: 12% gives a range of 0 to 12.
    slider_->setRange(0, analysis_.counts.percentage);
}

// In Percentage Missing mode the slider and its label follow the new percentage; in the other
// modes they go back to 0 and blank.
void DlgBreadth::OnFirstDateChanged() {
    first_ = FromQDate(firstDate_->date());
    Analyse(AnalysisTrigger::FirstDateChange, false);
    if (mode_ == PercentageMode) {
        slider_->setValue(analysis_.counts.percentage);
        ShowSliderLabel(analysis_.counts.percentage);
    } else {
        slider_->setValue(0);
        sliderLabel_->clear();
    }
}

// Unlike a first-date change, this leaves the slider untouched in Percentage Missing mode, because
// the timer only ever moves the first date.
void DlgBreadth::OnLastDateChanged() {
    last_ = FromQDate(lastDate_->date());
    Analyse(AnalysisTrigger::LastDateChange, false);
    if (mode_ != PercentageMode) {
        slider_->setValue(0);
        sliderLabel_->clear();
    }
}

// Disables the slider and stops the timer, then restores the best dates stored by the last Open or
// Update; with no rows the period is left as it is.
void DlgBreadth::OnBestAvailable() {
    mode_ = BestAvailableMode;
    slider_->setEnabled(false);
    timer_.stop();
    if (rows_.empty()) return;
    first_ = bestFirst_;
    last_ = bestLast_;
    ShowPeriod();
    // Passing false keeps the stored best dates, so pressing Best Available again returns to the
    // same period.
    Analyse(AnalysisTrigger::FirstDateChange, false);
    slider_->setValue(0);
    sliderLabel_->clear();
}

// Only enables the slider and starts the timer; the period changes on the following ticks, once
// the slider is moved.
void DlgBreadth::OnPercentageMissing() {
    mode_ = PercentageMode;
    slider_->setEnabled(true);
    slider_->setValue(0);
    timer_.start();
}

// Reads the slider and asks the histogram how many days back from initialLast_ leave at most that
// percentage missing; when the result is 400, for example, first_ becomes initialLast_ minus 400
// days. No answer, or no histogram, leaves the period alone, and last_ is never changed here.
void DlgBreadth::OnTimer() {
    if (mode_ != PercentageMode || !histogram_) return;
    const int percent = slider_->value();
    ShowSliderLabel(percent);
    const auto cut = histogram_->Cut(percent, analysis_.counts.totalSelected);
    if (!cut) return;
    const std::int32_t first = AddDays(initialLast_, -*cut);
    // The same date again would only repeat the analysis and take the
    // keyboard focus from whatever the user is doing, every second.
    if (first == first_) return;
    first_ = first;
    ShowPeriod();
    Analyse(AnalysisTrigger::FirstDateChange, false);
}

// The download runs until its dialog closes, then the list's selection is replaced by the selected
// symbols. Empty pieces of the split are dropped. The rows are reread and analysed with new best
// dates.
void DlgBreadth::OnUpdate() {
    downloadMissing_(analysis_.missingList, first_, last_);
    std::vector<std::string> selected;
    for (std::string& symbol : SplitSymbolList(analysis_.selectedList))
        if (!symbol.empty()) selected.push_back(std::move(symbol));
    context_.selectSymbols(selected);
    rows_ = context_.readSelection();
    Analyse(AnalysisTrigger::Update, true);
}

// The timer is stopped so that no tick moves first_ during the run. The lists are copied so the
// inputs stay fixed while events are pumped.
void DlgBreadth::OnCalculate() {
    timer_.stop();
    const std::string selected = analysis_.selectedList, missing = analysis_.missingList;
    ProgressWnd progress(context_.store, context_.mainWindow);
    if (RemoveMissing(selected, missing).size() > kProgressThreshold) {
        const QString title = QStringLiteral("Calculating market breadth data ...");
        progress.OpenProgressWindow(this, title, true);
        progress.MakeModal(title, true);
        progress.SetLayout(0, 250);
    }
    // The button states are saved so that a run that writes nothing can hand them back exactly as
    // they were.
    const bool updateWas = update_->isEnabled(), calculateWas = calculate_->isEnabled();
    BreadthOutcome outcome;
    {
        const WaitCursor wait;
        // Both buttons are disabled because the calculation pumps events, and a click could
        // otherwise start Update or a second Calculate in the middle of the run.
        update_->setEnabled(false);
        calculate_->setEnabled(false);
        outcome =
            CalculateBreadth({context_.directory, selected, missing, first_, last_},
                             context_.prompt, context_.clock, context_.pump, progress.AsProgress());
    }
    progress.CloseProgressWindow();
    if (outcome == BreadthOutcome::Written) {
        FinishCalculation();
        return;
    }
    // Nothing was calculated: the dialog stays as it was, for another try.
    update_->setEnabled(updateWas);
    calculate_->setEnabled(calculateWas);
    // The timer stopped at the start resumes only in the mode that uses it.
    if (mode_ == PercentageMode) timer_.start();
}

// After a written run the dialog can only be closed or asked for help. The list is reloaded,
// Calculated() turns true, and Close takes the default and the focus.
void DlgBreadth::FinishCalculation() {
    context_.reloadList();
    calculated_ = true;
    comments_->setText(QString::fromLatin1(kCalculationsCompleted));
    for (QWidget* control :
         std::initializer_list<QWidget*>{update_, calculate_, slider_, defaultMode_, bestMode_,
                                         percentMode_, firstDate_, lastDate_})
        control->setEnabled(false);
    close_->setDefault(true);
    close_->setFocus();
}

// bestDates is true only from Open and Update. DialogStateAfter chooses the comment, which buttons
// are enabled and where the focus goes, from the trigger, the counts and the period.
void DlgBreadth::Analyse(AnalysisTrigger trigger, bool bestDates) {
    analysis_ = AnalyseAvailability(rows_, first_, last_);
    if (bestDates) {
        bestFirst_ = analysis_.bestFirstDate;
        bestLast_ = analysis_.bestLastDate;
    }
    ShowAnalysis(DialogStateAfter(trigger, analysis_.counts, first_, last_));
}

void DlgBreadth::ShowPeriod() {
    // Both blockers live until the end of the function, so setting one date from code cannot call
    // either change handler and start a second analysis.
    const QSignalBlocker blockFirst(firstDate_), blockLast(lastDate_);
    firstDate_->setDate(ToQDate(first_));
    lastDate_->setDate(ToQDate(last_));
}

void DlgBreadth::ShowAnalysis(const BreadthDialogState& state) {
    const AvailabilityCounts& counts = analysis_.counts;
    totalSelected_->setText(QString::number(counts.totalSelected));
    missingFirst_->setText(QString::number(counts.missingFirst));
    missingLast_->setText(QString::number(counts.missingLast));
    totalMissing_->setText(QString::number(counts.totalMissing));
    percentMissing_->setText(QString::number(counts.percentage) + u'%');
    comments_->setText(QString::fromLatin1(state.comments));
    update_->setEnabled(state.updateEnabled);
    calculate_->setEnabled(state.calculateEnabled);
    // The button that should be pressed next becomes the default, so Return presses it.
    QPushButton* next = state.focusOnUpdate ? update_ : calculate_;
    next->setDefault(true);
    // A date being typed keeps the focus; the button still answers Return.
    if (!firstDate_->hasFocus() && !lastDate_->hasFocus()) next->setFocus();
}

void DlgBreadth::ShowSliderLabel(int percent) {
    sliderLabel_->setText(QString::number(percent) + u'%');
}

}  // namespace corvane
