/*
 * Implements the progress window. OpenProgressWindow sets the title, lays out the children by
 * hand, then places and shows the window. SetBounds, SetPosition and SetMessage take effect only
 * while open_ is set. PumpPendingMessages runs pending events between units of work, and during it
 * Cancel, the close box or Escape set cancelled_. MakeModal also disables the main window until
 * CloseProgressWindow, which saves the position that Place reads back. The window has no parent at
 * first and joins an active modal dialog while open.
 */
#include "ui/gui/ProgressWnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace corvane {

namespace {

constexpr int kMargin = 10;
constexpr int kBarHeight = 13;
constexpr int kButtonWidth = 60;
constexpr int kButtonHeight = 20;
// Longest message shown, in characters; SetMessage cuts longer text.
constexpr int kMaxMessage = 511;

}  // namespace

ProgressWnd::ProgressWnd(SettingsStore& settings, QWidget* mainWindow)
    : QWidget(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                           Qt::WindowTitleHint),
      settings_(settings),
      mainWindow_(mainWindow),
      message_(new QLabel(this)),
      bar_(new QProgressBar(this)),
      cancelButton_(new QPushButton(QStringLiteral(" Cancel "), this)) {
    setObjectName(QStringLiteral("progressWindow"));
    // Showing does not take focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setCursor(Qt::BusyCursor);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(false);
    message_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bar_->setTextVisible(false);
    bar_->setRange(lower_, upper_);
    cancelButton_->setObjectName(QStringLiteral("progressCancel"));
    connect(cancelButton_, &QPushButton::clicked, this, [this] { CancelProgress(); });
    // This size lasts only until SetLayout fixes the real one.
    resize(390, 130);
}

ProgressWnd::~ProgressWnd() {
    // Closing here saves the position and enables the main window again if it was disabled.
    CloseProgressWindow();
}

bool ProgressWnd::OpenProgressWindow(QWidget* owner, const QString& title, bool smooth) {
    title_ = title;
    bar_->setStyleSheet(
        smooth ? QString() : QStringLiteral("QProgressBar::chunk { width: 8px; margin: 1px; }"));
    setWindowTitle(title_);
    // The width is always 390; the line count is whatever SetLayout last set.
    SetLayout(textLines_, 390);
    open_ = true;
    // Under a modal dialog only that dialog's own windows take the mouse: the
    // window joins the dialog that runs the work, so Cancel answers clicks.
    QWidget* modal = QApplication::activeModalWidget();
    // Passing windowFlags keeps the window a top-level dialog when it is reparented.
    if (modal && modal != this && parentWidget() != modal) setParent(modal, windowFlags());
    // mainWindow_ is a QPointer, so the fallback owner may be null; then the window is centred on
    // the screen.
    Place(owner ? owner : mainWindow_.data());
    show();
    return true;
}

void ProgressWnd::MakeModal(const QString& title, bool smooth) {
    // A window that is already open keeps its title and bar style.
    if (!open_) OpenProgressWindow(mainWindow_, title, smooth);
    if (mainWindow_) mainWindow_->setEnabled(false);
    setEnabled(true);
    modal_ = true;
}

void ProgressWnd::SetLayout(int textLines, int width) {
    textLines_ = textLines;
    const int inner = width - 2 * kMargin;
    // For example, a line spacing of 15 over 4 lines gives 60 pixels. The bar then starts at 75,
    // the button at 93 and x 320, and the window is 123 pixels high.
    const int messageHeight = message_->fontMetrics().lineSpacing() * textLines;
    message_->setGeometry(kMargin, kMargin, inner, messageHeight);
    const int barTop = kMargin + messageHeight + kMargin / 2;
    bar_->setGeometry(kMargin, barTop, inner, kBarHeight);
    const int buttonTop = barTop + kBarHeight + kMargin / 2;
    cancelButton_->setGeometry(width - kMargin - kButtonWidth, buttonTop, kButtonWidth,
                               kButtonHeight);
    setFixedSize(width, buttonTop + kButtonHeight + kMargin);
}

void ProgressWnd::Place(QWidget* owner) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(640, 480);
    const int x = settings_.ReadInt("Settings", "X", -1);
    const int y = settings_.ReadInt("Settings", "Y", -1);
    // The saved corner is used only if it lies on the primary screen; the default of -1 fails this
    // test.
    if (x >= 0 && x < screenSize.width() && y >= 0 && y < screenSize.height()) {
        move(x, y);
        return;
    }
    const QRect area = owner ? owner->frameGeometry() : QRect(QPoint(0, 0), screenSize);
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void ProgressWnd::SetBounds(int lower, int upper, int step) {
    // Bounds are ignored while closed, so this call must follow OpenProgressWindow.
    if (!open_) return;
    lower_ = lower;
    upper_ = upper;
    step_ = step;
    bar_->setRange(lower, upper);
}

int ProgressWnd::SetPosition(int position) {
    const int former = position_;
    if (!open_) return former;
    // A hidden window is shown again by any new position.
    ShowProgress();
    position_ = position;
    // Widening to long long keeps position * 100 from overflowing; with lower 0 and upper 200,
    // position 50 gives 25.
    const int percent = lower_ < upper_
                            ? static_cast<int>(static_cast<long long>(position) * 100 /
                                               (static_cast<long long>(upper_) - lower_))
                            : 0;
    // The title is rewritten only when the percentage changes, not on every step.
    if (percent != lastPercent_) {
        lastPercent_ = percent;
        setWindowTitle(QStringLiteral("%1 [%2%]").arg(title_).arg(percent));
    }
    bar_->setValue(position);
    return former;
}

int ProgressWnd::SetAdvance(int step) {
    const int former = step_;
    step_ = step;
    return former;
}

void ProgressWnd::SetMessage(const QString& text) {
    if (open_) message_->setText(text.left(kMaxMessage));
}

void ProgressWnd::ResetProgress() {
    if (!open_) return;
    message_->clear();
    position_ = 0;
    bar_->setValue(lower_);
    // Clearing the flag lets the same window serve another operation.
    cancelled_ = false;
    repaint();
}

void ProgressWnd::ShowProgress() {
    if (open_ && !isVisible()) {
        show();
        // repaint paints at once, since events may not run until the next pump.
        repaint();
    }
}

void ProgressWnd::HideProgress() {
    if (open_ && isVisible()) hide();
}

void ProgressWnd::CancelProgress() {
    // The flag is set first, so IsCancelled reports true even after the window closes.
    cancelled_ = true;
    HideProgress();
    if (modal_) CloseProgressWindow();
    if (mainWindow_) mainWindow_->activateWindow();
}

void ProgressWnd::PumpPendingMessages(bool cancelOnEscape) {
    // In modal mode, focus in another window is moved here.
    if (modal_ && QApplication::focusWidget() && QApplication::focusWidget()->window() != this)
        setFocus();
    escapeCancels_ = cancelOnEscape;
    // The filter catches Escape anywhere in the application, but only for this one pass of the
    // event loop.
    qApp->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    escapeCancels_ = false;
}

bool ProgressWnd::eventFilter(QObject* watched, QEvent* event) {
    if (escapeCancels_ && !cancelled_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        CancelProgress();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ProgressWnd::closeEvent(QCloseEvent* event) {
    // The title bar's close box asks to stop, like the Cancel button.
    event->ignore();
    // Ignoring the event leaves hiding or closing to CancelProgress.
    CancelProgress();
}

void ProgressWnd::CloseProgressWindow() {
    if (!open_) return;
    // The position is saved before hiding and read by Place on the next opening.
    settings_.WriteInt("Settings", "X", pos().x());
    settings_.WriteInt("Settings", "Y", pos().y());
    if (modal_) {
        modal_ = false;
        if (mainWindow_) mainWindow_->setEnabled(true);
    }
    open_ = false;
    hide();
    // Leaving the modal dialog it joined means the window is not deleted along with that dialog.
    if (parentWidget()) setParent(nullptr, windowFlags());
}

}  // namespace corvane
