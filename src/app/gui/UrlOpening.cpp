/*
 * Wraps a URL-opening function so that an open that fails turns into a warning naming the page.
 */
#include "app/gui/UrlOpening.h"

namespace corvane {

std::function<void(const QUrl&)> OpenerTellingFailures(Prompt& prompt,
                                                       std::function<bool(const QUrl&)> open) {
    // prompt is captured by reference and must outlive the returned function.
    return [&prompt, open = std::move(open)](const QUrl& url) {
        if (open(url)) return;
        // Local files are shown as file paths rather than file: URLs.
        const QString page = url.isLocalFile() ? url.toLocalFile() : url.toString();
        (void)prompt.Show(
            "No program is set up to open this page. Open it by hand:\n" + page.toStdString(),
            kAppCaption, PromptIcon::Warning, PromptButtons::Ok);
    };
}

}  // namespace corvane
