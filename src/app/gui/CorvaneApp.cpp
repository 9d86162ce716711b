/*
 * Owns the program's run from start-up to exit. Start-up loads the settings record and builds the
 * main frame with a bundle of services, several of them callbacks into this object. It then claims
 * the per-user single-instance lock, and only after that shows the window and starts the services.
 * The record lives here for the whole run and the frame is given it by reference, so the frame
 * must go before the app. RunExit saves the settings, drops the frame, then releases the lock.
 */
#include "app/gui/CorvaneApp.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QTimer>

#include "download/DownloadReport.h"
#include "download/ServiceSettings.h"
#include "platform/UserPaths.h"
#include "ui/gui/VolumeRoots.h"

namespace corvane {

namespace {

// The autostart folder under the user's generic config location, such as ~/.config/autostart on a
// typical Linux desktop; it is handed to ApplyStartWithWindows.
std::filesystem::path AutostartDirectory() {
    return std::filesystem::path(
               QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                   .toStdString()) /
           "autostart";
}

}  // namespace

CorvaneApp::CorvaneApp(AppEnvironment environment)
    : env_(std::move(environment)), doc_(env_.prompt, env_.clock) {}

CorvaneApp::~CorvaneApp() = default;

bool CorvaneApp::RunStartup() {
    // The frame below is given settings_ by reference, so the record is loaded before the frame is
    // built.
    LoadSettings();
    const std::filesystem::path& shipped = env_.shipped;
    const std::filesystem::path icon = shipped / "icons" / "corvane.png";
    QApplication::setWindowIcon(QIcon(QString::fromStdString(icon.string())));
    // The callbacks capture this, so they stay valid only while the app outlives the frame, which
    // the order of resets in RunExit keeps.
    FrameServices services{env_.openUrl,
                           env_.store,
                           env_.http,
                           pump_,
                           LoadServiceUrls(env_.store),
                           LoadMakerUrl(env_.store),
                           shipped / "help",
                           DefaultReportPath(),
                           UserDataDir(),
                           shipped,
                           [this] { PlayDownloadSignal(); },
                           [this] { return FinishAfterDownload(); },
                           [this] { return ApplyStartWithWindows(); },
                           [this](const std::string& path) { env_.sound.PlayFile(path); },
                           env_.dataSourceChanged};
    mainFrame_ = std::make_unique<CMainFrame>(doc_, settings_, std::move(services));
    mainFrame_->Create(MountedVolumes(), ResolveStartupDirectory());

    std::error_code error;
    // A failure to create the folder is only recorded in error and not thrown; tryLock below then
    // fails if the lock file cannot be made.
    std::filesystem::create_directories(env_.instanceLock.parent_path(), error);
    instanceLock_ = std::make_unique<QLockFile>(QString::fromStdString(env_.instanceLock.string()));
    // Only a dead owner makes the lock stale, however long the first copy runs.
    instanceLock_->setStaleLockTime(0);
    // A zero timeout makes tryLock return at once instead of waiting for the other copy to end.
    if (!instanceLock_->tryLock(0)) {
        (void)env_.prompt.Show("Previous Corvane instance's detected.", "Corvane Critical Error",
                               PromptIcon::Error, PromptButtons::Ok);
        // The frame was created but never shown, so dropping it here leaves nothing on screen.
        instanceLock_.reset();
        mainFrame_.reset();
        return true;
    }
    if (settings_.startMinimized != 0)
        mainFrame_->showMinimized();
    else
        mainFrame_->show();
    mainFrame_->setWindowTitle(QStringLiteral("Corvane"));
    mainFrame_->repaint();
    // startServices runs only once the lock is held, so a refused second copy never brings them
    // up.
    if (env_.startServices) env_.startServices();
    mainFrame_->RunStartupUpdateCheck();
    return true;
}

int CorvaneApp::RunExit() {
    SaveSettings();
    // The frame goes before the lock, so the lock is held until the window is gone.
    mainFrame_.reset();
    instanceLock_.reset();
    return 0;
}

bool CorvaneApp::LoadSettings() {
    settings_ = corvane::LoadSettings(env_.store);
    return true;
}

bool CorvaneApp::SaveSettings() {
    corvane::SaveSettings(env_.store, settings_);
    return true;
}

bool CorvaneApp::ApplyStartWithWindows() {
    return corvane::ApplyStartWithWindows(settings_, AutostartDirectory(),
                                          QCoreApplication::applicationFilePath().toStdString());
}

std::string CorvaneApp::ResolveStartupDirectory() const {
    return corvane::ResolveStartupDirectory(settings_, "/");
}

void CorvaneApp::PlayDownloadSignal() {
    if (settings_.downloadSound == kSoundFile)
        env_.sound.PlayFile(settings_.soundPath);
    else if (settings_.downloadSound == kSoundBeep)
        env_.sound.Beep(1000, 500);
}

bool CorvaneApp::FinishAfterDownload() {
    // Only the value 1 of afterDownload ends the session; without a frame there is nothing to end,
    // and false tells the caller nothing was scheduled.
    if (settings_.afterDownload != 1 || !mainFrame_) return false;
    // The frame is the timer's context object, so if the frame is destroyed within the second, Qt
    // drops the call instead of reaching a dead frame.
    QTimer::singleShot(1000, mainFrame_.get(), [frame = mainFrame_.get()] { frame->EndSession(); });
    return true;
}

}  // namespace corvane
