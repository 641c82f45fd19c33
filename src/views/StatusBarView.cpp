/*
 * Shows the progress of periodic measurements and of the update check at the right of the status
 * bar. Each label changes through _show(), which sets the visible text and the accessible text
 * together. The update label also shares one timer: passing results start it, while a running
 * check or an available version stops it. A click on the version link comes back through
 * _openLink(), which checks the address before the browser opens.
 */
#include "views/StatusBarView.h"

#include "TavrelWidgets/AccessibleText.h"
#include "TavrelWidgets/LongTime.h"
#include "TavrelWidgets/StatusBarSeparator.h"
#include "util/Defaults.h"

#include <QDesktopServices>
#include <QLabel>
#include <QTimer>
#include <QUrl>

StatusBar::StatusBar(QWidget* parent)
    : QStatusBar(parent), next_measurement_label(new QLabel(this)),
      remaining_time_label(new QLabel(this)), update_label(new QLabel(this)),
      clear_timer_(new QTimer(this)) {
    setObjectName("status_bar");
    // A label's accessible name is its message (see _show); what it is for is its description.
    next_measurement_label->setAccessibleDescription(tr("Next measurement"));
    remaining_time_label->setAccessibleDescription(tr("Remaining time"));
    update_label->setAccessibleDescription(tr("Software update"));
    // Links are opened here, and only https ones, never by the label itself.
    update_label->setTextFormat(Qt::RichText);
    update_label->setOpenExternalLinks(false);
    update_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(update_label, &QLabel::linkActivated, this, &StatusBar::_openLink);
    // The message area reads its message too, and announces each new one.
    connect(this, &QStatusBar::messageChanged, this,
            [this](const QString& message) { show_accessible_text(this, message); });

    // Permanent widgets sit at the right, in the order added, and temporary messages do not cover
    // them.
    addPermanentWidget(next_measurement_label);
    addPermanentWidget(new StatusBarSeparator(this));
    addPermanentWidget(remaining_time_label);
    addPermanentWidget(new StatusBarSeparator(this));
    addPermanentWidget(update_label);

    // One timer: a later message restarts it, and a link shown meanwhile stops it.
    clear_timer_->setObjectName(CLEAR_TIMER_NAME);
    // Fires once per start, 10 seconds after the latest passing result.
    clear_timer_->setSingleShot(true);
    clear_timer_->setInterval(CLEAR_DELAY_MS);
    connect(clear_timer_, &QTimer::timeout, this, &StatusBar::clearError);
}

void StatusBar::startUpdateCheck() {
    // Without this, an error shown 8 seconds earlier would have its timer wipe the new message
    // after 2 more seconds.
    clear_timer_->stop();
    _show(update_label, tr("Checking for software updates"));
}

void StatusBar::updateError() {
    _showForAWhile(tr("Error checking for updates"));
}

void StatusBar::noUpdateAvailable() {
    _showForAWhile(tr("No update available"));
}

void StatusBar::updateAvailable(const QString& version) {
    // The link has to stay, so a countdown left from an earlier result must not clear it.
    clear_timer_->stop();
    const QString text = tr("Version %1 available").arg(version);
    // The version becomes part of rich text, so it is escaped for the link; the accessible name
    // gets the unescaped text.
    _show(
        update_label, text,
        QString("<a href=\"%1\">%2</a>")
            .arg(QUrl(Defaults::DOWNLOAD_PAGE).toString(QUrl::FullyEncoded), text.toHtmlEscaped()));
}

void StatusBar::clearError() {
    // Empty text blanks the label and its accessible text alike.
    _show(update_label, {});
}

void StatusBar::changeRemainingTime(const LongTime& remaining, const LongTime& next) {
    _show(remaining_time_label, tr("Remaining time: %1").arg(remaining.toString()));
    _show(next_measurement_label, tr("Next measurement in: %1").arg(next.toString()));
}

// Both labels are emptied but stay in place, ready for the next changeRemainingTime().
void StatusBar::periodicFinished() {
    _show(remaining_time_label, {});
    _show(next_measurement_label, {});
}

void StatusBar::_show(QLabel* label, const QString& text, const QString& rich_text) {
    label->setText(rich_text.isEmpty() ? text : rich_text);
    show_accessible_text(label, text);
}

void StatusBar::_showForAWhile(const QString& text) {
    _show(update_label, text);
    // Starting a running timer restarts it, so each message gets its full time.
    clear_timer_->start();
}

void StatusBar::_openLink(const QString& link) {
    // Strict parsing rejects a malformed address instead of repairing it. QUrl keeps the scheme in
    // lower case, so the comparison also accepts "HTTPS".
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https")
        return;
    // Listeners are told before the browser is asked to open, whether or not that succeeds.
    emit link_opened(url);
    QDesktopServices::openUrl(url);
}
