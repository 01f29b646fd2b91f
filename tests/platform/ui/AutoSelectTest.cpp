#include "platform/ui/AutoSelect.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A window with two edits under the AutoSelect, the second one holding a pre-filled value.
class AutoSelectTest : public ::testing::Test {
public:
    void SetUp() override {
        auto* l = new QVBoxLayout(&window);
        first = new QLineEdit(QStringLiteral("1001"));
        price = new QLineEdit(QStringLiteral("24,90"));
        l->addWidget(first);
        l->addWidget(price);
        ui::autoSelectEdits(&window);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        first->deselect();
    }

    QWidget window;
    QLineEdit* first = nullptr;
    QLineEdit* price = nullptr;
};

}  // namespace

TEST_F(AutoSelectTest, TakingTheFocusSelectsTheWholeTextWhateverTheReason) {
    const struct {
        const char* reason;
        std::function<void(AutoSelectTest&)> focus;
    } cases[] = {
        {"Tab", [](AutoSelectTest& t) { QTest::keyClick(t.first, Qt::Key_Tab); }},
        {"Backtab", [](AutoSelectTest& t) { QTest::keyClick(t.first, Qt::Key_Backtab, Qt::ShiftModifier); }},
        {"the program", [](AutoSelectTest& t) { t.price->setFocus(); }},
        {"a click", [](AutoSelectTest& t) { QTest::mouseClick(t.price, Qt::LeftButton, {}, QPoint(5, 5)); }},
        {"the window activated again", [](AutoSelectTest& t) {
             t.price->setFocus();
             t.price->deselect();
             QWidget other;
             other.show();
             QApplication::setActiveWindow(&other);
             QApplication::setActiveWindow(&t.window);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        price->setText(QStringLiteral("24,90"));
        first->setFocus();
        price->deselect();
        c.focus(*this);
        ASSERT_EQ(QApplication::focusWidget(), price);
        EXPECT_EQ(price->selectedText(), "24,90");
        QTest::keyClicks(price, QStringLiteral("14,00"));
        EXPECT_EQ(price->text(), "14,00");
    }
}

TEST_F(AutoSelectTest, ADraggedSelectionAndAPopUpsReturnKeepWhatTheyHave) {
    // A drag selects what it covers, not the whole text.
    const int y = price->height() / 2;
    int x = 0;
    while (x < price->width() && price->cursorPositionAt(QPoint(x, y)) < 3) ++x;
    QTest::mousePress(price, Qt::LeftButton, {}, QPoint(price->width() - 4, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(x, y), price->mapToGlobal(QPointF(x, y)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(price, &move);
    QTest::mouseRelease(price, Qt::LeftButton, {}, QPoint(x, y));
    EXPECT_EQ(price->selectedText(), "90");
    price->setCursorPosition(2);
    // The edit's own menu closing gives the focus back: the cursor stays where it was.
    QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(price, &back);
    EXPECT_FALSE(price->hasSelectedText());
    EXPECT_EQ(price->cursorPosition(), 2);
}

TEST_F(AutoSelectTest, CtrlAAndTheKeyFilterStillWork) {
    price->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), price));
    price->setFocus();
    QTest::keyClick(price, Qt::Key_End);
    ASSERT_FALSE(price->hasSelectedText());
    QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(price->selectedText(), "24,90");
    QTest::keyClicks(price, QStringLiteral("x7y,5"));
    EXPECT_EQ(price->text(), "7,5");
}
