#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QSvgWidget;

// The about window: logo, program name, version with the source revision, description,
// attribution and copyright, with buttons for the two licence windows.
class AboutDialog : public QWidget {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QSvgWidget* const logo;
    QLabel* const title_label;
    QLabel* const version_label; // what --version says: the version and the source revision
    QLabel* const description_label;
    QLabel* const attribution_label;
    QLabel* const copyright_label;
    QPushButton* const license_button;
    QPushButton* const third_party_button;
    QPushButton* const close_button;

    // "light" shows the blue logo, "dark" the white one.
    void updateTheme(const QString& theme);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
