/*
 * Holds guarded pointers to plot widgets and recolours them by calling their methods by name
 * through Qt's meta-object system. A deleted plot leaves a null entry in the list, which is
 * filtered out on reading rather than removed. Recolouring goes through that filtered list, so it
 * meets no dead plot.
 */
#include "TavrelWidgets/PlotGroupBox.h"

#include "TavrelCommon/Logging.h"

#include <QApplication>
#include <QMetaObject>

PlotGroupBox::PlotGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

QList<QWidget*> PlotGroupBox::plot_widgets() const {
    QList<QWidget*> plots;
    for (const auto& plot : plot_widgets_)
        if (plot)
            plots.append(plot);
    return plots;
}

void PlotGroupBox::set_plot_widgets(const QList<QWidget*>& plots) {
    plot_widgets_.clear();
    addPlotWidgets(plots);
}

void PlotGroupBox::addPlotWidgets(const QList<QWidget*>& plots) {
    for (QWidget* plot : plots)
        plot_widgets_.append(plot);
}

void PlotGroupBox::setPlotColours(const QString& theme) {
    const QPalette palette = QApplication::palette();
    const bool dark = theme == "dark";
    const QColor foreground = palette.color(dark ? QPalette::BrightText : QPalette::Shadow);
    const QColor background = palette.color(dark ? QPalette::Dark : QPalette::Light);
    for (QWidget* plot : plot_widgets()) {
        // invokeMethod returns false when the widget has no invokable method of that name and
        // signature, and && then skips the remaining calls. One failure is therefore enough for
        // the warning below.
        const bool coloured =
            QMetaObject::invokeMethod(plot, "setAxisColour", Q_ARG(QColor, foreground)) &&
            QMetaObject::invokeMethod(plot, "setPlotBackground", Q_ARG(QColor, background)) &&
            QMetaObject::invokeMethod(plot, "setViewBorder", Q_ARG(QColor, foreground),
                                      Q_ARG(int, 2));
        if (!coloured)
            log_warning(get_logger("TavrelWidgets.PlotGroupBox"),
                        QString("%1 is no plot and keeps its colours")
                            .arg(plot->metaObject()->className()));
    }
}
