#pragma once

#include <QLineEdit>

class QAction;

// A folder field with a folder button at its end; connect open->triggered to a folder chooser.
class DirectoryLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit DirectoryLineEdit(const QString& text = {}, QWidget* parent = nullptr);

    // Redraws the folder icon in the palette's button-text colour.
    void updateTheme();

    QAction* const open;
};
