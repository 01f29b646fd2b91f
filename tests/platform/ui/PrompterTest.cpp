/*
 * Checks the dialog functions of ui against a scripted prompter and against real Qt boxes.
 * confirm, inputQuery, inputBox and showMessage take no prompter argument and reach whichever one
 * is current, so Collecting and the Qt tests install theirs with setPrompter and put back nullptr
 * before it is destroyed. The scripted tests queue expected boxes with their answers, run the
 * calls, then compare results and recorded boxes. The Qt tests schedule their clicks or keys
 * before the call, because it blocks until the box closes.
 */
#include "platform/Exception.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/QtPrompter.h"
#include "platform/ui/ScriptedPrompter.h"
#include "platform/ui/TestPrompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace ui;

namespace {
// A scripted prompter that collects its complaints instead of failing the test.
struct Collecting {
    QStringList failures;
    // The lambda writes to failures through this, so failures is declared first: it exists before
    // p and outlives it.
    ScriptedPrompter p{[this](const QString& m) { failures << m; }};
    Collecting() { setPrompter(&p); }
    // Runs before the members are destroyed, so the current prompter is not left pointing at a
    // dead p.
    ~Collecting() { setPrompter(nullptr); }
};
}

TEST(ScriptedPrompter, AnswersTheScriptInOrder) {
    TestPrompter p;
    p.expectQuestion("Deseja sair do PDV?", true)
        .expectInput("e-Mail", "a@b.com")
        .expectMessage("CPF/CNPJ INVÁLIDO")
        .expectInputCancelled("Justificativa");
    EXPECT_TRUE(confirm("Deseja sair do PDV?"));
    QString mail = "x";
    EXPECT_TRUE(inputQuery("Enviar NFC-e por e-mail", "e-Mail", mail));
    EXPECT_EQ(mail, "a@b.com");
    showMessage("CPF/CNPJ INVÁLIDO");
    // A cancelled inputBox gives back its default, here "keep".
    EXPECT_EQ(inputBox("Cancelamento de NFC-e", "Justificativa", "keep"), "keep");
    ASSERT_EQ(p.seen().size(), 4);
    EXPECT_EQ(p.seen()[1].caption, "Enviar NFC-e por e-mail");
    EXPECT_EQ(p.seen()[1].value, "x");
}

TEST(ScriptedPrompter, ReportsBoxesOutOfScript) {
    struct Case {
        const char* name;
        std::function<void(ScriptedPrompter&)> script;
        std::function<void()> run;
        int failures;  // a wrong box also leaves the expected one unanswered
    };
    // Expecting "A" and showing "B" counts once for the box and once more in verify(), hence 2.
    // With an empty script the stray box is the one failure; confirm then returns false and
    // inputQuery leaves its variable as it was.
    const Case cases[] = {
        {"no box expected", [](ScriptedPrompter&) {}, [] { EXPECT_FALSE(confirm("Deseja desistir da venda?")); }, 1},
        {"other text", [](ScriptedPrompter& p) { p.expectMessage("A"); }, [] { showMessage("B"); }, 2},
        {"other kind", [](ScriptedPrompter& p) { p.expectQuestion("A", true); }, [] { showMessage("A"); }, 2},
        {"expected box missing", [](ScriptedPrompter& p) { p.expectMessage("A"); }, [] {}, 1},
        {"containing", [](ScriptedPrompter& p) { p.expectContaining(PromptKind::Message, "localizado"); },
         [] { showMessage("O arquivo não foi localizado!\r/x.pdf"); }, 0},
        {"unexpected input cancels", [](ScriptedPrompter&) {},
         [] { QString v = "t"; EXPECT_FALSE(inputQuery("c", "p", v)); EXPECT_EQ(v, "t"); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new collector for each row, so failures of one row don't count in the next.
        Collecting col;
        c.script(col.p);
        c.run();
        // Reports the expectations still open; the "expected box missing" row shows nothing and
        // gets its one failure here.
        col.p.verify();
        EXPECT_EQ(col.failures.size(), c.failures) << col.failures.join("; ").toStdString();
    }
}

TEST(ScriptedPrompter, ResponderSeesTheBox) {
    TestPrompter p;
    // The responder works out the answer from the box itself: b.value is "CURTA", so the reply is
    // "CURTA MAIS".
    p.expectWith(PromptKind::Input, "Justificativa", [](const Prompt& b) {
        return Reply{Answer::Ok, b.value + " MAIS"};
    });
    QString v = "CURTA";
    ASSERT_TRUE(inputQuery("Cancelamento de NFC-e", "Justificativa", v));
    EXPECT_EQ(v, "CURTA MAIS");
}

TEST(Guarded, FailuresBecomeAnErrorBox) {
    TestPrompter p;
    p.expect(PromptKind::Error, "'abc' is not a valid integer value")
        .expect(PromptKind::Error, "vector");
    guarded([] { throw EConvertError("'abc' is not a valid integer value"); });
    guarded([] { throw std::out_of_range("vector"); });
    bool ran = false;
    // Both scripted boxes are used up by now, so a box opened for a successful action would be out
    // of script.
    guarded([&] { ran = true; });
    EXPECT_TRUE(ran);
}

namespace {
// Acts on the next modal box once it is up.
void whenBoxOpens(std::function<void(QWidget*)> act) {
    // A zero timer fires once an event loop runs, here the one of the modal box. whenBoxOpens has
    // returned by then, so act is captured by copy. act has to close the box, or the call that
    // opened it doesn't return.
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        act(w);
    });
}

// Compares the whole text, mnemonic ampersands included, and gives nullptr when no button matches.
QPushButton* buttonNamed(QWidget* box, const QString& text) {
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}
}

TEST(QtPrompter, QuestionBoxHasSimAndNao) {
    QtPrompter qt;
    setPrompter(&qt);
    for (bool yes : {true, false}) {
        whenBoxOpens([yes](QWidget* box) {
            EXPECT_NE(qobject_cast<QMessageBox*>(box), nullptr);
            EXPECT_EQ(qobject_cast<QMessageBox*>(box)->text(), "Deseja desistir da venda?");
            QPushButton* b = buttonNamed(box, yes ? "Sim" : "Não");
            ASSERT_NE(b, nullptr);
            QTest::mouseClick(b, Qt::LeftButton);
        });
        EXPECT_EQ(confirm("Deseja desistir da venda?"), yes);
    }
    setPrompter(nullptr);
}

TEST(QtPrompter, EnterTakesTheDefaultButton) {
    QtPrompter qt;
    setPrompter(&qt);
    for (bool defaultNo : {false, true}) {
        // The key goes to the box, not to a button, so the default button decides: yes for
        // confirm, no for confirmDefaultNo.
        whenBoxOpens([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); });
        EXPECT_EQ(defaultNo ? confirmDefaultNo("Emitir?") : confirm("Emitir?"), !defaultNo);
    }
    setPrompter(nullptr);
}

TEST(QtPrompter, InputBoxTakesTypedTextOrCancels) {
    QtPrompter qt;
    setPrompter(&qt);
    whenBoxOpens([](QWidget* box) {
        auto* edit = box->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text(), "inicio");
        // Selecting everything makes the typed address replace "inicio", whatever was selected at
        // first.
        edit->selectAll();
        QTest::keyClicks(edit, "cliente@loja.com");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QString v = "inicio";
    EXPECT_TRUE(inputQuery("Enviar NFC-e por e-mail", "e-Mail", v));
    EXPECT_EQ(v, "cliente@loja.com");

    whenBoxOpens([](QWidget* box) {
        QPushButton* b = buttonNamed(box, "Cancelar");
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(inputBox("Inserir Observações", "Observações", "antes"), "antes");
    setPrompter(nullptr);
}

// A text asked again is typed on: the cursor after it, nothing selected. Otherwise the text is
// selected, to be kept or typed over.
TEST(QtPrompter, AnInputBoxTypedOnKeepsItsTextWithTheCursorAtTheEnd) {
    QtPrompter qt;
    setPrompter(&qt);
    for (bool typeOn : {true, false}) {
        SCOPED_TRACE(typeOn);
        whenBoxOpens([typeOn](QWidget* box) {
            auto* edit = box->findChild<QLineEdit*>();
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(edit->hasSelectedText(), !typeOn);
            if (typeOn) {
                // "curto" has five letters, so 5 is the position after the last one.
                EXPECT_EQ(edit->cursorPosition(), 5);
            }
            QTest::keyClicks(edit, " demais");
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QString v = "curto";
        EXPECT_TRUE(inputQuery("Cancelamento de NFC-e", "Justificativa", v, typeOn));
        // Without typeOn the first key typed replaces the selected "curto". The leading space of "
        // demais" survives, so the answer isn't trimmed.
        EXPECT_EQ(v, typeOn ? "curto demais" : " demais");
    }
    setPrompter(nullptr);
}

TEST(QtPrompter, ACarriageReturnBreaksTheLine) {
    QtPrompter qt;
    setPrompter(&qt);
    // A lone \r and the pair \r\n must both come out as one \n; turning each \r into \n would
    // leave two breaks in the second text.
    const char* texts[] = {"Ocorreu um erro.\rCaso o erro persista", "Ocorreu um erro.\r\nCaso o erro persista"};
    for (const char* text : texts) {
        whenBoxOpens([](QWidget* box) {
            auto* m = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(m->text(), "Ocorreu um erro.\nCaso o erro persista");
            QTest::mouseClick(buttonNamed(box, "OK"), Qt::LeftButton);
        });
        showMessage(text);
    }
    setPrompter(nullptr);
}
