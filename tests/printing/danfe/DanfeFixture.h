/*
 * Shared base for the receipt dataset tests: it links a document component to a receipt component
 * and gives helpers to load a document, fill the datasets and read single fields. SetUp has to run
 * before the helpers, since they go through nfe and danfe. The usual path is a loader such as
 * carregar, then doc() to adjust the document, preencher to fill, and campo or numero to read
 * back. A PrintTo overload makes QString values readable in failure messages.
 */
#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <memory>

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/model/qznNFe.h"
#include "printing/danfe/TulkNFeDANFEFR.h"
#include "tests/support/TempDir.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// A document component with its receipt component, the receipt template of the module and
// documents loaded from the shared material or from fixtures.
class DanfeTest : public testsupport::TempDirTest {
protected:
    void SetUp() override {
        // The base is set up first, because path() is used further down.
        TempDirTest::SetUp();
        nfe = std::make_unique<TTulkNFe>();
        danfe = std::make_unique<TTulkNFeDANFEFR>();
        danfe->setTulkNFe(nfe.get());
        danfe->FastFile = QStringLiteral(PDV_SOURCE_DIR "/resources/report/DANFeNFCe2.fr3");
        danfe->MostrarPreview = false;
        danfe->setPathPDF(path(QStringLiteral("pdf")));
    }
    void carregar(const QString& nomeCompartilhado) {
        // ASSERT_TRUE needs a function returning void; a failed load leaves carregar, not the
        // calling test.
        ASSERT_TRUE(nfe->NotasFiscais().LoadFromFile(
            testsupport::testDataPath(QStringLiteral("nfe/documents/") + nomeCompartilhado)));
    }
    void carregarFixture(const QString& nome) {
        ASSERT_TRUE(nfe->NotasFiscais().LoadFromFile(QStringLiteral(PDV_SOURCE_DIR "/tests/fiscal/reader/documents/") + nome));
    }
    // A fixture of the receipt tests (tests/printing/danfe/documents).
    void carregarRecibo(const QString& nome) {
        ASSERT_TRUE(nfe->NotasFiscais().LoadFromFile(QStringLiteral(PDV_SOURCE_DIR "/tests/printing/danfe/documents/") + nome));
    }
    TNFe& doc(int i = 0) { return nfe->NotasFiscais()[i].NFe(); }
    TTulkNFeFRClass& dm() { return danfe->dmDanfe(); }
    MemTable& ds(const char* nome) { return *dm().DataSet(QLatin1String(nome)); }
    QString campo(const char* tabela, const char* nome, int linha = 0) {
        MemTable& t = ds(tabela);
        return t.valueAt(linha, t.fieldIndex(QLatin1String(nome))).toString();
    }
    double numero(const char* tabela, const char* nome, int linha = 0) {
        MemTable& t = ds(tabela);
        return t.valueAt(linha, t.fieldIndex(QLatin1String(nome))).toDouble();
    }
    // Fills the datasets from one document as a print would.
    void preencher(const TNFe& n, bool detalhado = true) {
        // dm() is given a pointer, so n has to stay alive for the fill. CarregaDadosNFe comes last
        // because it works from the settings made here.
        dm().NFe = &n;
        dm().Detalhado = detalhado;
        dm().vTroco = danfe->vTroco;
        dm().DescricaoViaEstabelec = QStringLiteral("Via Consumidor");
        dm().CarregaDadosNFe();
    }

    std::unique_ptr<TTulkNFe> nfe;
    std::unique_ptr<TTulkNFeDANFEFR> danfe;  // freed before the document component
};
