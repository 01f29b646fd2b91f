// The built module, loaded the way a host loads it, by a program that exports neither
// SetLibOpen nor ResetLibOpen.
#include "app/plugin/PdvNfcePlugin.h"
#include "tests/support/TempDir.h"

#include <QApplication>
#include <QLibrary>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {
// The library's boxes are its own (a test cannot script them): this operator reads each one
// and presses its default button.
class Operator : public QObject {
public:
    Operator() { timer_.callOnTimeout(this, &Operator::look); timer_.start(10); }
    QStringList read;

private:
    void look() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            read << box->text();
            box->defaultButton()->click();
        }
    }
    QTimer timer_;
};

// As the box shows it: the carriage return breaks the line.
const QString kNoIssuers = QStringLiteral(
    "Ocorreu um erro ao consultar os dados do emitente. Feche o módulo e abra novamente.\n"
    "Caso o erro persista, entrar em contato com o suporte técnico.");

class LibraryTest : public testsupport::TempDirTest {
protected:
    static void SetUpTestSuite() {
        lib = new QLibrary(QStringLiteral(PDV_MODULE_FILE));
        ASSERT_TRUE(lib->load()) << lib->errorString().toStdString();
    }
    void SetUp() override {
        TempDirTest::SetUp();
        qputenv("PDV_DRIVE_C", path().toUtf8());
    }
    void TearDown() override { qunsetenv("PDV_DRIVE_C"); }
    template <typename F>
    static F entry(const char* name) {
        auto f = reinterpret_cast<F>(lib->resolve(name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    static QString wide(PdvWideStringFunc f) {
        PdvWideString s = nullptr;
        f(&s);
        QString r = QString::fromUtf16(s);
        f(&s);  // a string already there is released, not leaked (the sanitizer build checks)
        r += QLatin1Char('|') + QString::fromUtf16(s);
        std::free(s);
        return r;
    }
    static QLibrary* lib;  // stays loaded: its windows may outlive a test
};
QLibrary* LibraryTest::lib = nullptr;
}

TEST_F(LibraryTest, ExportsOnlyTheEntryPoints) {
    EXPECT_EQ(wide(entry<PdvWideStringFunc>("Description")), "Clientes|Clientes");
    EXPECT_EQ(wide(entry<PdvWideStringFunc>("Category")), "Cadastros|Cadastros");
    EXPECT_EQ(entry<PdvIntegerFunc>("SelectIcon")(), 18);
    EXPECT_EQ(entry<PdvIntegerFunc>("CategoryIcon")(), 0);
    EXPECT_EQ(lib->resolve("GetConfig"), nullptr);
    EXPECT_EQ(lib->resolve("_Z9GetConfigv"), nullptr);
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "SetLibOpen"), nullptr);
}

TEST_F(LibraryTest, AHostWithoutTheCallbacksStillGetsItsWindow) {
    QWidget host;
    host.resize(640, 480);
    host.show();
    Operator op;
    auto callProc = entry<PdvCallProcFunc>("CallProc");
    callProc(u"Clientes", &host, 3, 0, u"", "caixa", u"", u"");
    // No backend is configured: neither the issuers nor the two lists could be read.
    const QString listNotLoaded = QStringLiteral("A conexão com o servidor falhou ou foi interrompida e a lista não foi carregada.");
    EXPECT_EQ(op.read, QStringList({kNoIssuers, listNotLoaded, listNotLoaded}));
    const auto children = host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(children.size(), 1);
    QWidget* form = children.first();
    EXPECT_EQ(form->windowTitle(), "Clientes");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(entry<PdvIntegerFunc>("NewPosition")(), 0);
    EXPECT_TRUE(form->isVisible());
    form->close();
}

TEST_F(LibraryTest, AHandleThatIsNoWidgetGivesAWindowOfItsOwn) {
    const auto before = QApplication::topLevelWidgets().size();
    int notAWidget = 0;
    Operator op;
    entry<PdvCallProcFunc>("CallProc")(nullptr, &notAWidget, 3, 0, nullptr, nullptr, nullptr, nullptr);
    const auto tops = QApplication::topLevelWidgets();
    ASSERT_EQ(tops.size(), before + 1);
    for (QWidget* w : tops)
        if (w->objectName() == "FormPrincipal") w->close();
}
