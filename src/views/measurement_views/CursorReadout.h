#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLabel;

// The values under the mouse cursor, laid under the plot's right-hand side: pairs of a label
// and its value. Every value keeps the room its longest usual text needs, so that the readout
// stays put while the cursor moves and a long value never runs into the next label; a value
// longer still makes its room wider. The pairs stand in one row where the width allows it, and
// one under the other where it does not.
//
// The readout places its labels itself (no layout): its preferred height depends on the width
// it gets (heightForWidth), which a layout cell aligned to a corner honours.
class CursorReadout : public QWidget {
    Q_OBJECT

public:
    explicit CursorReadout(QWidget* parent = nullptr);

    // Adds a pair after the others; `widest_value` is the longest text the value usually shows,
    // in the value's font.
    void addPair(QLabel* label, QLabel* value, const QString& widest_value);

    // Whether the pairs stand in one row at this width.
    bool fitsInOneRow(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pair {
        QLabel* label;
        QLabel* value;
        QString widest_value;
    };

    int labelWidth(const Pair& pair) const;
    int valueWidth(const Pair& pair) const;
    int rowHeight() const;
    // Room between one pair's value and the next pair's label.
    int gap() const;
    int oneRowWidth() const;
    int widestLabel() const;
    int widestValue() const;
    void place();

    QList<Pair> pairs_;
};
