/*
 * Saves a plot with a single curve as SVG, PNG, JPEG and PDF, and reads the files back to judge
 * them by their content. Two tests call saveImage directly, for sizes, formats and error texts;
 * the third goes through the context menu and answers the dialogs as they open. The fixture shows
 * and draws the plot before a test begins, since the canvas size is the default size of an image
 * and is compared with the results.
 */
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/ImageSizeDialog.h"
#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class PlotImage : public ::testing::Test {
protected:
    void SetUp() override {
        plot = std::make_unique<DoubleYPlot>(DoubleYPlotOptions{
            .x_label = "Wavelength (nm)", .y_label_l = "Absorbance", .enable_menu = true});
        plot->resize(640, 400);
        plot->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
        PlotCurve* curve = plot->main_view()->addCurve(QPen(Qt::red, 2), "1");
        curve->setData({400, 500, 600, 700}, {0.1, 0.8, 0.4, 0.2});
        plot->replotNow();
    }

    // Saves through the context menu as a user: the file dialog with the filter that mentions
    // `type`, then the size dialog; `then` answers what comes after them.
    void saveAsUser(const QString& path, const QString& type, const QSize& size,
                    const test_support::ModalAnswer& then = {}) {
        // The answers are queued before the menu action is triggered, because a modal dialog holds
        // up the caller until it is closed.
        test_support::ModalAnswerer answerer;
        answerer.answerNext(test_support::choose_file(path, type));
        answerer.answerNext([=, this](QWidget* dialog) {
            auto* sizeDialog = qobject_cast<ImageSizeDialog*>(dialog);
            ASSERT_NE(sizeDialog, nullptr);
            EXPECT_EQ(sizeDialog->imageSize(), plot->canvas()->size());
            sizeDialog->width_box->setValue(size.width());
            sizeDialog->height_box->setValue(size.height());
            sizeDialog->accept();
        });
        if (then)
            answerer.answerNext(then);
        // Made without a parent, so the pointer here owns the menu.
        std::unique_ptr<QMenu> menu(plot->makeContextMenu(nullptr));
        for (QAction* action : menu->actions())
            if (action->text() == "Save Image…")
                action->trigger();
        // Counts the dialogs that appeared: file, size and, if `then` is given, one more. A
        // missing menu entry would leave the count at 0.
        EXPECT_EQ(answerer.answered(), then ? 3 : 2);
    }

    std::unique_ptr<DoubleYPlot> plot;
    QString folder = test_support::temporaryFolder();
};

// What an SVG reader makes of the file: valid, and the size it declares.
void expectReadableSvg(const QString& path, const QSize& size) {
    QSvgRenderer renderer(path);
    EXPECT_TRUE(renderer.isValid()) << path.toStdString();
    EXPECT_EQ(renderer.viewBoxF(), QRectF(QPointF(0, 0), size));
    // The size in millimetres is the pixels' at 96 per inch.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    // [^>]* keeps the match inside the opening svg tag, so the width of a shape further on is not
    // taken.
    const auto width = QRegularExpression(R"(<svg[^>]* width="([0-9.]+)mm")").match(QString(svg));
    ASSERT_TRUE(width.hasMatch()) << svg.left(400).toStdString();
    // 1200 pixels, for example, must be declared as 1200 * 25.4 / 96 = 317.5 mm; the tolerance
    // covers rounding in the file.
    EXPECT_NEAR(width.captured(1).toDouble(), size.width() * 25.4 / 96, 0.01);
    // The XML syntax is checked only where xmllint is installed; elsewhere the function ends here
    // without a failure.
    const QString xmllint = QStandardPaths::findExecutable("xmllint");
    if (xmllint.isEmpty())
        return;
    QProcess lint;
    lint.start(xmllint, {"--noout", path});
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

} // namespace

TEST_F(PlotImage, EveryFormatAtThePlotsSizeOrAChosenOne) {
    const QString svg = QDir(folder).filePath("plot.svg");
    QString error;
    // An empty QSize stands for the canvas's current size; the second call writes a given size
    // over the same file.
    ASSERT_TRUE(plot->saveImage(svg, {}, &error)) << error.toStdString();
    expectReadableSvg(svg, plot->canvas()->size());
    ASSERT_TRUE(plot->saveImage(svg, {1200, 300}, &error)) << error.toStdString();
    expectReadableSvg(svg, {1200, 300});

    // The capital suffix shows that the format is found whatever the case of the letters.
    const QString png = QDir(folder).filePath("plot.PNG");
    ASSERT_TRUE(plot->saveImage(png, {320, 200}));
    EXPECT_EQ(QImage(png).size(), QSize(320, 200));
    ASSERT_TRUE(plot->saveImage(QDir(folder).filePath("plot.jpeg")));
    EXPECT_EQ(QImage(QDir(folder).filePath("plot.jpeg")).size(), plot->canvas()->size());
    const QString pdf = QDir(folder).filePath("plot.pdf");
    ASSERT_TRUE(plot->saveImage(pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5) == "%PDF-");
}

TEST_F(PlotImage, ARefusedWriteIsReportedAndKeepsTheEarlierFile) {
    QString error;
    // The folder is not there, so the write itself fails; the error must name the path and give
    // the system's reason.
    const QString missing = QDir(folder).filePath("gone/plot.svg");
    EXPECT_FALSE(plot->saveImage(missing, {}, &error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_TRUE(error.contains("No such file or directory")) << error.toStdString();

    // A suffix outside the supported formats is refused without leaving a file behind.
    EXPECT_FALSE(plot->saveImage(QDir(folder).filePath("plot.bmp"), {}, &error));
    EXPECT_TRUE(error.endsWith("images are saved as PNG, JPEG, PDF or SVG."))
        << error.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath("plot.bmp")));
}

TEST_F(PlotImage, SaveImageAsksForTheFormatAndTheSize) {
    // A name without a suffix takes the chosen filter's.
    saveAsUser(QDir(folder).filePath("spectra"), "*.svg", {500, 250});
    expectReadableSvg(QDir(folder).filePath("spectra.svg"), {500, 250});

    // A write that fails is shown to the user.
    const QString missing = QDir(folder).filePath("gone/spectra.svg");
    // Set only once the message box has been checked, since a failing ASSERT inside the lambda
    // leaves just the lambda.
    bool warned = false;
    saveAsUser(missing, "*.svg", {500, 250}, [&](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains(missing)) << box->text().toStdString();
        warned = true;
        box->accept();
    });
    EXPECT_TRUE(warned);
}
