#pragma once

#include "models/RateWindows.h"

#include <QGroupBox>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QCheckBox;
class QDoubleSpinBox;
class QFormLayout;
class QListWidget;
class QPushButton;
class SelectableLabel;

// The rate windows of a time trace in the details panel: the list of windows, buttons to add
// and remove one, the start, end and first-order choice of the chosen window, and its results.
// It shows what it is given and emits what the user asks for; its values are set without
// emitting.
class RateWindowsView : public QGroupBox {
    Q_OBJECT

public:
    explicit RateWindowsView(QWidget* parent = nullptr);

    // One text per window; `current` is chosen.
    void setWindowTexts(const QStringList& texts, int current);
    // The chosen window in the editors, which accept times within [lower, upper] s.
    void setWindow(const RateWindow& window, double lower, double upper);
    // Name and value of each result of the chosen window.
    void setResults(const QList<std::pair<QString, QString>>& rows);
    void setCanAdd(bool can);
    void setCanRemove(bool can);
    // The value label of a result by its name ("Slope"), or null.
    SelectableLabel* result(const QString& name) const;

    QListWidget* window_list;
    QPushButton* add_button;
    QPushButton* remove_button;
    QDoubleSpinBox* start_box;
    QDoubleSpinBox* end_box;
    QCheckBox* first_order_box;

signals:
    void window_chosen(int row);
    void add_requested();
    void remove_requested();
    void start_edited(double start);
    void end_edited(double end);
    void first_order_toggled(bool on);

private:
    QFormLayout* results_layout_;
    QList<std::pair<QString, SelectableLabel*>> results_;
};
