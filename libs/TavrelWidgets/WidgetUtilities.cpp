/*
 * Independent helpers without shared state: one computes a centred position, one sets tips and one
 * picks the parent for a tab page.
 */
#include "TavrelWidgets/WidgetUtilities.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace {

// Integer division truncates toward zero, so negatives, as from a widget wider than the screen,
// are rounded down separately: -3 gives -(4 / 2) = -2.
int floorHalf(int value) {
    return value >= 0 ? value / 2 : -((-value + 1) / 2);
}

} // namespace

QPoint find_centred_position(const QWidget* widget) {
    const QSize hint = widget->sizeHint();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->geometry().size() : QSize();
    return {floorHalf(available.width() - hint.width()),
            floorHalf(available.height() - hint.height())};
}

void set_hover_tips(const QString& tip, std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
        widget->setToolTip(tip);
        widget->setStatusTip(tip);
    }
}

QWidget* tab_page_parent(QTabWidget* tabs) {
    // Only direct children are searched, so a stack inside one of the pages is not taken by
    // mistake.
    if (auto* stack = tabs->findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly))
        return stack;
    return tabs;
}
