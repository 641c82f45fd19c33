#pragma once

#include <QDialog>
#include <QSize>

class QSpinBox;

// Asks for the size in pixels of an image of a plot, starting at the plot's own size.
class ImageSizeDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MIN_SIDE = 16;
    static constexpr int MAX_SIDE = 16384;

    explicit ImageSizeDialog(const QSize& initial, QWidget* parent = nullptr);
    QSize imageSize() const;

    QSpinBox* const width_box;
    QSpinBox* const height_box;
};
