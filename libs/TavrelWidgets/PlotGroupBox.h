#pragma once

#include <QGroupBox>
#include <QList>
#include <QPointer>

// A group box around plots that recolours them for the theme. The plots are widgets offering
// the invokable operations setAxisColour(QColor), setPlotBackground(QColor) and
// setViewBorder(QColor, int), as the plot library's plots do; the kit does not depend on that
// library.
class PlotGroupBox : public QGroupBox {
    Q_OBJECT

public:
    explicit PlotGroupBox(const QString& title = {}, QWidget* parent = nullptr);

    // The plots in the order they were given; plots deleted meanwhile are left out.
    QList<QWidget*> plot_widgets() const;
    void set_plot_widgets(const QList<QWidget*>& plots);
    void addPlotWidgets(const QList<QWidget*>& plots);
    template <typename... Plots> void addPlotWidgets(Plots*... plots) {
        addPlotWidgets(QList<QWidget*>{plots...});
    }

    // Axes and data-area frame in the theme's foreground colour, on its plot background:
    // white on the palette's Dark for "dark", Shadow on Light for any other theme.
    void setPlotColours(const QString& theme);

private:
    QList<QPointer<QWidget>> plot_widgets_;
};
