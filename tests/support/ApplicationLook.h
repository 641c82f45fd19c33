#pragma once

#include <QApplication>
#include <QPalette>

// Restores the application's palette and style sheet when a test that changes them ends.
class ApplicationLookGuard {
public:
    ApplicationLookGuard() : palette_(QApplication::palette()), sheet_(qApp->styleSheet()) {}
    ~ApplicationLookGuard() {
        qApp->setStyleSheet(sheet_);
        QApplication::setPalette(palette_);
    }
    ApplicationLookGuard(const ApplicationLookGuard&) = delete;
    ApplicationLookGuard& operator=(const ApplicationLookGuard&) = delete;

private:
    QPalette palette_;
    QString sheet_;
};

// Sets the given roles of the application palette, for all colour groups.
inline void
set_palette_colours(std::initializer_list<std::pair<QPalette::ColorRole, QColor>> roles) {
    QPalette palette = QApplication::palette();
    for (const auto& [role, colour] : roles)
        palette.setColor(role, colour);
    QApplication::setPalette(palette);
}
