#pragma once

#include <QObject>

class QAction;
class QWidget;

// Triggers `action` when Return or Enter is pressed in the watched widget; the key press then
// goes on as usual. A child of the widget it watches.
class ReturnKeyTrigger : public QObject {
    Q_OBJECT

public:
    ReturnKeyTrigger(QWidget* watched, QAction* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* action_;
};
