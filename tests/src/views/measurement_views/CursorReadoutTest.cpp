#include "support/ApplicationLook.h"

#include "TavrelWidgets/Themes.h"
#include "views/measurement_views/MeasurePlotView.h"
#include "views/measurement_views/MeasurementTab.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Where a label draws its text, in the coordinates of `in`.
QRect textRect(const QLabel* label, const QWidget* in) {
    const QRect contents = label->contentsRect();
    const int width = label->fontMetrics().horizontalAdvance(label->text());
    const int left =
        label->alignment() & Qt::AlignRight ? contents.right() + 1 - width : contents.left();
    return {label->mapTo(in, QPoint(left, contents.top())), QSize(width, contents.height())};
}

void settle(QWidget& widget) {
    for (int round = 0; round < 3; ++round) {
        widget.layout()->activate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

} // namespace

// Long values (six-digit counts in exponent form, negative absorbances, a long axis name) in
// both themes, from the narrowest the tab can be to a wide screen: every text is whole, in the tab
// under the plot (never over its axis title), and kept apart from the next by at least a blank.
TEST(CursorReadout, EveryLabelAndValueKeepsItsOwnSpaceAtEveryWidth) {
    const ApplicationLookGuard look;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    for (const QString& theme : {DARK_THEME, LIGHT_THEME}) {
        theme == DARK_THEME ? apply_dark_theme(*app) : apply_light_theme(*app);
        MeasurementTab tab;
        tab.updateTheme(theme);
        tab.wavelength_value->setText("-1234.5");
        tab.measured_label->setText("Transmission (%): ");
        tab.measured_value->setText("-6.913e+05");
        tab.count_value->setText(" 6.913e+05");
        tab.show();
        const QList<QLabel*> texts = {tab.wavelength_label, tab.wavelength_value,
                                      tab.measured_label,   tab.measured_value,
                                      tab.count_label,      tab.count_value};
        const int blank = tab.count_label->fontMetrics().horizontalAdvance(' ');
        for (const int width : {tab.minimumSizeHint().width(), 1000, 1366, 1920}) {
            tab.resize(width, 800);
            settle(tab);
            const QRect plot = tab.plot_view->geometry().translated(
                tab.plot_view->parentWidget()->mapTo(&tab, QPoint(0, 0)));
            for (qsizetype i = 0; i < texts.size(); ++i) {
                const QString where =
                    QString("%1, width %2, %3").arg(theme).arg(width).arg(texts[i]->text());
                const QRect text = textRect(texts[i], &tab);
                EXPECT_LE(text.width(), texts[i]->contentsRect().width()) << where.toStdString();
                EXPECT_FALSE(plot.intersects(text)) << where.toStdString();
                EXPECT_TRUE(tab.rect().contains(text)) << where.toStdString();
                for (qsizetype j = i + 1; j < texts.size(); ++j) {
                    const QRect other = textRect(texts[j], &tab);
                    EXPECT_FALSE(text.intersects(other)) << where.toStdString();
                    // A value and the label after it on the same line stand a blank apart.
                    if (j == i + 1 && i % 2 == 1 && other.top() == text.top()) {
                        EXPECT_GE(other.left() - text.right() - 1, blank) << where.toStdString();
                    }
                }
            }
        }
    }
}
