#pragma once

#include <QList>
#include <QObject>
#include <QPen>

// The curve data of a listed spectrum: x values (wavelengths), y values (plotted values), a name
// (the measurement index) and a pen. The plot presenter makes and owns one per spectrum, on the
// GUI thread; the plot widget draws a graph for it and follows its signals. A click on that graph
// is reported back through click(), which emits clicked(name).
class ClickablePlotItem : public QObject {
    Q_OBJECT

public:
    ClickablePlotItem(QList<double> x, QList<double> y, int name, const QPen& pen,
                      QObject* parent = nullptr);

    const QList<double>& xData() const { return x_; }
    const QList<double>& yData() const { return y_; }
    int name() const { return name_; }
    QPen pen() const { return pen_; }
    bool isVisible() const { return visible_; }

    void setData(QList<double> x, QList<double> y);
    void setPen(const QPen& pen);
    void setVisible(bool visible);
    // Called by the plot widget when the user clicks the curve.
    void click();

signals:
    void data_changed();
    void pen_changed();
    void visibility_changed(bool visible);
    void clicked(int name);

private:
    QList<double> x_;
    QList<double> y_;
    int name_;
    QPen pen_;
    bool visible_ = true;
};
