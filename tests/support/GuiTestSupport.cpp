#include "GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStatusBar>

namespace test_support {

ModalAnswerer::ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::_poll);
    timer_.start(20);
}

void ModalAnswerer::_poll() {
    if (QWidget* box = QApplication::activeModalWidget()) {
        if (auto* message = qobject_cast<QMessageBox*>(box))
            texts << message->text();
        answer_(box);
    }
}

void accept_box(QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box)) {
        QAbstractButton* yes = message->button(QMessageBox::Yes);
        (yes ? yes : message->button(QMessageBox::Ok))->click();
    } else {
        box->close();
    }
}

void refuse_box(QWidget* box) {
    if (auto* message = qobject_cast<QMessageBox*>(box))
        message->button(QMessageBox::No)->click();
}

MessageRecorder::MessageRecorder(QStatusBar* bar) {
    connect(bar, &QStatusBar::messageChanged, this, [this](const QString& text) {
        if (!text.isEmpty())
            messages << text;
    });
}

} // namespace test_support
