#include "views/StatusBarView.h"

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
    next_measurement_label->setAccessibleName(tr("Next measurement"));
    remaining_time_label->setAccessibleName(tr("Remaining time"));
    update_label->setAccessibleName(tr("Software update"));
    // Links are opened here, and only https ones, never by the label itself.
    update_label->setTextFormat(Qt::RichText);
    update_label->setOpenExternalLinks(false);
    update_label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(update_label, &QLabel::linkActivated, this, &StatusBar::_openLink);

    addPermanentWidget(next_measurement_label);
    addPermanentWidget(new StatusBarSeparator(this));
    addPermanentWidget(remaining_time_label);
    addPermanentWidget(new StatusBarSeparator(this));
    addPermanentWidget(update_label);

    // One timer: a later message restarts it, and a link shown meanwhile stops it.
    clear_timer_->setSingleShot(true);
    clear_timer_->setInterval(CLEAR_DELAY_MS);
    connect(clear_timer_, &QTimer::timeout, this, &StatusBar::clearError);
}

void StatusBar::startUpdateCheck() {
    clear_timer_->stop();
    update_label->setText(tr("Checking for software updates"));
}

void StatusBar::updateError() {
    _showForAWhile(tr("Error checking for updates"));
}

void StatusBar::noUpdateAvailable() {
    _showForAWhile(tr("No update available"));
}

void StatusBar::updateAvailable(const QString& version) {
    clear_timer_->stop();
    update_label->setText(QString("<a href=\"%1\">%2</a>")
                              .arg(QUrl(Defaults::DOWNLOAD_PAGE).toString(QUrl::FullyEncoded),
                                   tr("Version %1 available").arg(version).toHtmlEscaped()));
}

void StatusBar::clearError() {
    update_label->clear();
}

void StatusBar::changeRemainingTime(const LongTime& remaining, const LongTime& next) {
    remaining_time_label->setText(tr("Remaining time: %1").arg(remaining.toString()));
    next_measurement_label->setText(tr("Next measurement in: %1").arg(next.toString()));
}

void StatusBar::periodicFinished() {
    remaining_time_label->clear();
    next_measurement_label->clear();
}

void StatusBar::_showForAWhile(const QString& text) {
    update_label->setText(text);
    clear_timer_->start();
}

void StatusBar::_openLink(const QString& link) {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != "https")
        return;
    emit link_opened(url);
    QDesktopServices::openUrl(url);
}
