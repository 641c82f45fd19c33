#pragma once

#include <QFrame>

// A thin vertical line between status-bar items; the style sheets give its colour.
class StatusBarSeparator : public QFrame {
    Q_OBJECT

public:
    explicit StatusBarSeparator(QWidget* parent = nullptr);
};
