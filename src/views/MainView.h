#pragma once

#include <QTabWidget>

class MeasurementTab;
class ControlArea;

// The main window's central widget, a tab widget: the measurement tab and the manual-control tab,
// whose panels are built when it is first shown (or its `build()` is called).
// It also shows the application's warning dialogs.
class MainView : public QTabWidget {
    Q_OBJECT

public:
    explicit MainView(QWidget* parent = nullptr);

    MeasurementTab* const measurement_tab;
    ControlArea* const control_tab;

    // A modal warning box with `message` and one OK button; returns once it is closed.
    void showWarningDialog(const QString& message);

private:
    void _buildShownTab();
};
