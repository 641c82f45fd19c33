#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QStatusBar;
class QWidget;

namespace test_support {

// Answers every modal box that appears while it lives: `answer` gets the box and closes it.
// Records the texts of the boxes it answered.
class ModalAnswerer : public QObject {
public:
    explicit ModalAnswerer(std::function<void(QWidget*)> answer);
    QStringList texts;

private:
    void _poll();
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
};

// Answers a box with Yes, or OK; closes any other modal window.
void accept_box(QWidget* box);
// Answers a box with No.
void refuse_box(QWidget* box);

// Records every message the status bar shows, in order.
class MessageRecorder : public QObject {
public:
    explicit MessageRecorder(QStatusBar* bar);
    QStringList messages;
};

} // namespace test_support
