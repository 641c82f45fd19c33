#pragma once

#include <QGroupBox>

class DirectoryLineEdit;
class IconButton;

// The kit's input fields, set up like the scan settings of the measurement toolbars.
class GalleryFields : public QGroupBox {
    Q_OBJECT

public:
    explicit GalleryFields(QWidget* parent = nullptr);

    // Icons in the palette's button-text colour.
    void updateTheme();

private:
    DirectoryLineEdit* folder_;
    IconButton* colour_button_;
};
