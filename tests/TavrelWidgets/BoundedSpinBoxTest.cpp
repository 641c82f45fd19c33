/*
 * Drives the two bounded spin boxes by key strokes, as a user would. While typing, a number
 * outside the range or with too many decimals stays in the field and counts as Intermediate; it is
 * clamped or rounded when Return is pressed or the focus leaves. Text that is no number is left to
 * Qt's own validation. The tests therefore look at a box twice, once for text and state after
 * typing and once after editing has ended.
 */
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/BoundedDoubleSpinBox.h"

#include "support/QStringPrinting.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Replaces the box's text by typing, as a user would after selecting it.
template <typename Box> void typeInto(Box& box, const QString& keys) {
    // Selecting leaves out prefix and suffix, so the keys replace the number alone and a suffix
    // such as " nm" survives.
    box.selectAll();
    QTest::keyClicks(&box, keys);
}

// The text is taken by value because validate() wants references it may change; the cursor is put
// at the end, where typing leaves it.
template <typename Box> QValidator::State stateOf(const Box& box, QString text) {
    int pos = static_cast<int>(text.size());
    return box.validate(text, pos);
}

} // namespace

TEST(BoundedSpinBox, KeepsOutOfRangeTextWhileTypingAndClampsOnEnter) {
    struct Case {
        int minimum, maximum;
        const char* suffix;
        const char* typed;
        QValidator::State while_typing;
        int after_enter;
    };
    // Typing 0 into 1 to 999 must be kept although it is below the minimum, and Return makes it 1.
    // The number of 23 digits does not fit an int, yet it counts as too large rather than as no
    // number and ends at 100.
    const Case cases[] = {
        {0, 100, "", "150", QValidator::Intermediate, 100},
        {0, 100, "", "-5", QValidator::Intermediate, 0},
        {1, 999, "", "0", QValidator::Intermediate, 1},
        {1, 999, " nm", "1200", QValidator::Intermediate, 999},
        {0, 100, " %", "42", QValidator::Acceptable, 42},
        {0, 100, "", "99999999999999999999999", QValidator::Intermediate, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        BoundedSpinBox box;
        box.setSuffix(c.suffix);
        box.setRange(c.minimum, c.maximum);
        box.setValue(c.minimum);
        typeInto(box, c.typed);
        EXPECT_EQ(box.text(), QString(c.typed) + c.suffix); // nothing typed was refused
        EXPECT_EQ(stateOf(box, box.text()), c.while_typing);
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_EQ(box.value(), c.after_enter);
        EXPECT_EQ(box.text(), QString::number(c.after_enter) + c.suffix);
    }
}

TEST(BoundedSpinBox, KeepsTheClassNamesThatStyleSheetsSelect) {
    // Style sheets match the name in the meta-object, so it must be the bare class name; the Qt
    // base must stay in the chain for rules written for QSpinBox to apply.
    const BoundedSpinBox whole;
    const BoundedDoubleSpinBox real;
    EXPECT_STREQ(whole.metaObject()->className(), "BoundedSpinBox");
    EXPECT_STREQ(real.metaObject()->className(), "BoundedDoubleSpinBox");
    EXPECT_TRUE(whole.inherits("QSpinBox"));
    EXPECT_TRUE(real.inherits("QDoubleSpinBox"));
}

TEST(BoundedSpinBox, LeavesNonNumbersToTheStandardValidation) {
    BoundedSpinBox box;
    box.setPrefix("#");
    box.setRange(0, 100);
    // The prefix alone and an empty field are stages of typing, so they must not be Invalid, which
    // would block deleting the number.
    EXPECT_EQ(stateOf(box, "#"), QValidator::Intermediate);
    EXPECT_EQ(stateOf(box, ""), QValidator::Intermediate);
    EXPECT_EQ(stateOf(box, "#abc"), QValidator::Invalid);
    EXPECT_EQ(stateOf(box, "# 7 "), QValidator::Acceptable);

    box.setValue(50);
    typeInto(box, "abc");
    // The letters are refused one by one, so the selected 50 is never replaced.
    EXPECT_EQ(box.value(), 50);
}

TEST(BoundedSpinBox, ClampsWhenTheFieldLosesFocus) {
    QWidget window;
    auto* box = new BoundedSpinBox(&window);
    auto* other = new QLineEdit(&window);
    box->setRange(0, 100);
    window.show();
    // Focus moves only within the active window; without this the box would not get the focus it
    // is to lose.
    QApplication::setActiveWindow(&window);
    box->setFocus();
    typeInto(*box, "250");
    other->setFocus();
    EXPECT_EQ(box->value(), 100);
}

TEST(BoundedDoubleSpinBox, HoldsExtraDecimalsAndOutOfRangeValuesUntilEditingEnds) {
    struct Case {
        int decimals;
        double minimum, maximum;
        const char* typed;
        QValidator::State while_typing;
        const char* after_enter;
    };
    // Too many decimals are Intermediate even within the range: with one decimal 500.27 becomes
    // 500.3, and with two 385.123 becomes 385.12. A bare point at the end adds no decimals, so
    // "7." is Acceptable even with none allowed.
    const Case cases[] = {
        {1, 380, 1000, "1200", QValidator::Intermediate, "1000.0 nm"},
        {1, 380, 1000, "379.95", QValidator::Intermediate, "380.0 nm"},
        {1, 380, 1000, "500.27", QValidator::Intermediate, "500.3 nm"},
        {1, 380, 1000, "-3", QValidator::Intermediate, "380.0 nm"},
        {2, 0, 999.99, "385", QValidator::Acceptable, "385.00 nm"},
        {2, 0, 999.99, "385.", QValidator::Acceptable, "385.00 nm"},
        {2, 0, 999.99, "385.123", QValidator::Intermediate, "385.12 nm"},
        {0, 0, 10, "7.", QValidator::Acceptable, "7 nm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        BoundedDoubleSpinBox box;
        box.setSuffix(" nm");
        // The decimals come before the range because QDoubleSpinBox rounds its limits to the
        // decimals in force.
        box.setDecimals(c.decimals);
        box.setRange(c.minimum, c.maximum);
        typeInto(box, c.typed);
        EXPECT_EQ(box.text(), QString(c.typed) + " nm");
        EXPECT_EQ(stateOf(box, box.text()), c.while_typing);
        QTest::keyClick(&box, Qt::Key_Return);
        EXPECT_EQ(box.text(), c.after_enter);
    }
}

TEST(BoundedDoubleSpinBox, KeepsAValueAtTheMaximumWhenTheRangeIsSetFirst) {
    BoundedDoubleSpinBox box;
    box.setDecimals(2);
    // The range has to precede the value: Qt's default maximum of 99.99 would clamp 999.99 for
    // good.
    box.setRange(0, 999.99);
    box.setValue(999.99);
    EXPECT_DOUBLE_EQ(box.value(), 999.99);
    EXPECT_EQ(stateOf(box, "12,5"), QValidator::Invalid); // a comma is left to the locale
    // Exponents count by their value: 2.5e2 is 250 and fits, while 1e4 is 10000 and waits to be
    // clamped to 999.99.
    EXPECT_EQ(stateOf(box, " 2.5e2 "), QValidator::Acceptable);
    EXPECT_EQ(stateOf(box, "1e4"), QValidator::Intermediate);
}
