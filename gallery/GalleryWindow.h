#pragma once

#include <QMainWindow>

class GalleryButtons;
class GalleryDetectorPlot;
class GalleryFields;
class GalleryMeasurementPlot;
class QLabel;

// The gallery's window: the widget families in group boxes on the left, the two plots on the
// right, a toolbar that switches the theme and a status bar with separators and the cursor's
// data coordinates.
class GalleryWindow : public QMainWindow {
    Q_OBJECT

public:
    // Built under the theme already applied to the application, named by `theme`.
    explicit GalleryWindow(const QString& theme, QWidget* parent = nullptr);

    QString theme() const { return theme_; }
    // Applies the theme to the application, then recolours everything that draws its own colours.
    void setTheme(const QString& theme);
    // Draws every plot at once, instead of at the screen's next frame.
    void replotAll();

private:
    void _updateTheme();
    void _showCoordinates(const QList<double>& coordinates);

    QString theme_;
    GalleryButtons* buttons_;
    GalleryFields* fields_;
    GalleryMeasurementPlot* measurement_plot_;
    GalleryDetectorPlot* detector_plot_;
    QWidget* page_;
    QAction* theme_action_;
    QLabel* cursor_label_;
};

// Applies the named theme ("dark" or "light") to the application.
void apply_theme(const QString& theme);
