/*
 * Checks the status bar's time labels and its update link. The times are set and cleared through
 * the bar's own methods and read back from the labels. For the link, URL handlers redirect
 * whatever the bar opens into a local sink, and the label's signal is emitted directly in place of
 * a click.
 */
#include "TavrelWidgets/LongTime.h"
#include "TavrelWidgets/StatusBarSeparator.h"
#include "views/StatusBarView.h"

#include <QDesktopServices>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Receives the URLs the desktop would open, instead of a browser.
class UrlSink : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this slot by its name, so the name and the QUrl parameter must match
    // the registrations in the test.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

TEST(StatusBar, PermanentLabelsInOrderAndPeriodicTimes) {
    StatusBar bar;
    EXPECT_EQ(bar.findChildren<StatusBarSeparator*>().size(), 2);
    EXPECT_TRUE(bar.next_measurement_label->text().isEmpty());
    // 299 seconds are 4 minutes and 59 seconds, shown as 00:04:59.
    bar.changeRemainingTime(LongTime::fromSeconds(299), LongTime::fromSeconds(59));
    EXPECT_EQ(bar.remaining_time_label->text(), "Remaining time: 00:04:59");
    EXPECT_EQ(bar.next_measurement_label->text(), "Next measurement in: 00:00:59");
    bar.periodicFinished();
    EXPECT_TRUE(bar.remaining_time_label->text().isEmpty());
    EXPECT_TRUE(bar.next_measurement_label->text().isEmpty());
    bar.showMessage("Searching for devices");
    EXPECT_EQ(bar.currentMessage(), "Searching for devices");
}

TEST(StatusBar, UpdateLinkOpensOnlyHttps) {
    StatusBar bar;
    UrlSink sink;
    // The refused schemes are registered too, so a link opened by mistake lands in the sink and
    // fails the comparison.
    QDesktopServices::setUrlHandler("https", &sink, "open");
    QDesktopServices::setUrlHandler("http", &sink, "open");
    QDesktopServices::setUrlHandler("file", &sink, "open");
    bar.updateAvailable("1.2.0");
    EXPECT_EQ(bar.update_label->text(),
              "<a href=\"https://www.tavrel.example/pages/software-drivers#lumivane\">Version "
              "1.2.0 available</a>");
    EXPECT_EQ(bar.update_label->textFormat(), Qt::RichText);
    EXPECT_FALSE(bar.update_label->openExternalLinks());
    for (const char* link : {"http://www.tavrel.example/", "file:///etc/passwd",
                             "https://www.tavrel.example/pages/software-drivers#lumivane"})
        emit bar.update_label->linkActivated(link);
    EXPECT_EQ(sink.opened,
              QList<QUrl>{QUrl("https://www.tavrel.example/pages/software-drivers#lumivane")});
    // Handlers are global to the process and the sink is local, so they are removed before it is
    // destroyed.
    for (const char* scheme : {"https", "http", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
}

#include "StatusBarTest.moc"
