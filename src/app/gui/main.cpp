#include <QApplication>
#include <QDesktopServices>

#include "app/gui/CorvaneApp.h"
#include "app/gui/QtSoundOutput.h"
#include "app/gui/UrlOpening.h"
#include "download/GatewayMindingHttpClient.h"
#include "download/GatewayStartup.h"
#include "platform/BundledGateway.h"
#include "platform/CurlHttpClient.h"
#include "platform/ProgramPaths.h"
#include "platform/UserPaths.h"
#include "platform/qt/MessageBoxPrompt.h"
#include "platform/qt/QSettingsStore.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Halbrook Labs"));
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    // The window may wait in the tray, and progress windows come and go:
    // the system ends when the main window does.
    QApplication::setQuitOnLastWindowClosed(false);

    corvane::QSettingsStore store;
    corvane::MessageBoxPrompt prompt;
    corvane::SystemClock clock;
    corvane::QtSoundOutput sound;
    corvane::CurlHttpClient http;
    // Declared before the app, so this program uses the gateway until the app
    // has ended.
    corvane::BundledGateway gateway;
    // A gateway that ends while the app runs is brought up again when next
    // asked; one serving the other kind of data than the settings ask for is
    // not used.
    corvane::GatewayMindingHttpClient services(http, corvane::BundledGatewayPort(store), [&] {
        // A server that takes the connection but stays silent is not
        // waited on for a download's minute.
        corvane::CurlHttpClient probe(false, 5);
        corvane::GatewayOutcome outcome = corvane::EnsureBundledGateway(
            store, probe, corvane::ProgramDirectory() / "corvane-gateway",
            corvane::ShippedDirectory(), corvane::UserDataDir(), gateway);
        if (outcome.state != corvane::GatewayOutcome::State::Serving)
            (void)prompt.Show(outcome.message, "Corvane", corvane::PromptIcon::Warning,
                              corvane::PromptButtons::Ok);
        return outcome;
    });
    corvane::CorvaneApp app(
        {store, prompt, clock, sound, services,
         corvane::OpenerTellingFailures(
             prompt, [](const QUrl& url) { return QDesktopServices::openUrl(url); }),
         corvane::UserDataDir() / "corvane.lock", corvane::ShippedDirectory(),
         [&] { (void)services.BringUp(); },
         [&] {
             // The gateway serving the old source ends once nobody uses it; the
             // next request brings up one for the new source, as the settings
             // now say (no longer as the start's environment said).
             qunsetenv("CORVANE_SOURCE");
             gateway.Leave();
             const auto port = corvane::BundledGatewayPort(store);
             corvane::CurlHttpClient probe(false, 2);
             if (port) (void)corvane::AwaitNoGateway(probe, *port, std::chrono::seconds(3));
             services.SourceChanged(port);
         }});
    if (!app.RunStartup()) return 1;
    if (corvane::CMainFrame* frame = app.MainFrame()) {
        prompt.SetOwner(frame);
        QObject::connect(frame, &corvane::CMainFrame::Ended, &application, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        QApplication::exec();
    }
    return app.RunExit();
}
