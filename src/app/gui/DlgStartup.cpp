/*
 * Builds the Startup page: an update check box with its periodicity combo, start-minimised and
 * start-at-log-on boxes, and three exclusive radio buttons choosing the startup directory, plus a
 * path editor. The page is loaded from the settings once. UpdateEnabling ties the combo to the
 * check box, and the path editor and Browse to the chosen-directory radio. path_ mirrors the
 * editor and is updated when editing finishes, on Browse and in Apply. Apply saves every field,
 * then runs the autostart callback and reports whether it succeeded.
 */
#include "app/gui/DlgStartup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/gui/FolderChooser.h"

namespace corvane {

DlgStartup::DlgStartup(SheetServices services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      checkVersion_(new QCheckBox(QStringLiteral("Check for new versions on startup"), this)),
      periodicity_(new QComboBox(this)),
      startMinimized_(new QCheckBox(QStringLiteral("Start minimized"), this)),
      startWithWindows_(new QCheckBox(QStringLiteral("Start at log-on"), this)),
      directoryChoice_(new QButtonGroup(this)),
      directoryPath_(new QLineEdit(this)),
      browse_(new QPushButton(QStringLiteral("Browse"), this)) {
    setObjectName(QStringLiteral("dlgStartup"));
    checkVersion_->setObjectName(QStringLiteral("checkVersion"));
    periodicity_->setObjectName(QStringLiteral("checkPeriodicity"));
    periodicity_->addItems(
        {QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly")});
    startMinimized_->setObjectName(QStringLiteral("startMinimized"));
    startWithWindows_->setObjectName(QStringLiteral("startWithWindows"));
    startWithWindows_->setToolTip(
        QStringLiteral("Starts Corvane when you log on to the desktop (an autostart entry)"));
    directoryPath_->setObjectName(QStringLiteral("directoryPath"));
    browse_->setObjectName(QStringLiteral("browseStartup"));

    auto* group = new QGroupBox(QStringLiteral("Startup directory"), this);
    auto* groupLayout = new QGridLayout(group);
    // The button ids are the settings' codes, so checkedId can be stored in
    // settings.startupDirectory without any mapping.
    const std::pair<int, const char*> choices[] = {{kStartupLastDirectory, "Last open directory"},
                                                   {kStartupSystemRoot, "Root"},
                                                   {kStartupChosenDirectory, "Setup directory"}};
    // Parallel to choices: row n of the loop names the nth button.
    const char* names[] = {"lastDirectory", "rootDirectory", "setupDirectory"};
    int row = 0;
    for (const auto& [code, text] : choices) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), group);
        radio->setObjectName(QString::fromLatin1(names[row]));
        directoryChoice_->addButton(radio, code);
        groupLayout->addWidget(radio, row++, 0, 1, 2);
    }
    groupLayout->addWidget(directoryPath_, row, 0);
    groupLayout->addWidget(browse_, row, 1);

    auto* check = new QHBoxLayout;
    check->addWidget(checkVersion_);
    check->addWidget(periodicity_);
    check->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(check);
    layout->addWidget(startMinimized_);
    layout->addWidget(startWithWindows_);
    layout->addWidget(group);
    layout->addStretch();

    const AppSettings& settings = services_.settings;
    checkVersion_->setChecked(settings.checkVersion != 0);
    // Out-of-range values are pinned to the combo: 5 shows as Monthly and -1 as Daily.
    periodicity_->setCurrentIndex(std::clamp(settings.checkPeriodicity, 0, 2));
    startMinimized_->setChecked(settings.startMinimized != 0);
    startWithWindows_->setChecked(settings.startWithWindows != 0);
    // 0, never chosen, checks none of the three.
    if (QAbstractButton* chosen = directoryChoice_->button(settings.startupDirectory))
        chosen->setChecked(true);
    path_ = settings.directoryPath;
    directoryPath_->setText(QString::fromStdString(path_));
    // Run after loading so the initial enabled states match the loaded choices.
    UpdateEnabling();

    connect(checkVersion_, &QCheckBox::toggled, this, [this] {
        UpdateEnabling();
        Q_EMIT Changed();
    });
    // idToggled fires both for the button turned off and for the one turned on. Ignoring the off
    // event emits Changed once per switch.
    connect(directoryChoice_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (!on) return;
        UpdateEnabling();
        Q_EMIT Changed();
    });
    for (QCheckBox* box : {startMinimized_, startWithWindows_})
        connect(box, &QCheckBox::toggled, this, &DlgStartup::Changed);
    connect(periodicity_, &QComboBox::currentIndexChanged, this, &DlgStartup::Changed);
    // textEdited fires only for user typing, so setText from Browse emits Changed itself.
    connect(directoryPath_, &QLineEdit::textEdited, this, &DlgStartup::Changed);
    // path_ follows the editor only when editing finishes, not on every keystroke.
    connect(directoryPath_, &QLineEdit::editingFinished, this,
            [this] { path_ = directoryPath_->text().toStdString(); });
    connect(browse_, &QPushButton::clicked, this, &DlgStartup::OnBrowse);
}

void DlgStartup::UpdateEnabling() {
    periodicity_->setEnabled(checkVersion_->isChecked());
    // checkedId is -1 when no radio is checked, which disables the path editor and Browse.
    const bool chosen = directoryChoice_->checkedId() == kStartupChosenDirectory;
    directoryPath_->setEnabled(chosen);
    browse_->setEnabled(chosen);
}

void DlgStartup::OnBrowse() {
    // Starts from path_, which can lag behind the text being typed.
    const QString chosen =
        ChooseFolder(this, QStringLiteral("Select startup directory"),
                     QString::fromStdString(path_), QStringLiteral("startupDirectoryChooser"));
    if (chosen.isEmpty()) return;
    path_ = chosen.toStdString();
    directoryPath_->setText(QString::fromStdString(path_));
    Q_EMIT Changed();
}

bool DlgStartup::Apply() {
    AppSettings& settings = services_.settings;
    settings.checkVersion = checkVersion_->isChecked() ? 1 : 0;
    settings.startMinimized = startMinimized_->isChecked() ? 1 : 0;
    settings.startWithWindows = startWithWindows_->isChecked() ? 1 : 0;
    settings.checkPeriodicity = periodicity_->currentIndex();
    // With no radio checked (-1), the stored choice is kept as it was, for example 0.
    if (directoryChoice_->checkedId() != -1)
        settings.startupDirectory = directoryChoice_->checkedId();
    // Typed text counts even when OK is pressed with the keys, before the
    // edit loses the focus.
    if (directoryPath_->isEnabled()) path_ = directoryPath_->text().toStdString();
    settings.directoryPath = path_;
    SaveStartupSettings(services_.store, settings);
    // The settings are already saved before the callback runs, so a failure returns false with the
    // new values written. When no callback is set, the step is skipped.
    if (services_.applyStartWithWindows && !services_.applyStartWithWindows()) {
        (void)services_.prompt.Show(
            settings.startWithWindows != 0
                ? "Corvane could not be set to start at log-on: its autostart entry cannot be "
                  "written."
                : "Corvane could not be kept from starting at log-on: its autostart entry "
                  "cannot be removed.",
            kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    return true;
}

}  // namespace corvane
