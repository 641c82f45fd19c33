#pragma once

#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QTimer>

#include <functional>

class QStatusBar;
class QWidget;

namespace test_support {

// What to do with a modal window: click one of its buttons, accept or close it.
using ModalAnswer = std::function<void(QWidget*)>;

// Answers modal windows from a timer while it lives (a modal box runs its own event loop, so the
// answer has to come from there). Answers queued with answerNext() are used first, one window
// each, in order; every later window gets the standing answer, or is left open when there is
// none. Records the texts of the message boxes it answered.
class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(ModalAnswer standing = {});

    // Queues the answer to the next modal window.
    void answerNext(ModalAnswer answer);
    // Queues a click on the next message box's button with this text ("&Yes", "Yes" and "OK" as
    // shown, with or without the mnemonic); an empty text, or a box without such a button, is
    // rejected (Escape: No where there is one).
    void answerNext(const QString& button = {});
    // Withdraws the queued answers that were not used.
    void withdraw() { queued_.clear(); }

    // The number of windows answered so far.
    int answered() const { return answered_; }

    QStringList texts;

private:
    void _poll();
    ModalAnswer standing_;
    QQueue<ModalAnswer> queued_;
    QPointer<QWidget> last_;
    int answered_ = 0;
    QTimer timer_;
};

// Answers a box with Yes, or OK; closes any other modal window.
void accept_box(QWidget* box);
// Answers a box with No.
void refuse_box(QWidget* box);
// Clicks the box's button with this text (mnemonic ignored); rejects the window otherwise.
ModalAnswer click_button(const QString& text);
// Chooses `path` in a file dialog, with the name filter that contains `filter` when one is given.
// The dialog ignores a chosen name while its name field has the keyboard focus, which it takes
// when it is activated, so the focus is cleared first and the choice is repeated until the dialog
// closes; a dialog that keeps refusing it is rejected and fails the test rather than hanging it.
ModalAnswer choose_file(const QString& path, const QString& filter = {});

// Records every message the status bar shows, in order.
class MessageRecorder : public QObject {
public:
    explicit MessageRecorder(QStatusBar* bar);
    QStringList messages;
};

} // namespace test_support
