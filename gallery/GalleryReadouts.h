#pragma once

#include <QGroupBox>

// Seven-segment read-outs as the detector panels show them: live, extremes, cursor, and one
// disabled.
class GalleryReadouts : public QGroupBox {
    Q_OBJECT

public:
    explicit GalleryReadouts(QWidget* parent = nullptr);
};
