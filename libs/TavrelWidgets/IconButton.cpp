/*
 * Sets a push button's icon and its square icon size; the path constructor delegates to the other.
 */
#include "TavrelWidgets/IconButton.h"

IconButton::IconButton(const QIcon& icon, int size, QWidget* parent) : QPushButton(parent) {
    setIcon(icon);
    setIconSize(QSize(size, size));
}

IconButton::IconButton(const QString& image_path, int size, QWidget* parent)
    : IconButton(QIcon(image_path), size, parent) {}
