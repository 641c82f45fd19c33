#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class QPushButton;
class QTextEdit;

// A window that shows a licence text, as plain text.
class LicenseDialog : public QWidget {
    Q_OBJECT

public:
    // The program's licence, or with `third_party` the licences of the libraries, fonts and icon
    // sets it is built with.
    explicit LicenseDialog(bool third_party = false, QWidget* parent = nullptr);

    QTextEdit* const text_edit;
    QPushButton* const close_button;

    // "LICENSE.txt" or "THIRD-PARTY-LICENSES.txt".
    static QString fileName(bool third_party);
    // Where the text is looked for, first match wins: the working directory, the program's
    // folder, its installed data folder, then the copy compiled into the program.
    static QStringList searchPaths(bool third_party);
    // The text, or a short notice when no copy can be read.
    static QString readText(bool third_party);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
