#pragma once

#include <QLabel>

// The title of a control panel; the style sheets size it by its class name.
class TitleLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
};
