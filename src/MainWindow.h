#pragma once

#include <QMainWindow>

// The application's top-level window. Construction ends with the window shown.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

private:
    void initUI();
};
