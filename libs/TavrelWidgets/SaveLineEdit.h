#pragma once

#include <QLineEdit>

// A file-name field that refuses the characters file names cannot contain.
class SaveLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit SaveLineEdit(const QString& text = {}, QWidget* parent = nullptr);
};
