#pragma once

#include <QPushButton>

// A push button that shows one icon at a fixed square size.
class IconButton : public QPushButton {
    Q_OBJECT

public:
    explicit IconButton(const QIcon& icon = {}, int size = 15, QWidget* parent = nullptr);
    // The icon from an image file.
    explicit IconButton(const QString& image_path, int size = 15, QWidget* parent = nullptr);
};
