/*
 * The main window: a folder tree on the left and, on the right, the security list above a chart
 * pane, with menus, a toolbar, a status bar and a tray menu all built from the kCommands table.
 * Each command becomes one QAction kept in commands_ by id; menus and the toolbar share these
 * actions, while context and tray menus add proxies that mirror them. UpdateCommandStates
 * recomputes every action's enabled state whenever the list, the tree focus or the clipboard
 * changes, or a menu is about to show. Handlers open modal dialogs with contexts built from the
 * shared services, and scheduled tasks reach FireTask through TaskTimers.
 */
#include "app/gui/CMainFrame.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <filesystem>

#include "analytics/SelectionAnalysis.h"
#include "analytics/gui/DlgBreadth.h"
#include "analytics/gui/DlgIndex.h"
#include "app/ScheduledTaskRun.h"
#include "app/SymbolDatabase.h"
#include "app/gui/AboutDialog.h"
#include "app/gui/DlgBatch.h"
#include "app/gui/DlgList.h"
#include "app/gui/SettingsSheet.h"
#include "app/gui/TaskTimers.h"
#include "app/gui/UpdatesDialog.h"
#include "download/ServiceSettings.h"
#include "download/gui/DlgReport.h"
#include "export/gui/DlgConvert.h"
#include "import/AsciiImport.h"
#include "import/gui/DlgImport.h"
#include "store/StoreCheck.h"
#include "store/StoreMessages.h"
#include "store/StoreReader.h"
#include "ui/TransferText.h"
#include "ui/gui/DlgNewFolder.h"
#include "ui/gui/DlgNewSecurity.h"
#include "ui/gui/DlgProperties.h"
#include "ui/gui/DlgRename.h"
#include "ui/gui/ProgressWnd.h"

namespace corvane {

namespace {

// Returns the text before the first newline; for a prompt without a newline this and LastLine both
// return the whole text.
QString FirstLine(const char* prompt) {
    return QString::fromLatin1(prompt).section(u'\n', 0, 0);
}

QString LastLine(const char* prompt) {
    return QString::fromLatin1(prompt).section(u'\n', -1);
}

// mimeData may be null, so it is checked before text is read.
bool ClipboardHoldsText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() && !data->text().isEmpty();
}

}  // namespace

CMainFrame::CMainFrame(CCorvaneDoc& doc, AppSettings& settings, FrameServices services,
                       QWidget* parent)
    : QMainWindow(parent),
      doc_(doc),
      settings_(settings),
      services_(std::move(services)),
      list_(new CRightListView(doc, settings)),
      tree_(new CLeftTreeView(settings, *list_)),
      chart_(new ChartPane(doc)) {
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(QString::fromLatin1(kAppCaption));
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("paneSplitter"));
    splitter->addWidget(tree_);
    chartSplitter_ = new QSplitter(Qt::Vertical, splitter);
    chartSplitter_->setObjectName(QStringLiteral("chartSplitter"));
    chartSplitter_->addWidget(list_);
    chartSplitter_->addWidget(chart_);
    chartSplitter_->setStretchFactor(0, 1);
    splitter->addWidget(chartSplitter_);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(640, 480);
    // The tree takes a fifth of the screen width: on a 1920-pixel screen that is 384, leaving 1536
    // for the list and chart; without a primary screen 640x480 is assumed.
    const int treeWidth = screenSize.width() * 20 / 100;
    splitter->setSizes({treeWidth, screenSize.width() - treeWidth});
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    // The window fills the screen's available area; without a screen it keeps its default
    // geometry.
    if (screen) setGeometry(screen->availableGeometry());

    // CreateCommands must run first, because the other builders look actions up through Command(),
    // which returns null for an id not yet created.
    CreateCommands();
    CreateMenus();
    CreateToolBar();
    CreateStatusBar();
    CreateTray();
    CreateChartPane();
    // This comes after the commands exist, so the first UpdateCommandStates can check the Details
    // action.
    list_->SetViewMode(CRightListView::Details);

    connect(list_, &CRightListView::StateChanged, this, &CMainFrame::UpdateCommandStates);
    connect(list_, &CRightListView::TitleRequested, this, &QWidget::setWindowTitle);
    // An empty damage text hides the label; any other text is shown with the repair hint in front
    // of it.
    connect(list_, &CRightListView::DamageFound, this, [this](const QString& damage) {
        damageLabel_->setText(
            damage.isEmpty()
                ? QString()
                : QStringLiteral("This directory needs a repair (Tools > Check and repair): ") +
                      damage);
        damageLabel_->setVisible(!damage.isEmpty());
    });
    connect(list_, &CRightListView::ContextMenuRequested, this,
            [this](const QPoint& at) { BuildListContextMenu()->popup(at); });
    connect(tree_, &CLeftTreeView::TitleRequested, this, &QWidget::setWindowTitle);
    connect(tree_, &CLeftTreeView::FocusChanged, this, &CMainFrame::UpdateCommandStates);
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            &CMainFrame::UpdateCommandStates);
    // Sets the first enabled states before any pane or clipboard signal arrives.
    UpdateCommandStates();

    // The downloader used by scheduled runs only reloads the list as its display; the two null
    // entries leave the other display slots unset.
    downloader_ = std::make_unique<CDownloader>(services_.http, doc_.GetPrompt(), doc_.GetClock(),
                                                pump_, services_.services, services_.reportPath);
    downloader_->SetDisplay({nullptr, nullptr, [this] { list_->ReloadSecurityList(); }});
    downloader_->SetWriterWait(kScheduledWriterWait);
    // TaskTimers is a child of the window, so Qt deletes it with the window. It is given three
    // callbacks: the busy test, FireTask for a slot, and a warning prompt.
    taskTimers_ = new TaskTimers(
        settings_, doc_.GetClock(), FiredRecordFolder(services_.userDataDirectory),
        {[this] { return InLongOperation(); }, [this](std::size_t slot) { return FireTask(slot); },
         [this](const std::string& text) {
             (void)doc_.GetPrompt().Show(text, kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
         }},
        this);
}

CMainFrame::~CMainFrame() {
    // The panes outlive the actions while the window is taken apart, and a
    // focus change on the way must not reach commands already gone.
    disconnect(tree_, nullptr, this, nullptr);
    disconnect(list_, nullptr, this, nullptr);
    disconnect(chartSplitter_, nullptr, this, nullptr);
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
}

// The roots are kept, the tree is filled and focused, and the task timers are armed only once the
// tree exists.
void CMainFrame::Create(const std::vector<VolumeRoot>& roots, const std::string& startupDirectory) {
    roots_ = roots;
    tree_->Create(roots, startupDirectory);
    tree_->setFocus();
    UpdateCommandStates();
    ArmTaskTimers();
}

// Every id used with this must be in kCommands, since callers call methods on the result directly.
QAction* CMainFrame::Command(int id) const {
    const auto found = commands_.find(id);
    return found == commands_.end() ? nullptr : found->second;
}

void CMainFrame::CreateCommands() {
    for (const CommandInfo& command : kCommands) {
        auto* action = new QAction(QString::fromLatin1(command.menuText), this);
        action->setObjectName(QStringLiteral("command%1").arg(command.id));
        action->setData(command.id);
        // An empty prompt leaves both tips unset; otherwise its first line becomes the status tip
        // and its last line the tooltip.
        if (*command.prompt) {
            action->setStatusTip(FirstLine(command.prompt));
            action->setToolTip(LastLine(command.prompt));
        }
        commands_[command.id] = action;
        addAction(action);
    }
    Command(kCmdNewSecurity)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    Command(kCmdCut)->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_X), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});
    Command(kCmdCopy)->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    Command(kCmdPaste)->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    for (int id : {kCmdCut, kCmdCopy, kCmdPaste})
        Command(id)->setShortcutContext(Qt::WindowShortcut);

    Connect(kCmdOpen, [this] { list_->ShowPrices(); });
    Connect(kCmdExit, [this] { OnExit(); });
    Connect(kCmdDelete, [this] { list_->DeleteSelected(); });
    // The Delete key deletes the selected securities where the list has the focus.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, list_, nullptr, nullptr,
                                    Qt::WidgetWithChildrenShortcut);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        // States are refreshed first because the selection may have changed since the last update;
        // the Delete command's enabled state then decides whether anything is deleted.
        UpdateCommandStates();
        if (Command(kCmdDelete)->isEnabled()) Command(kCmdDelete)->trigger();
    });
    Connect(kCmdCut, [this] { list_->Cut(); });
    // Copy copies the chart as a picture when the chart has the focus, and the list's selection
    // otherwise.
    Connect(kCmdCopy, [this] {
        if (chart_->HasChartFocus())
            chart_->CopyPicture();
        else
            list_->Copy();
    });
    Connect(kCmdPaste, [this] { list_->Paste(); });
    Connect(kCmdSelectAll, [this] { list_->SelectAll(); });
    Connect(kCmdCharts, [this] { OnWebPage(kCmdCharts); });
    Connect(kCmdFundamentals, [this] { OnWebPage(kCmdFundamentals); });
    Connect(kCmdContents, [this] { ShowHelp(); });
    Connect(kCmdAbout, [this] { ShowAbout(); });
    Connect(kCmdRestore, [this] { OnRestore(); });
    Connect(kCmdNewSecurity, [this] { OnNewSecurity(); });
    Connect(kCmdNewFolder, [this] { OnNewFolder(); });
    Connect(kCmdProperties, [this] { OnProperties(); });
    Connect(kCmdRename, [this] { OnRename(); });
    Connect(kCmdDownload, [this] { OnDownload(); });
    Connect(kCmdReport, [this] { OnReport(); });
    Connect(kCmdBatchDownload, [this] { OnBatchDownload(); });
    Connect(kCmdCheckUpdates, [this] { OnCheckUpdates(); });
    Connect(kCmdConvert, [this] { OnConvert(); });
    Connect(kCmdImport, [this] { OnImport(); });
    Connect(kCmdMarketBreadth, [this] { OnMarketBreadth(); });
    Connect(kCmdIndex, [this] { OnIndex(); });
    Connect(kCmdUpdateSymbols, [this] { (void)OnUpdateSymbolDatabase(); });
    Connect(kCmdCheckRepair, [this] { OnCheckRepair(); });
    Connect(kCmdScheduler, [this] { ShowSettingsSheet(SettingsSheet::kSchedulerPage); });
    Connect(kCmdSettings, [this] { ShowSettingsSheet(SettingsSheet::kStartupPage); });

    // A QActionGroup is exclusive by default, so checking one view mode unchecks the others.
    viewModes_ = new QActionGroup(this);
    const std::pair<int, int> modes[] = {{kCmdLargeIcons, CRightListView::LargeIcons},
                                         {kCmdSmallIcons, CRightListView::SmallIcons},
                                         {kCmdList, CRightListView::List},
                                         {kCmdReports, CRightListView::Details}};
    for (const auto& [id, mode] : modes) {
        QAction* action = Command(id);
        action->setCheckable(true);
        viewModes_->addAction(action);
        // mode is copied into the lambda, so each action keeps its own view mode after the loop
        // moves on.
        Connect(id, [this, mode = mode] { list_->SetViewMode(mode); });
    }
}

void CMainFrame::Connect(int id, std::function<void()> handler) {
    // A command's prompt goes only when a menu of this window hides or the
    // pointer leaves a button; chosen any other way it would stay over the
    // dialog the command opens.
    connect(Command(id), &QAction::triggered, this, [this, handler = std::move(handler)] {
        statusBar()->clearMessage();
        handler();
    });
}

void CMainFrame::CreateMenus() {
    // An id of 0 adds a separator; each menu refreshes all command states just before it opens, so
    // it shows current enabled flags.
    auto add = [this](QMenu* menu, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0)
                menu->addSeparator();
            else
                menu->addAction(Command(id));
        }
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* fileNew = file->addMenu(QStringLiteral("&New"));
    add(fileNew, {kCmdNewSecurity, kCmdNewFolder});
    add(file, {kCmdOpen, kCmdProperties, 0, kCmdExit});
    add(menuBar()->addMenu(QStringLiteral("&Edit")),
        {kCmdCut, kCmdCopy, kCmdPaste, 0, kCmdDelete, kCmdRename, 0, kCmdSelectAll});
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    add(view, {kCmdToolbar, kCmdStatusBar, kCmdChart, 0, kCmdReport});
    add(view->addMenu(QStringLiteral("Show As")),
        {kCmdLargeIcons, kCmdSmallIcons, kCmdList, kCmdReports});
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    add(tools, {kCmdDownload, kCmdBatchDownload, 0, kCmdConvert, kCmdImport, kCmdMarketBreadth,
                kCmdIndex, 0, kCmdScheduler, kCmdCheckRepair});
    add(tools->addMenu(QStringLiteral("Web data")), {kCmdCharts, kCmdFundamentals});
    add(tools, {0, kCmdUpdateSymbols, kCmdCheckUpdates, 0, kCmdSettings});
    add(menuBar()->addMenu(QStringLiteral("&Help")), {kCmdContents, kCmdAbout});
}

void CMainFrame::CreateToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Toolbar"));
    toolBar_->setObjectName(QStringLiteral("toolBar"));
    const std::pair<int, QStyle::StandardPixmap> icons[] = {
        {kCmdNewSecurity, QStyle::SP_FileIcon},
        {kCmdOpen, QStyle::SP_DialogOpenButton},
        {kCmdProperties, QStyle::SP_FileDialogInfoView},
        {kCmdRename, QStyle::SP_FileDialogDetailedView},
        {kCmdDelete, QStyle::SP_TrashIcon},
        {kCmdReport, QStyle::SP_FileDialogContentsView},
        {kCmdDownload, QStyle::SP_ArrowDown},
        {kCmdSettings, QStyle::SP_ComputerIcon}};
    // The icons are set on the shared actions, so the menus that hold the same actions show them
    // too.
    for (const auto& [id, pixmap] : icons) Command(id)->setIcon(style()->standardIcon(pixmap));

    // With MenuButtonPopup, a click on the button runs New Security, while its arrow opens a menu
    // with both New entries.
    auto* newButton = new QToolButton(toolBar_);
    newButton->setObjectName(QStringLiteral("newButton"));
    newButton->setDefaultAction(Command(kCmdNewSecurity));
    auto* newMenu = new QMenu(newButton);
    newMenu->addAction(Command(kCmdNewSecurity));
    newMenu->addAction(Command(kCmdNewFolder));
    connect(newMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    newButton->setMenu(newMenu);
    newButton->setPopupMode(QToolButton::MenuButtonPopup);
    toolBar_->addWidget(newButton);
    for (int id : {int{kCmdOpen}, int{kCmdProperties}, 0, int{kCmdRename}, int{kCmdDelete}, 0,
                   int{kCmdReport}, int{kCmdDownload}, 0, int{kCmdSettings}}) {
        if (id == 0)
            toolBar_->addSeparator();
        else
            toolBar_->addAction(Command(id));
    }
    // The toolbar toggle starts checked and only shows or hides the toolbar; its state is not
    // written to the settings.
    QAction* toggle = Command(kCmdToolbar);
    toggle->setCheckable(true);
    toggle->setChecked(true);
    connect(toggle, &QAction::toggled, toolBar_, &QWidget::setVisible);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    damageLabel_ = new QLabel(bar);
    damageLabel_->setObjectName(QStringLiteral("damageLabel"));
    damageLabel_->setVisible(false);
    bar->addWidget(damageLabel_, 1);
    // The keyboard indicator labels are created disabled, so they show greyed.
    for (const char* indicator : {"CAPS", "NUM", "SCRL"}) {
        auto* label = new QLabel(QString::fromLatin1(indicator), bar);
        label->setEnabled(false);
        bar->addPermanentWidget(label);
    }
    QAction* toggle = Command(kCmdStatusBar);
    toggle->setCheckable(true);
    toggle->setChecked(true);
    connect(toggle, &QAction::toggled, bar, &QWidget::setVisible);
}

void CMainFrame::CreateChartPane() {
    // Any list state change schedules a chart update; a reload also marks the chart stale, so the
    // same security is read again.
    connect(list_, &CRightListView::StateChanged, this, &CMainFrame::ScheduleChartUpdate);
    connect(list_, &CRightListView::Reloaded, this, [this] {
        chartStale_ = true;
        ScheduleChartUpdate();
    });
    connect(chartSplitter_, &QSplitter::splitterMoved, this,
            [this] { settings_.chartHeight = chartSplitter_->sizes().value(1); });
    QAction* toggle = Command(kCmdChart);
    toggle->setCheckable(true);
    connect(toggle, &QAction::toggled, this, &CMainFrame::ShowChartPane);
    // setChecked emits toggled only when the state changes, so the direct ShowChartPane call also
    // covers a saved state that matches the default unchecked state.
    toggle->setChecked(settings_.showChart != 0);
    ShowChartPane(settings_.showChart != 0);
}

void CMainFrame::ShowChartPane(bool shown) {
    settings_.showChart = shown ? 1 : 0;
    chart_->setVisible(shown);
    if (!shown) return;
    PlaceChartPane();
    ScheduleChartUpdate();
}

// The chart's height as the user left it, or half the splitter; before the
// window is first shown the splitter has no height to share, and the show
// places the pane.
void CMainFrame::PlaceChartPane() {
    if (!isVisible()) return;
    const int total = chartSplitter_->height();
    // With a total of 600 and a saved height of 700 the pane gets min(700, 540) = 540; with no
    // saved height it gets 300.
    const int height =
        settings_.chartHeight > 0 ? std::min(settings_.chartHeight, total * 9 / 10) : total / 2;
    chartSplitter_->setSizes({total - height, height});
}

void CMainFrame::ScheduleChartUpdate() {
    // Coalesces bursts: many signals in one pass of the event loop lead to a single UpdateChart on
    // the next pass.
    if (chartUpdatePending_) return;
    chartUpdatePending_ = true;
    QTimer::singleShot(0, this, [this] {
        chartUpdatePending_ = false;
        UpdateChart();
    });
}

// The chart shows the first selected security of the list; the price view
// leaves it on the security whose bars it lists.
void CMainFrame::UpdateChart() {
    // A hidden chart or the price view leaves chartStale_ as it is, so a later update still
    // reloads.
    if (settings_.showChart == 0 || list_->IsPriceView()) return;
    const std::vector<std::string> selected = list_->SelectedSymbols();
    if (selected.empty()) {
        if (!chart_->Symbol().empty()) chart_->Clear();
        chartStale_ = false;
        return;
    }
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    // The same symbol in the same directory is reloaded only when stale; otherwise the chart
    // switches. A failed current_path gives an empty path, which differs from any chart directory
    // and so forces a switch.
    if (selected.front() == chart_->Symbol() && directory == chart_->Directory()) {
        if (chartStale_) chart_->Reload();
    } else {
        chart_->ShowSecurity(directory, selected.front());
    }
    chartStale_ = false;
}

void CMainFrame::CreateTray() {
    trayMenu_ = new QMenu(QStringLiteral("&Tray"), this);
    trayMenu_->setObjectName(QStringLiteral("trayMenu"));
    for (int id : {kCmdRestore, kCmdContents, kCmdAbout, kCmdSettings, kCmdExit}) {
        // Help and Settings get proxy items with other text; the remaining commands are added as
        // the shared actions with their own menu text.
        const char* text = id == kCmdContents ? "&Help" : id == kCmdSettings ? "Settings" : nullptr;
        if (text)
            AddProxy(*trayMenu_, id, QString::fromLatin1(text));
        else
            trayMenu_->addAction(Command(id));
    }
    trayMenu_->setDefaultAction(Command(kCmdRestore));
    connect(trayMenu_, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    // The tray menu is built even without a system tray; tray_ then stays null, and the close,
    // hide and restore code checks for that.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_ = new QSystemTrayIcon(windowIcon(), this);
    tray_->setToolTip(QStringLiteral("Corvane 1.08.000"));
    tray_->setContextMenu(trayMenu_);
    connect(tray_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                if (why == QSystemTrayIcon::DoubleClick) OnRestore();
            });
}

// The proxy copies the command's enabled state and follows its changed signal; triggering it
// triggers the command, so the handler set by Connect runs as usual.
void CMainFrame::AddProxy(QMenu& menu, int id, const QString& text) {
    QAction* command = Command(id);
    QAction* proxy = menu.addAction(text);
    proxy->setEnabled(command->isEnabled());
    connect(proxy, &QAction::triggered, command, &QAction::trigger);
    connect(command, &QAction::changed, proxy,
            [proxy, command] { proxy->setEnabled(command->isEnabled()); });
}

// States are refreshed first so the proxies copy current enabled flags; the menu is rebuilt on
// each request and deletes itself when closed.
QMenu* CMainFrame::BuildListContextMenu() {
    UpdateCommandStates();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("listContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::pair<int, const char*> items[] = {{kCmdOpen, "&Open"},
                                                 {kCmdProperties, "&Properties"},
                                                 {kCmdRename, "&Rename"},
                                                 {kCmdDelete, "Dele&te"},
                                                 {kCmdCopy, "Cop&y"},
                                                 {kCmdCut, "C&ut"},
                                                 {kCmdDownload, "&Download"},
                                                 {kCmdConvert, "&Convert to ASCII"},
                                                 {kCmdMarketBreadth, "&Market Breadth"}};
    for (const auto& [id, text] : items) AddProxy(*menu, id, QString::fromLatin1(text));
    QMenu* web = menu->addMenu(QStringLiteral("Web Data"));
    AddProxy(*web, kCmdCharts, QStringLiteral("C&harts"));
    AddProxy(*web, kCmdFundamentals, QStringLiteral("&Fundamentals"));
    AddProxy(*menu, kCmdScheduler, QStringLiteral("Sch&eduler"));
    AddProxy(*menu, kCmdSettings, QStringLiteral("&Settings"));
    return menu;
}

// The price view disables every command that needs a selection, rows or a paste; an availability
// not listed gives false.
bool CMainFrame::IsAvailable(const CommandInfo& command) const {
    const bool prices = list_->IsPriceView();
    switch (command.availability) {
        case CommandAvailability::Always:
            return true;
        case CommandAvailability::TreeFocus:
            return tree_->HasFocus();
        case CommandAvailability::Selection:
            return list_->HasSelection() && !prices;
        case CommandAvailability::Rows:
            return list_->HasRows() && !prices;
        case CommandAvailability::Paste:
            return ClipboardHoldsText() && !prices;
    }
    return false;
}

void CMainFrame::UpdateCommandStates() {
    for (const CommandInfo& command : kCommands)
        Command(command.id)->setEnabled(IsAvailable(command));
    const std::pair<int, int> modes[] = {{CRightListView::LargeIcons, kCmdLargeIcons},
                                         {CRightListView::SmallIcons, kCmdSmallIcons},
                                         {CRightListView::List, kCmdList},
                                         {CRightListView::Details, kCmdReports}};
    // Only the action of the list's current mode is checked; the exclusive group unchecks the
    // rest.
    for (const auto& [mode, id] : modes)
        if (list_->GetViewMode() == mode) Command(id)->setChecked(true);
}

void CMainFrame::OnWebPage(int command) {
    const std::vector<std::string> symbols = list_->SelectedSymbols();
    if (symbols.empty()) return;
    // Only the first selected symbol is used, cut to 19 characters and percent-encoded before it
    // is put into the query string.
    const QByteArray symbol =
        QUrl::toPercentEncoding(QString::fromLatin1(symbols.front().substr(0, 19)));
    QString url = QString::fromStdString(services_.services.quote);
    if (command == kCmdCharts)
        url += QStringLiteral("/q/ta?s=") + QString::fromLatin1(symbol) +
               QStringLiteral("&t=6m&l=on&z=m&q=b&p=e20,m50,m200&a=m26-12-9,ss&c=");
    else
        url += QStringLiteral("/q/ks?s=") + QString::fromLatin1(symbol);
    // StrictMode parses the URL strictly.
    services_.openUrl(QUrl(url, QUrl::StrictMode));
}

void CMainFrame::ShowHelp() {
    OpenHelpTopic(QStringLiteral("index.htm"));
}

void CMainFrame::OpenHelpTopic(const QString& topic) {
    const std::filesystem::path page = services_.helpDirectory / topic.toStdString();
    // A missing page is reported in a warning and not opened.
    if (!std::filesystem::exists(page)) {
        (void)doc_.GetPrompt().Show("The help page was not found: " + page.string(), kAppCaption,
                                    PromptIcon::Warning, PromptButtons::Ok);
        return;
    }
    services_.openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

std::string CMainFrame::FirstSelectedSymbol() const {
    const std::vector<std::string> symbols = list_->SelectedSymbols();
    return symbols.empty() ? std::string() : symbols.front();
}

std::filesystem::path CMainFrame::SymbolDatabasePath() const {
    // The user's downloaded copy is preferred; if it is missing, or its check fails, the shipped
    // copy is used.
    const std::filesystem::path updated = services_.userDataDirectory / kSymbolDatabaseName;
    std::error_code error;
    return std::filesystem::exists(updated, error)
               ? updated
               : services_.shippedDirectory / kSymbolDatabaseName;
}

bool CMainFrame::PickFromLists(QWidget* owner, std::string& symbols, std::string& names) {
    DlgList lists(
        doc_.GetPrompt(), SymbolDatabasePath(),
        FindCustomLists({services_.userDataDirectory, services_.shippedDirectory}),
        [this](const QString& topic) { OpenHelpTopic(topic); }, owner);
    if (lists.exec() != QDialog::Accepted) return false;
    symbols = lists.PickedSymbols();
    names = lists.PickedNames();
    return true;
}

void CMainFrame::OnNewSecurity() {
    DlgNewSecurity dialog(
        doc_, settings_, services_.store, *list_,
        [this](std::string& symbols, std::string& names) {
            // The list dialog is parented to the active modal widget, the New Security dialog
            // itself, so it stays above it.
            return PickFromLists(QApplication::activeModalWidget(), symbols, names);
        },
        this);
    if (dialog.exec() != QDialog::Accepted) return;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::absolute(dialog.OutputDirectory(), error);
    if (error) return;
    // Appending an empty element adds a trailing separator, so "/data/x" becomes "/data/x/"; this
    // is the form handed to the tree and stored as the last directory.
    const std::string normal = (folder.lexically_normal() / "").string();
    tree_->ShowCreatedFolder(normal);
    // A folder that has just become a data directory is the one to start in next time.
    if (StoreReader::IsDataDirectory(folder)) settings_.lastDirectory = normal;
}

void CMainFrame::OnNewFolder() {
    DlgNewFolder dialog(doc_.GetPrompt(), *tree_, *list_, this);
    dialog.exec();
}

void CMainFrame::OnProperties() {
    DlgProperties dialog(doc_.GetPrompt(), FirstSelectedSymbol(), this);
    dialog.exec();
}

void CMainFrame::OnRename() {
    DlgRename dialog(doc_, *list_, FirstSelectedSymbol(), this);
    dialog.exec();
}

DownloadContext CMainFrame::MakeDownloadContext() {
    return DownloadContext{services_.http,
                           operationPrompt_,
                           doc_.GetClock(),
                           pump_,
                           services_.services,
                           services_.reportPath,
                           [this] { list_->ReloadSecurityList(); },
                           [this](const QString& topic) { OpenHelpTopic(topic); },
                           LoadRequestsInFlight(services_.store)};
}

void CMainFrame::OnDownload() {
    std::string symbols;
    // Each symbol gets a leading space, so "AAA" and "BBB" become " AAA BBB".
    for (const std::string& symbol : list_->SelectedSymbols()) symbols += " " + symbol;
    DlgDownloadHistQuotes dialog(MakeDownloadContext(), symbols, nullptr, this);
    // Nothing follows unless the dialog was accepted and actually ran; after the signal, a
    // finishAfterDownload that returns true skips the report.
    if (dialog.exec() != QDialog::Accepted || !dialog.Ran()) return;
    if (services_.playDownloadSignal) services_.playDownloadSignal();
    if (services_.finishAfterDownload && services_.finishAfterDownload()) return;
    OnReport();
}

AnalyticsContext CMainFrame::MakeAnalyticsContext() {
    std::error_code error;
    return AnalyticsContext{
        operationPrompt_,
        doc_.GetClock(),
        pump_,
        services_.store,
        this,
        std::filesystem::current_path(error),
        [this] { return SelectionRowsOf(list_->SelectedSecurities()); },
        [this](const std::vector<std::string>& symbols) { list_->SelectSymbols(symbols); },
        [this] { list_->ReloadSecurityList(); },
        [this](const QString& topic) { OpenHelpTopic(topic); }};
}

void CMainFrame::OnBatchDownload() {
    DlgBatch dialog(doc_.GetPrompt(), services_.store, this, services_.playDownloadSignal, this);
    (void)dialog.ScanWhereLastChosen();
    if (dialog.exec() != QDialog::Accepted) return;
    // The table is kept in a member because the download dialog receives a pointer to it and must
    // not outlive it.
    batch_ = dialog.Table();
    DlgDownloadHistQuotes download(MakeDownloadContext(), "", &batch_, this);
    if (download.exec() != QDialog::Accepted || !download.Ran()) return;
    if (services_.playDownloadSignal) services_.playDownloadSignal();
    if (services_.finishAfterDownload && services_.finishAfterDownload()) return;
    OnReport();
}

void CMainFrame::OnCheckUpdates() {
    UpdatesDialog dialog(services_.http, services_.makerUrl, settings_.versionNumber,
                         doc_.GetPrompt(), services_.openUrl, this);
    dialog.exec();
}

void CMainFrame::RunStartupUpdateCheck() {
    // A checkVersion of 0 turns the start-up check off.
    if (settings_.checkVersion == 0) return;
    const LocalDateTime now = doc_.GetClock().Now();
    if (!IsUpdateCheckDue(settings_.lastUpdate, settings_.checkPeriodicity, now)) return;
    // Recorded before asking, whatever the answer, so a failing server is
    // not asked at every start.
    settings_.lastUpdate = std::to_string(now.YyyyMmDd());
    OnCheckUpdates();
}

void CMainFrame::OnConvert() {
    std::string symbols;
    for (const std::string& symbol : list_->SelectedSymbols()) symbols += " " + symbol;
    DlgConvert dialog(
        doc_.GetPrompt(), services_.store, settings_.conversionOptions, symbols,
        [this](const QString& topic) { OpenHelpTopic(topic); }, this);
    dialog.exec();
}

void CMainFrame::OnImport() {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    // The directory is captured when Import is chosen, so files go there even if the current
    // folder changes later.
    auto run = [this, directory](const std::vector<std::filesystem::path>& files,
                                 const ImportOptions& options) {
        ProgressWnd progress(services_.store, this);
        const QString title = QStringLiteral("Importing ...");
        progress.OpenProgressWindow(this, title, false);
        progress.MakeModal(title, false);
        AsciiImport import(doc_.GetPrompt(), doc_.GetClock(), progress.AsProgress());
        const ImportSummary summary = import.Run(directory, files, options);
        progress.CloseProgressWindow();
        list_->ReloadSecurityList();
        return summary;
    };
    DlgImport dialog(
        doc_.GetPrompt(), services_.store, run,
        [this](const QString& topic) { OpenHelpTopic(topic); }, this);
    dialog.exec();
}

void CMainFrame::OnMarketBreadth() {
    DlgBreadth dialog(
        MakeAnalyticsContext(),
        [this](const std::string& symbols, std::int32_t first, std::int32_t last) {
            // The download dialog is parented to the breadth dialog while that is open and modal,
            // and to this window otherwise.
            QWidget* owner = QApplication::activeModalWidget();
            DlgDownloadHistQuotes download(MakeDownloadContext(), symbols, nullptr,
                                           owner ? owner : this);
            download.SetPreset(symbols, first, last);
            download.exec();
        },
        this);
    dialog.exec();
}

void CMainFrame::OnIndex() {
    IndexServices services{services_.http, services_.services.quote, services_.playDownloadSignal};
    // The requests in flight are read again from the store for every dialog.
    services.requestsInFlight = LoadRequestsInFlight(services_.store);
    DlgIndex dialog(MakeAnalyticsContext(), std::move(services), this);
    dialog.exec();
}

void CMainFrame::OnReport() {
    DlgReport report(services_.reportPath, this);
    report.exec();
}

bool CMainFrame::OnUpdateSymbolDatabase() {
    ProgressWnd progress(services_.store, this);
    const QString title = QStringLiteral("Updating symbol database ...");
    progress.OpenProgressWindow(this, title, true);
    progress.MakeModal(title, true);
    progress.SetLayout(0, 250);
    const bool reached = UpdateSymbolDatabase(services_.http, services_.makerUrl,
                                              services_.userDataDirectory / kSymbolDatabaseName,
                                              progress.AsProgress(), doc_.GetPrompt());
    // Cancellation is read before the window closes. The success message needs both a reached
    // server and no cancel, but the return value reflects only whether the server was reached.
    const bool cancelled = progress.AsProgress().IsCancelled();
    progress.CloseProgressWindow();
    if (reached && !cancelled)
        statusBar()->showMessage(QStringLiteral("The symbol database is up to date."), 10000);
    return reached;
}

namespace {

// At most a screenful of lines, then how many more there are.
std::string Listed(const std::vector<std::string>& lines) {
    // With 15 lines, 12 are listed, followed by "... and 3 more".
    constexpr std::size_t kShown = 12;
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < kShown; ++i) text += "\n- " + lines[i];
    if (lines.size() > kShown)
        text += "\n... and " + std::to_string(lines.size() - kShown) + " more";
    return text;
}

std::string RepairSummary(const std::string& directory, const RepairReport& repair,
                          const CheckReport& check) {
    // A directory in use overrides every other result, and a folder that is not a data directory
    // comes next.
    if (repair.inUse || check.inUse) return DirectoryInUseText(directory);
    if (!check.dataDirectory) return NotDataDirectoryText(directory);
    std::string text;
    if (repair.result != Result::Ok)
        text = NotRepairedText(directory, repair.failure);
    else if (repair.done.empty())
        text = "Directory " + directory + " needed no repair.";
    else
        text = "Repaired in " + directory + ":" + Listed(repair.done);
    if (!repair.undecided.empty()) text += "\n\nLeft for you to decide:" + Listed(repair.undecided);
    if (!check.findings.empty())
        text += "\n\nLeft as it is, as no repair can mend it without guessing:" +
                Listed(check.findings);
    return text;
}

}  // namespace

void CMainFrame::OnCheckRepair() {
    std::error_code error;
    const std::filesystem::path directory = std::filesystem::current_path(error);
    ProgressWnd progress(services_.store, this);
    const QString title = QStringLiteral("Checking and repairing ...");
    progress.OpenProgressWindow(this, title, false);
    progress.MakeModal(title, false);
    // A folder that is no data directory is not touched.
    const RepairReport repair = StoreReader::IsDataDirectory(directory)
                                    ? RepairStore(directory, std::chrono::milliseconds(0))
                                    : RepairReport{};
    const CheckReport check = CheckStore(directory);
    progress.CloseProgressWindow();
    // The information icon needs a successful repair, no findings left and a data directory;
    // anything else shows a warning.
    const bool sound = repair.result == Result::Ok && check.findings.empty() && check.dataDirectory;
    doc_.GetPrompt().Show(RepairSummary(directory.string(), repair, check), kAppCaption,
                          sound ? PromptIcon::Information : PromptIcon::Warning, PromptButtons::Ok);
    list_->ReloadSecurityList();
}

QString CMainFrame::DamageNote() const {
    return damageLabel_->isVisible() ? damageLabel_->text() : QString();
}

void CMainFrame::ArmTaskTimers() {
    taskTimers_->Arm();
}

void CMainFrame::DisarmTaskTimer(std::size_t slot) {
    taskTimers_->Disarm(slot);
}

void CMainFrame::OnTaskTimer() {
    taskTimers_->Check();
}

bool CMainFrame::InLongOperation() const {
    // A nonzero depth of the pump or of the operation prompt counts as busy.
    if (pump_.Depth() > 0 || operationPrompt_.Depth() > 0) return true;
    // Adding many securities, the symbol database update, the repair: they
    // pump through their progress window.
    const QWidgetList widgets = QApplication::allWidgets();
    // Every widget is scanned for a ProgressWnd that is open.
    return std::any_of(widgets.begin(), widgets.end(), [](QWidget* widget) {
        const auto* progress = qobject_cast<ProgressWnd*>(widget);
        return progress && progress->IsOpen();
    });
}

namespace {

// The progress window of a scheduled run, opened only when the run asks for
// it (a long symbol list), modal like the other long operations'.
class ScheduledRunProgress : public Progress {
public:
    explicit ScheduledRunProgress(ProgressWnd& window) : window_(window) {}
    // The window opens on the first SetRange or SetText only; SetPosition alone does not open it.
    void SetRange(int maximum) override {
        Open();
        window_.AsProgress().SetRange(maximum);
    }
    void SetPosition(int position) override { window_.AsProgress().SetPosition(position); }
    void SetText(const std::string& text) override {
        Open();
        window_.AsProgress().SetText(text);
    }
    // A cancel closes the window; the run learns of it here all the same.
    bool IsCancelled() override { return opened_ && window_.AsProgress().IsCancelled(); }

private:
    void Open() {
        if (opened_) return;
        opened_ = true;
        window_.MakeModal(QStringLiteral("Scheduled download"), true);
    }
    ProgressWnd& window_;
    bool opened_ = false;
};

}  // namespace

bool CMainFrame::FireTask(std::size_t slot) {
    // The task is copied, so settings changed while the run pumps events do not affect it.
    const ScheduleTask task = settings_.tasks[slot];
    ProgressWnd window(services_.store, this);
    ScheduledRunProgress progress(window);
    // The requests in flight are read from the store before each run.
    downloader_->SetRequestsInFlight(LoadRequestsInFlight(services_.store));
    const TaskRunOutcome outcome =
        RunScheduledTask(*downloader_, task, doc_.GetClock().Now(), progress, doc_.GetPrompt(),
                         services_.reportPath);
    window.CloseProgressWindow();
    // A task that could not start has said why; there is nothing to signal.
    if (!outcome.ran) return true;
    // Said where it stays in sight: the task may have run while nobody watched.
    const LocalDateTime now = doc_.GetClock().Now();
    statusBar()->showMessage(
        QStringLiteral("Scheduled task \"%1\" ran at %2:%3; Tools > Collection Report shows it.")
            .arg(QString::fromStdString(task.title))
            .arg(now.hour, 2, 10, QChar(u'0'))
            .arg(now.minute, 2, 10, QChar(u'0')));
    if (services_.playDownloadSignal) services_.playDownloadSignal();
    // Returns false exactly when finishAfterDownload is set and returns true; otherwise true, as
    // for a task that never started.
    return !(services_.finishAfterDownload && services_.finishAfterDownload());
}

// Downloads and quote pages go to the newly chosen source from now on.
void CMainFrame::OnDataSourceChanged() {
    // The service URLs are read again from the store, so later downloads and OnWebPage use the new
    // quote source.
    services_.services = LoadServiceUrls(services_.store);
    if (services_.dataSourceChanged) services_.dataSourceChanged();
}

void CMainFrame::ShowSettingsSheet(int page) {
    SettingsSheet sheet(
        SheetServices{settings_, services_.store, doc_.GetPrompt(), doc_.GetClock(),
                      services_.shippedDirectory, services_.applyStartWithWindows,
                      [this] { ArmTaskTimers(); },
                      [this](std::size_t slot) { DisarmTaskTimer(slot); }, services_.playSoundFile,
                      &services_.http, [this] { OnDataSourceChanged(); }},
        page, this);
    sheet.exec();
}

void CMainFrame::ShowAbout() {
    AboutDialog about(QUrl(QString::fromStdString(services_.makerUrl)), services_.openUrl, this);
    about.exec();
}

bool CMainFrame::ConfirmExit() {
    // Only an onShutdown value of 1 asks; any other value exits without asking.
    return settings_.onShutdown != 1 ||
           doc_.GetPrompt().Show("Are you sure you want to exit Corvane?", kAppCaption,
                                 PromptIcon::Question, PromptButtons::YesNo) == PromptAnswer::Yes;
}

void CMainFrame::OnExit() {
    if (ConfirmExit()) EndSession();
}

void CMainFrame::EndSession() {
    // ending_ is set before close() so closeEvent neither hides to the tray nor asks again.
    ending_ = true;
    close();
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shown once start-up has passed the single-instance rule.
    taskTimers_->Start();
    // The first show is the first moment the splitter has a height, so the chart is placed here.
    if (settings_.showChart != 0) PlaceChartPane();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    // With shutMinimize set, the window's close button only hides to the tray; the Exit command,
    // through ending_, really closes.
    if (!ending_ && settings_.shutMinimize != 0) {
        event->ignore();
        HideToTray();
        return;
    }
    if (!ending_ && !ConfirmExit()) {
        event->ignore();
        return;
    }
    // The tray icon is hidden before the close is accepted, and Ended is emitted after it.
    ending_ = true;
    if (tray_) tray_->hide();
    event->accept();
    Q_EMIT Ended();
}

void CMainFrame::HideToTray() {
    inTray_ = true;
    // With a tray the window is hidden and only the icon remains.
    if (tray_) {
        tray_->show();
        hide();
    } else {
        // Without a tray the window waits minimised; the system keeps running.
        showMinimized();
    }
}

void CMainFrame::OnRestore() {
    // Clears the tray state, hides the icon and brings the window back in front with the focus.
    inTray_ = false;
    if (tray_) tray_->hide();
    showNormal();
    raise();
    activateWindow();
}

}  // namespace corvane
