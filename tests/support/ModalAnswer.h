#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// A pending answer: `answered` turns true once the dialog has been answered; deleting `timer`
// withdraws an answer that is no longer expected.
struct ModalAnswer {
    std::shared_ptr<bool> answered;
    QPointer<QTimer> timer;
    bool operator*() const { return *answered; }
};

// Answers the next modal dialog that opens: `answer` gets it as soon as it is the active modal
// widget.
inline ModalAnswer answerNextModal(std::function<void(QWidget*)> answer) {
    auto answered = std::make_shared<bool>(false);
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, answered] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            *answered = true;
            answer(dialog);
        }
    });
    timer->start();
    return {answered, timer};
}
