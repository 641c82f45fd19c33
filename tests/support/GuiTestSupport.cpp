/*
 * Answers the modal windows a test runs into and records status bar messages. ModalAnswerer polls
 * for the active modal widget and passes it to a ModalAnswer, which can be accept_box(),
 * refuse_box() or a function made by click_button() or choose_file(). The timers fire from
 * whichever event loop is running, including the one a modal window runs for itself. File dialogs
 * get repeated attempts on a timer chain of their own, apart from the polling.
 */
#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include <gtest/gtest.h>

namespace test_support {

ModalAnswerer::ModalAnswerer(ModalAnswer standing) : standing_(std::move(standing)) {
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::_poll);
    timer_.start(10);
}

void ModalAnswerer::answerNext(ModalAnswer answer) {
    queued_.enqueue(std::move(answer));
}

void ModalAnswerer::answerNext(const QString& button) {
    answerNext(click_button(button));
}

void ModalAnswerer::_poll() {
    QWidget* window = QApplication::activeModalWidget();
    // A window answered a moment ago may still be active until its event loop has returned.
    if (!window || (window == last_ && window->isVisible()))
        return;
    // The queue is touched only when a new window has been found. If there is no answer at all,
    // last_ stays as it was, so the same window can still take an answer queued later.
    ModalAnswer answer = queued_.isEmpty() ? standing_ : queued_.dequeue();
    if (!answer)
        return;
    // The window is noted and its text read before answer() runs, because the answer may close or
    // destroy it. last_ turns null when the window is deleted, so a later window at the same
    // address is not mistaken for it.
    last_ = window;
    ++answered_;
    if (auto* message = qobject_cast<QMessageBox*>(window))
        texts << message->text();
    answer(window);
}

void accept_box(QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        // A box with neither Yes nor OK (Save/Discard, Recover/Ask later...) takes its default.
        QAbstractButton* button = message->button(QMessageBox::Yes);
        if (!button)
            button = message->button(QMessageBox::Ok);
        if (!button)
            button = message->defaultButton();
        if (button)
            button->click();
        else
            message->close();
    } else {
        box->close();
    }
}

void refuse_box(QWidget* box) {
    auto* message = qobject_cast<QMessageBox*>(box);
    QAbstractButton* no = message ? message->button(QMessageBox::No) : nullptr;
    if (no)
        no->click();
    else
        box->close(); // never a null click: a box without No is closed instead
}

// The text is captured by value because the answer runs after this call has returned. Ampersands
// are removed on both sides, so "Yes" finds "&Yes"; an empty text matches no button and falls
// through to reject().
ModalAnswer click_button(const QString& text) {
    return [text](QWidget* window) {
        if (auto* box = qobject_cast<QMessageBox*>(window))
            for (QAbstractButton* candidate : box->buttons())
                if (!text.isEmpty() && candidate->text().remove('&') == QString(text).remove('&')) {
                    candidate->click();
                    return;
                }
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->reject();
        else
            window->close();
    };
}

namespace {

// Makes one attempt and schedules the next 20 ms later, so 250 attempts give the dialog about five
// seconds before the test fails.
void chooseFile(const QPointer<QFileDialog>& files, const QString& path, const QString& filter,
                int attempt) {
    // A dialog that has closed or been destroyed ends the chain; this is the normal way out.
    if (!files || !files->isVisible())
        return;
    if (attempt >= 250) {
        ADD_FAILURE() << "the file dialog kept refusing " << path.toStdString() << " in "
                      << files->directory().path().toStdString();
        files->reject();
        return;
    }
    if (!filter.isEmpty())
        for (const QString& name_filter : files->nameFilters())
            if (name_filter.contains(filter))
                files->selectNameFilter(name_filter);
    if (QWidget* focused = files->focusWidget())
        focused->clearFocus();
    files->selectFile(path);
    // accept() is a protected slot of QFileDialog, so it is called by name through the
    // meta-object.
    QMetaObject::invokeMethod(files, "accept");
    QTimer::singleShot(20, files, [=] { chooseFile(files, path, filter, attempt + 1); });
}

} // namespace

ModalAnswer choose_file(const QString& path, const QString& filter) {
    return [=](QWidget* window) {
        auto* files = qobject_cast<QFileDialog*>(window);
        // The unexpected window is closed as well as reported, so that the code waiting on it can
        // go on.
        if (!files) {
            ADD_FAILURE() << "a file dialog was expected, not "
                          << window->windowTitle().toStdString();
            window->close();
            return;
        }
        chooseFile(files, path, filter, 0);
    };
}

MessageRecorder::MessageRecorder(QStatusBar* bar) {
    // The signal also comes with an empty text when a message is cleared; that is not recorded.
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            messages << text;
    });
}

} // namespace test_support
