// The sale screen as it is drawn on a 1366-pixel screen: the panel in front covers the others,
// and long texts stay inside the width.
#include "SaleFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

const int kScreenWidth = 1366;

class SaleLayoutTest : public SaleFixture {
protected:
    void SetUp() override {
        SaleFixture::SetUp();
        // A steady cursor: two pictures of the same screen are the same.
        QApplication::setCursorFlashTime(0);
    }
    void TearDown() override {
        SaleFixture::TearDown();
        QApplication::setCursorFlashTime(1000);
    }

    void openWide() {
        open();
        form->resize(kScreenWidth, 768);
        settle();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
    // The widget's place in the screen.
    QRect placeOf(const QWidget* w) const { return QRect(w->mapTo(form.data(), QPoint(0, 0)), w->size()); }

    // What the screen draws where the front panel is must be the panel's own picture, and
    // nothing of the panels behind it may reach past it.
    void expectInFront(QWidget* front) {
        settle();
        ASSERT_TRUE(front->isVisible());
        const QRect frontPlace = placeOf(front);
        const QImage screen = form->grab().toImage();
        const QImage alone = front->grab().toImage();
        EXPECT_EQ(screen.copy(QRect(frontPlace.topLeft() * screen.devicePixelRatio(), alone.size())), alone)
            << front->objectName().toStdString() << " lets what lies under it show";
        for (QWidget* panel : {form->pVenda, form->pPagamento, form->pMensagem}) {
            if (panel == front || !panel->isVisible()) continue;
            for (QWidget* w : panel->findChildren<QWidget*>()) {
                if (w->isVisible()) {
                    EXPECT_TRUE(frontPlace.contains(placeOf(w)))
                        << w->objectName().toStdString() << " of " << panel->objectName().toStdString()
                        << " is not covered by " << front->objectName().toStdString();
                }
            }
        }
        expectInsideTheScreen();
    }
    // The window keeps the screen's width, and every field and key stays on it.
    void expectInsideTheScreen() {
        settle();
        EXPECT_EQ(form->width(), kScreenWidth);
        EXPECT_LE(form->minimumSizeHint().width(), kScreenWidth);
        for (QWidget* w : form->findChildren<QWidget*>()) {
            if (w->isVisible() && !w->isWindow()) {
                EXPECT_LE(placeOf(w).right(), kScreenWidth - 1) << w->objectName().toStdString() << " is off the screen";
            }
        }
        const QLabel* display = form->eDisplay;
        EXPECT_GE(display->height(), display->heightForWidth(display->width())) << "the display's text is cut";
    }
};

}  // namespace

TEST_F(SaleLayoutTest, EachStateShowsOnlyItsPanel) {
    openWide();
    sell("1001", "2");
    ASSERT_FALSE(form->pPagamento->isVisible());
    ASSERT_FALSE(form->pMensagem->isVisible());
    expectInFront(form->pVenda);

    closeWithoutIdentifying();
    expectInFront(form->pPagamento);
    // A part paid shows the payment grid, still under the panel's own place.
    payCash("20");
    ASSERT_TRUE(form->ePagamentos->isVisible());
    expectInFront(form->pPagamento);

    payCash("29,80");
    ASSERT_TRUE(form->NFCeIssued());
    expectInFront(form->pMensagem);

    form->btClose->click();
    expectInFront(form->pVenda);
}

TEST_F(SaleLayoutTest, LongTextsStayInsideTheScreen) {
    openWide();
    const QString name(100, QLatin1Char('N'));
    const char* const texts[] = {
        "A NFC-e Nº 121 PODE JÁ TER SIDO EMITIDA. VERIFIQUE ANTES DE EMITIR NOVAMENTE.",
        "NFC-e Nº 121 NÃO DISPONÍVEL! TENTANDO PRÓXIMO NÚMERO!",
        "ERRO NA EMISSÃO DA NFC-e!  CÓDIGO DO ERRO: 999",
        "REFRIGERANTE COLA SABOR ORIGINAL GARRAFA PET RETORNÁVEL DOIS LITROS EMBALAGEM PROMOCIONAL COM SEIS",
    };
    form->lCliente->setText("CLIENTE: 3" + name);
    form->lVendedor->setText("VENDEDOR: " + name);
    form->eMsn->setText("OPERADOR: " + name);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        form->eDisplay->setText(QString::fromUtf8(text));
        expectInsideTheScreen();
    }
    // On the message panel too.
    sell("1001", "2");
    closeWithoutIdentifying();
    payCash("49,80");
    ASSERT_TRUE(form->pMensagem->isVisible());
    form->eDisplay->setText(QString::fromUtf8(texts[0]));
    expectInFront(form->pMensagem);
}

// The display wraps to a second line within its own room: nothing below it moves.
TEST_F(SaleLayoutTest, TheDisplaysWrapMovesNothingBelowIt) {
    openWide();
    auto places = [&] {
        settle();
        std::vector<QRect> r;
        for (QWidget* w : form->findChildren<QWidget*>())
            if (w->isVisible() && !w->isWindow() && w != form->eDisplay) r.push_back(placeOf(w));
        r.push_back(placeOf(form->eDisplay));
        return r;
    };
    form->eDisplay->setText("CAIXA LIVRE");
    const auto oneLine = places();
    auto textHeight = [&] {
        const QLabel* d = form->eDisplay;
        return d->fontMetrics().boundingRect(d->contentsRect(), Qt::TextWordWrap | Qt::AlignCenter, d->text()).height();
    };
    const int lineHeight = textHeight();
    const char* const texts[] = {"", "REFRIGERANTE COLA 2L",
                                 "A NFC-e Nº 121 PODE JÁ TER SIDO EMITIDA. VERIFIQUE ANTES DE EMITIR NOVAMENTE."};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        form->eDisplay->setText(QString::fromUtf8(text));
        EXPECT_EQ(places(), oneLine);
    }
    EXPECT_GT(textHeight(), lineHeight);  // it did wrap
    EXPECT_LE(textHeight(), form->eDisplay->contentsRect().height());  // and is not cut
    expectInsideTheScreen();
}

