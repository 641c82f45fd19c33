#pragma once

#include <QStatusBar>
#include <QUrl>

class LongTime;
class QLabel;
class QTimer;

// The main window's status bar: the message area on the left, and on the right the time to the
// next periodic measurement, the remaining time of a periodic run and the update check's state.
class StatusBar : public QStatusBar {
    Q_OBJECT

public:
    // How long an update check's error or "No update available" stays, ms.
    static constexpr int CLEAR_DELAY_MS = 10000;
    // The object name of the timer that clears it (so that tests need not wait it out).
    static constexpr const char* CLEAR_TIMER_NAME = "update_clear_timer";

    explicit StatusBar(QWidget* parent = nullptr);

    QLabel* const next_measurement_label;
    QLabel* const remaining_time_label;
    QLabel* const update_label;

    void startUpdateCheck();
    void updateError();
    void noUpdateAvailable();
    // A link "Version {version} available" to the download page; it stays.
    void updateAvailable(const QString& version);
    void clearError();
    void changeRemainingTime(const LongTime& remaining, const LongTime& next);
    void periodicFinished();

signals:
    // The user clicked an https link of the update label.
    void link_opened(const QUrl& url);

private:
    // Shows a message (as rich text when given) and makes its plain text the label's accessible
    // name, announced to assistive technology.
    void _show(QLabel* label, const QString& text, const QString& rich_text = {});
    void _showForAWhile(const QString& text);
    void _openLink(const QString& link);

    QTimer* const clear_timer_;
};
