#pragma once

#include <QGroupBox>

// Opens the kit's dialogs with sample contents.
class GalleryDialogs : public QGroupBox {
    Q_OBJECT

public:
    explicit GalleryDialogs(QWidget* parent = nullptr);

private:
    void _showErrorDialog();
};
