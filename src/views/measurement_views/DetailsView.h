#pragma once

#include "models/MeasurementKind.h"
#include "models/data_models/MeasurementData.h"

#include <QComboBox>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QTextEdit>

#include <optional>

class ColourSpinBox;
class IconButton;
class QFormLayout;
class QStackedLayout;
class SaveLineEdit;

// The reference choices of one measurement type: "None", a separator, then the reference
// spectra of that type (name, the type's icon in the spectrum's colour, measurement index).
class ReferenceComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit ReferenceComboBox(QWidget* parent = nullptr);
    // The row whose data is the measurement index, or -1.
    int rowOf(int index) const;
};

// A colour as "#RRGGBB" in a spin box, with a picker button showing a square in that colour.
class ColourWidget : public QFrame {
    Q_OBJECT

public:
    explicit ColourWidget(QWidget* parent = nullptr);

    QString colour() const;
    void set_colour(const QString& colour);

    ColourSpinBox* colour_box;
    IconButton* picker;

signals:
    void changed_signal();

private:
    void _valueChanged(int value);
};

// A text field that reports each loss of the keyboard focus.
class TextEditEditingFinished : public QTextEdit {
    Q_OBJECT

public:
    using QTextEdit::QTextEdit;

signals:
    void editing_finished();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// A label whose text can be selected and copied.
class SelectableLabel : public QLabel {
    Q_OBJECT

public:
    explicit SelectableLabel(const QString& text = "-", QWidget* parent = nullptr);
};

// Name, type, timestamp, colour, reference, origin (values-only spectra), peaks and notes of
// the selected spectrum. A kind's reference box is built the first time it is asked for (the
// first kind's with the view): each box polished with the window cost a list view of its own.
class DetailsView : public QFrame {
    Q_OBJECT

public:
    explicit DetailsView(QWidget* parent = nullptr);

    void setDetails(const SpectrumPtr& spectrum);
    // The box of a kind, built now if it was not yet. Throws ValueError "Unknown measurement
    // type: {type}" for any other text.
    ReferenceComboBox* getReferenceBox(const QString& type);
    ReferenceComboBox* getReferenceBox(MeasurementKind kind);
    // The type shown, none while nothing is shown.
    std::optional<QString> measurement_type() const;
    // The box of the type shown, null while nothing is shown.
    ReferenceComboBox* reference_box();

    SaveLineEdit* name_line;
    QLabel* type_value;
    QLabel* time_value;
    ColourWidget* colour_widget;
    QStackedLayout* reference_box_layout;
    QLabel* origin_label;
    SelectableLabel* origin_value; // the recipe of a derived spectrum, the file of an imported one
    // The peak search and the peaks found, one a line ("-" for none).
    SelectableLabel* peaks_value;
    TextEditEditingFinished* notes_text;

signals:
    // The user chose the entry at `row` in the box of the type shown.
    void reference_activated(int row);

private:
    QHash<QString, ReferenceComboBox*> reference_boxes_; // by kind text, those built
};

// The settings a spectrum was measured with, as selectable text.
class SettingsView : public QFrame {
    Q_OBJECT

public:
    explicit SettingsView(QWidget* parent = nullptr);

    void setSettings(const MeasurementSettings& settings);
    // The value label of a row by its label text ("Light source:"), or null.
    SelectableLabel* value(const QString& label) const;
    bool isRowShown(const QString& label) const;

private:
    QFormLayout* layout_;
    QList<std::pair<QString, SelectableLabel*>> rows_;
};
