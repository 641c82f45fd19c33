/*
 * Builds the group box that edits the rate windows of a trace and keeps it in step with values
 * handed in from outside. Edits go out only as signals: the constructor forwards each widget's
 * signal to one of the class's own, and nothing here changes a window itself. Values come in
 * through the setters, which block the signals of the input widgets they write, so that showing a
 * value is not taken for an edit by the user. The result rows live both in the form layout and in
 * results_, and the two must change together.
 */
#include "RateWindowsView.h"

#include "views/measurement_views/DetailsView.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
constexpr int TIME_DECIMALS = 3;
constexpr int LIST_ROWS_SHOWN = 4;
} // namespace

RateWindowsView::RateWindowsView(QWidget* parent)
    : QGroupBox(tr("Rate Windows"), parent), window_list(new QListWidget(this)),
      add_button(new QPushButton(tr("Add Window"), this)),
      remove_button(new QPushButton(tr("Remove Window"), this)),
      start_box(new QDoubleSpinBox(this)), end_box(new QDoubleSpinBox(this)),
      first_order_box(new QCheckBox(tr("First-order fit"), this)),
      results_layout_(new QFormLayout) {
    window_list->setAccessibleName(tr("Rate windows"));
    // The list is still empty here, so it has no row to measure and the hint is -1. The height
    // then comes from the font: at 16 pixels a line, 16 * (4 + 1) = 80.
    window_list->setMaximumHeight(window_list->sizeHintForRow(0) > 0
                                      ? window_list->sizeHintForRow(0) * LIST_ROWS_SHOWN
                                      : fontMetrics().height() * (LIST_ROWS_SHOWN + 1));
    for (QDoubleSpinBox* box : {start_box, end_box}) {
        box->setDecimals(TIME_DECIMALS);
        box->setSuffix(" s");
        // Typed values count once they are entered, not at each key.
        box->setKeyboardTracking(false);
    }
    start_box->setAccessibleName(tr("Window start"));
    end_box->setAccessibleName(tr("Window end"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_button);
    buttons->addWidget(remove_button);
    buttons->addStretch();

    auto* editors = new QFormLayout;
    auto* start_label = new QLabel(tr("Start:"), this);
    start_label->setBuddy(start_box);
    auto* end_label = new QLabel(tr("End:"), this);
    end_label->setBuddy(end_box);
    editors->addRow(start_label, start_box);
    editors->addRow(end_label, end_box);
    editors->addRow(first_order_box);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(window_list);
    layout->addLayout(buttons);
    layout->addLayout(editors);
    layout->addLayout(results_layout_);

    // The row is passed on as it is, so it is -1 when the list has no current item.
    connect(window_list, &QListWidget::currentRowChanged, this, &RateWindowsView::window_chosen);
    connect(add_button, &QPushButton::clicked, this, &RateWindowsView::add_requested);
    connect(remove_button, &QPushButton::clicked, this, &RateWindowsView::remove_requested);
    connect(start_box, &QDoubleSpinBox::valueChanged, this, &RateWindowsView::start_edited);
    connect(end_box, &QDoubleSpinBox::valueChanged, this, &RateWindowsView::end_edited);
    connect(first_order_box, &QCheckBox::toggled, this, &RateWindowsView::first_order_toggled);
}

void RateWindowsView::setWindowTexts(const QStringList& texts, int current) {
    // clear() and setCurrentRow() would otherwise emit window_chosen for a choice the user did not
    // make.
    const QSignalBlocker blocker(window_list);
    // With an unchanged count the items are kept and only their texts are replaced, which leaves
    // the scroll position alone.
    if (window_list->count() != texts.size()) {
        window_list->clear();
        window_list->addItems(texts);
    } else {
        for (int row = 0; row < texts.size(); ++row)
            window_list->item(row)->setText(texts[row]);
    }
    // A `current` of -1 leaves no window chosen.
    window_list->setCurrentRow(current);
}

void RateWindowsView::setWindow(const RateWindow& window, double lower, double upper) {
    for (QDoubleSpinBox* box : {start_box, end_box}) {
        // Narrowing the range can clamp the old value and so emit an edit; the signals must be
        // blocked before setRange().
        const QSignalBlocker blocker(box);
        box->setRange(lower, upper);
        // A hundredth of the range: 0 to 50 s steps by 0.5 s. Equal limits would give a step of 0,
        // hence the fixed 1.0.
        box->setSingleStep(upper > lower ? (upper - lower) / 100 : 1.0);
    }
    // The blockers in the loop ended with each pass, so the values need their own.
    const QSignalBlocker start_blocker(start_box);
    const QSignalBlocker end_blocker(end_box);
    const QSignalBlocker check_blocker(first_order_box);
    // The range has to be set by now, since setValue() clamps to it. The box also rounds to
    // TIME_DECIMALS places.
    start_box->setValue(window.start);
    end_box->setValue(window.end);
    first_order_box->setChecked(window.first_order);
}

void RateWindowsView::setResults(const QList<std::pair<QString, QString>>& rows) {
    // Rows are kept while the names stay, so that a drag only changes the texts.
    bool same = rows.size() == results_.size();
    // Names are compared by position, so the same names in another order count as different.
    for (qsizetype i = 0; same && i < rows.size(); ++i)
        same = rows[i].first == results_[i].first;
    if (!same) {
        // removeRow() also deletes the row's widgets. The pointers in results_ dangle from here
        // until it is cleared.
        while (results_layout_->rowCount() > 0)
            results_layout_->removeRow(0);
        results_.clear();
        for (const auto& [name, value] : rows) {
            auto* label = new QLabel(name + ":", this);
            auto* shown = new SelectableLabel(value, this);
            shown->setWordWrap(true);
            label->setBuddy(shown);
            results_layout_->addRow(label, shown);
            results_.append({name, shown});
        }
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        results_[i].second->setText(rows[i].second);
}

void RateWindowsView::setCanAdd(bool can) {
    add_button->setEnabled(can);
}

void RateWindowsView::setCanRemove(bool can) {
    remove_button->setEnabled(can);
}

// The label belongs to the view and lives until setResults() gets other names, so callers should
// not keep the pointer.
SelectableLabel* RateWindowsView::result(const QString& name) const {
    for (const auto& [row_name, label] : results_)
        if (row_name == name)
            return label;
    return nullptr;
}
