// The printed DANFE NFC-e as a consumer reads it: the receipt's PDF read back word by word,
// its rules and its QR code found on the page drawn at a thermal printer's resolution.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include "tests/printing/danfe/DanfeFixture.h"
#include "tests/printing/report/PdfReading.h"

namespace {

using pdfreading::Word;

constexpr double kPaper = 80;         // the roll
constexpr double kPrintedLeft = 4;    // 72 mm printed, centred on the roll
constexpr double kPrintedRight = 76;

class DanfeRecibo : public DanfeTest {
protected:
    void SetUp() override {
        DanfeTest::SetUp();
        carregarRecibo(QStringLiteral("nfce-troco.xml"));
        danfe->Detalhado = true;
    }
    // Prints the loaded documents to PDF and checks what every receipt must be.
    QString imprimir() {
        danfe->ImprimirDANFEPDF();
        const QString pdf = danfe->ArquivoPDF();
        EXPECT_TRUE(QFile::exists(pdf));
        palavras = pdfreading::words(pdf);
        texto = QString::fromUtf8(pdfreading::runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
        pagina = pdfreading::page203(pdf, path(QStringLiteral("pagina")));
        conferirLegivel();
        return pdf;
    }
    // Words inside the printed width, none over another, no rule through a word, and the
    // whole print centred on the roll.
    void conferirLegivel() {
        ASSERT_FALSE(palavras.empty());
        for (size_t i = 0; i < palavras.size(); ++i) {
            const Word& w = palavras[i];
            EXPECT_GE(w.xMin, kPrintedLeft - 0.05) << w.text.toStdString();
            EXPECT_LE(w.xMax, kPrintedRight + 0.05) << w.text.toStdString();
            for (size_t j = i + 1; j < palavras.size(); ++j)
                EXPECT_FALSE(pdfreading::overlap(w, palavras[j])) << w.text.toStdString() << " / " << palavras[j].text.toStdString();
        }
        for (double regua : pdfreading::rules(pagina, 60))
            for (const Word& w : palavras)
                EXPECT_FALSE(regua > w.yMin + 0.3 && regua < w.yMax - 0.3) << "rule at " << regua << " mm through " << w.text.toStdString();
        const pdfreading::Box tinta = pdfreading::inked(pagina);
        EXPECT_GE(tinta.left, kPrintedLeft - 0.2);
        EXPECT_LE(tinta.right, kPrintedRight + 0.2);
        EXPECT_NEAR(tinta.left, kPaper - tinta.right, 0.5);
    }
    // The line of the layout text that holds all these words, in this order.
    bool linha(const QString& padrao) const {
        return texto.contains(QRegularExpression(QStringLiteral("(^|\\n)\\s*") + padrao + QStringLiteral("\\s*(\\n|$)")));
    }
    const Word& palavra(const QString& t, int de = 0) {
        const Word* w = pdfreading::find(palavras, t, de);
        static const Word nenhuma;
        EXPECT_NE(w, nullptr) << t.toStdString() << "\n" << texto.toStdString();
        return w ? *w : nenhuma;
    }
    int vezes(const QString& t) const { return int(texto.count(t)); }

    std::vector<Word> palavras;
    QString texto;
    QImage pagina;
};

TEST_F(DanfeRecibo, CabecalhoDeDuasLinhasEmpurraOQueVemAbaixo) {
    imprimir();
    // The issuer's name takes two lines, and so does its address block (address, then phone).
    const Word& nome = palavra(QStringLiteral("Comercial"));
    const Word& fim = palavra(QStringLiteral("SA"));
    EXPECT_GT(fim.yMin, nome.yMax - 0.1);
    const Word& fone = palavra(QStringLiteral("Fone:"));
    const Word& titulo = palavra(QStringLiteral("Documento"));
    EXPECT_GT(fone.yMin, fim.yMax - 0.1);
    // The header's rule runs between the phone line and the title.
    int entre = 0;
    for (double regua : pdfreading::rules(pagina, 60))
        if (regua > fone.yMax && regua < titulo.yMin) ++entre;
    EXPECT_EQ(entre, 1) << texto.toStdString();
}

TEST_F(DanfeRecibo, TrocoAcrescimosEDesconto) {
    const struct {
        const char* caso;
        bool acrescimo, desconto, trocoNoDocumento;
        double trocoDoComponente;
        const char* troco;  // the printed change, or none
    } casos[] = {
        {"as the document says", true, true, true, 0, "5,00"},
        {"the document's change wins", true, true, true, 2, "5,00"},
        {"the component's change when the document has none", false, false, false, 2, "2,00"},
        {"no change, no surcharge, no discount", false, false, false, 0, nullptr},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        TNFe& n = doc();
        if (!k.acrescimo) n.Total.ICMSTot.vOutro = Currency();
        if (!k.desconto) n.Total.ICMSTot.vDesc = Currency();
        if (!k.trocoNoDocumento) n.pag.vTroco = Currency();
        danfe->vTroco = Currency::fromText(QString::number(k.trocoDoComponente)).value();
        imprimir();
        EXPECT_TRUE(linha(QStringLiteral("Dinheiro\\s+25,00"))) << texto.toStdString();
        EXPECT_EQ(linha(QStringLiteral("Acréscimos R\\$\\s+1,00")), k.acrescimo) << texto.toStdString();
        EXPECT_EQ(linha(QStringLiteral("Desconto R\\$\\s+0,50")), k.desconto) << texto.toStdString();
        EXPECT_EQ(vezes(QStringLiteral("Acréscimos")), k.acrescimo ? 1 : 0);
        EXPECT_EQ(vezes(QStringLiteral("Desconto")), k.desconto ? 1 : 0);
        if (k.troco) {
            EXPECT_TRUE(linha(QStringLiteral("Troco R\\$\\s+") + QLatin1String(k.troco))) << texto.toStdString();
        }
        EXPECT_EQ(vezes(QStringLiteral("Troco")), k.troco ? 1 : 0) << texto.toStdString();
        EXPECT_TRUE(linha(QStringLiteral("VALOR A PAGAR R\\$\\s+20,00"))) << texto.toStdString();
        nfe->NotasFiscais().Clear();
        carregarRecibo(QStringLiteral("nfce-troco.xml"));
    }
}

TEST_F(DanfeRecibo, TextosInteirosESemMarcacao) {
    imprimir();
    EXPECT_TRUE(texto.contains(QStringLiteral("Fone: +55(11)99999-9999"))) << texto.toStdString();
    EXPECT_TRUE(linha(QStringLiteral("https://www.nfce.fazenda.sp.gov.br/consulta"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("CDATA")));
    QByteArray qr = pdfreading::runTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                                                    QStringLiteral("-Sbinary"), path(QStringLiteral("pagina.png"))});
    if (qr.endsWith('\n')) qr.chop(1);
    EXPECT_EQ(qr, QByteArray("\xEF\xBB\xBF") + doc().infNFeSupl.qrCode.toUtf8());
}

TEST_F(DanfeRecibo, ContingenciaOffLineSemProtocoloNaoDeixaDoisPontos) {
    doc().Ide.tpEmis = teOffLine;
    doc().procNFe.nProt.clear();
    doc().procNFe.dhRecbto = 0;
    imprimir();
    for (const Word& w : palavras) EXPECT_NE(w.text, QStringLiteral(":"));
    EXPECT_TRUE(texto.contains(QStringLiteral("EMITIDA EM CONTINGÊNCIA")));
}

TEST_F(DanfeRecibo, AvisoDeContingenciaEmLinhaPropria) {
    doc().Ide.tpEmis = teOffLine;
    doc().InfAdic.infCpl = QStringLiteral("Tributos conforme Fonte IBPT");
    imprimir();
    const Word& fonte = palavra(QStringLiteral("IBPT"));
    const Word& aviso = palavra(QStringLiteral("DANFE"));
    EXPECT_GE(aviso.yMin, fonte.yMax - 0.1) << texto.toStdString();  // a line of its own, below
    EXPECT_LT(aviso.xMin, fonte.xMin) << texto.toStdString();
    for (const Word& w : palavras) EXPECT_FALSE(w.text.contains(QStringLiteral("IBPTDANFE")));
}

TEST_F(DanfeRecibo, LinhaDeTributosOcultaNaoDeixaEspaco) {
    doc().Total.ICMSTot.vTotTrib = Currency::fromInt(3);
    imprimir();
    const double comTributos = palavra(QStringLiteral("Via")).yMin;
    EXPECT_EQ(vezes(QStringLiteral("Tributos Totais")), 1);
    doc().Total.ICMSTot.vTotTrib = Currency();
    imprimir();
    EXPECT_EQ(vezes(QStringLiteral("Tributos Totais")), 0);
    // The whole band of the line goes: what follows moves up by its 4 mm.
    EXPECT_NEAR(comTributos - palavra(QStringLiteral("Via")).yMin, 4, 0.05) << texto.toStdString();
}

TEST_F(DanfeRecibo, LinhasSemTextoNaoDeixamEspaco) {
    // How far the copy's line at the foot lies below the last line above it.
    auto rodape = [&] {
        const Word& via = palavra(QStringLiteral("Via"));
        double acima = 0;
        for (const Word& w : palavras)
            if (w.yMax < via.yMin) acima = std::max(acima, w.yMax);
        return via.yMin - acima;
    };
    // Without a message for the footer, nothing stands for it.
    imprimir();
    EXPECT_LT(rodape(), 3) << texto.toStdString();  // a blank line would be 3.5 mm
    // Before its authorisation an NFC-e in contingency has no protocol under its QR code: the
    // taxes line comes up by the protocol's line. Its footer message ends with a line break
    // and its observations with a separator: neither leaves a blank line.
    doc().Ide.tpEmis = teOffLine;
    imprimir();
    const double comProtocolo = palavra(QStringLiteral("Tributos")).yMin;
    doc().procNFe.nProt.clear();
    doc().procNFe.dhRecbto = 0;
    imprimir();
    EXPECT_NEAR(comProtocolo - palavra(QStringLiteral("Tributos")).yMin, 3.5, 0.05) << texto.toStdString();
    EXPECT_LT(rodape(), 3) << texto.toStdString();  // a blank line would be 3.5 mm
    const Word& tecnicos = palavra(QStringLiteral("TÉCNICOS"));
    EXPECT_LT(palavra(QStringLiteral("NFe")).yMin - tecnicos.yMax, 3) << texto.toStdString();
}

TEST_F(DanfeRecibo, RotuloSoComSeuValor) {
    const struct { const char* caso; bool fone, ie; } casos[] = {
        {"phone and state registration", true, true},
        {"no phone", false, true},
        {"no state registration", true, false},
        {"neither", false, false},
    };
    double espaco = -1;
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        nfe->NotasFiscais().Clear();
        carregarRecibo(QStringLiteral("nfce-troco.xml"));
        if (!k.fone) doc().Emit.EnderEmit.fone.clear();
        if (!k.ie) doc().Emit.IE.clear();
        imprimir();
        EXPECT_EQ(vezes(QStringLiteral("Fone:")), k.fone ? 1 : 0) << texto.toStdString();
        EXPECT_EQ(vezes(QStringLiteral("IE:")), k.ie ? 1 : 0) << texto.toStdString();
        // Every label has its value after it on its line.
        for (const Word& w : palavras) {
            if (!w.text.endsWith(QLatin1Char(':'))) continue;
            bool valor = false;
            for (const Word& v : palavras) valor = valor || (&v != &w && std::abs(v.yMin - w.yMin) < 0.3 && v.xMin > w.xMax);
            EXPECT_TRUE(valor) << w.text.toStdString() << "\n" << texto.toStdString();
        }
        // No blank line is left where the phone was: the title follows the line above it as
        // closely as it follows the phone's.
        const Word& titulo = palavra(QStringLiteral("Documento"));
        double acima = 0;
        for (const Word& w : palavras)
            if (w.yMax < titulo.yMin) acima = std::max(acima, w.yMax);
        if (espaco < 0) espaco = titulo.yMin - acima;
        EXPECT_NEAR(titulo.yMin - acima, espaco, 0.1) << texto.toStdString();
    }
}

TEST_F(DanfeRecibo, ProtocoloNaLinhaDoSeuRotulo) {
    // The protocol's label takes most of a line: its value starts on the line the label ends.
    const struct { const char* caso; bool cancelada; int cStat; const char* rotulo; } casos[] = {
        {"authorised", false, 100, "USO:"},
        {"cancelled", true, 100, "CANCELAMENTO:"},
        {"denied", false, 110, "USO:"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        danfe->NFeCancelada = c.cancelada;
        doc().procNFe.cStat = c.cStat;
        imprimir();
        EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("%1 +135260000123456").arg(QLatin1String(c.rotulo)))))
            << texto.toStdString();
    }
}

TEST_F(DanfeRecibo, SemCEPNaoHaCEPInventado) {
    doc().Emit.EnderEmit.CEP = 0;
    imprimir();
    EXPECT_EQ(vezes(QStringLiteral("CEP")), 0) << texto.toStdString();
    EXPECT_EQ(vezes(QStringLiteral("00000-000")), 0);
    EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("Vila Mariana - SAO PAULO - SP\\s*\\n")))) << texto.toStdString();
}

TEST_F(DanfeRecibo, LogoAusenteNaoOcupaPapel) {
    danfe->Logo = path(QStringLiteral("report/loja.bmp"));  // no such file
    imprimir();
    const double semLogo = palavras.front().yMin;
    EXPECT_LT(semLogo, 3 + 2.0);  // the template's top margin, then the issuer's name
    EXPECT_EQ(palavras.front().text, QStringLiteral("Comercial"));

    QImage logo(200, 80, QImage::Format_RGB32);
    logo.fill(Qt::white);
    for (int x = 20; x < 180; ++x) logo.setPixel(x, 40, qRgb(200, 0, 0));
    ASSERT_TRUE(logo.save(path(QStringLiteral("loja.bmp")), "BMP"));
    danfe->Logo = path(QStringLiteral("loja.bmp"));
    const QString pdf = imprimir();
    EXPECT_GT(palavras.front().yMin, semLogo + 15);
    const QStringList imagens = QString::fromUtf8(pdfreading::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                    .mid(2);
    EXPECT_EQ(imagens.size(), 2);  // the logo and the QR code
}

QStringList avisosDoModulo;
void guardarAviso(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto) {
    if (tipo == QtWarningMsg && QLatin1String(contexto.category) == QLatin1String("pdv.danfe")) avisosDoModulo << texto;
}

TEST_F(DanfeRecibo, LogoIlegivelEAvisadoEONaoImpresso) {
    // A picture is read whole or not at all: a cut one would print what memory held.
    QImage imagem(200, 80, QImage::Format_RGB32);
    imagem.fill(Qt::white);
    QBuffer bmp;
    bmp.open(QIODevice::WriteOnly);
    ASSERT_TRUE(imagem.save(&bmp, "BMP"));
    const QByteArray inteiro = bmp.data();
    const struct { const char* caso; QByteArray bytes; } casos[] = {
        {"no picture", "no picture here"},
        {"a BMP cut in half", inteiro.left(inteiro.size() / 2)},
        {"a BMP short of one byte", inteiro.left(inteiro.size() - 1)},
        {"a BMP of its headers only", inteiro.left(54)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QFile f(path(QStringLiteral("loja.bmp")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        danfe->Logo = f.fileName();
        avisosDoModulo.clear();
        const QtMessageHandler anterior = qInstallMessageHandler(guardarAviso);
        const QString pdf = imprimir();
        qInstallMessageHandler(anterior);
        EXPECT_EQ(avisosDoModulo.size(), 1);
        EXPECT_TRUE(avisosDoModulo.value(0).startsWith(QStringLiteral("Logotipo \"%1\" não impresso: o arquivo não é uma imagem legível (")
                                                     .arg(f.fileName())))
            << avisosDoModulo.value(0).toStdString();
        EXPECT_EQ(palavras.front().text, QStringLiteral("Comercial"));  // no room kept for it
        EXPECT_LT(palavras.front().yMin, 3 + 2.0);
        const QStringList imagens = QString::fromUtf8(pdfreading::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}))
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                        .mid(2);
        EXPECT_EQ(imagens.size(), 1);  // the QR code only
    }
}

TEST_F(DanfeRecibo, ValoresLongosFicamNaSuaColuna) {
    TProd& p = doc().Det[1].Prod;
    p.qCom = Currency::fromInt(1000);
    p.vUnCom = 175.5;
    p.vProd = Currency::fromInt(175500);
    p.xProd = QStringLiteral("Cimento CP II saco de 50 kg entregue na obra com descarga e empilhamento");
    imprimir();
    const Word& quantidade = palavra(QStringLiteral("1.000,00"));
    const Word& total = palavra(QStringLiteral("175.500,00"));
    EXPECT_LE(quantidade.xMax, total.xMin);
    EXPECT_NEAR(total.xMax, kPrintedRight, 0.5);  // totals stay right-aligned on the column's edge
}

TEST_F(DanfeRecibo, AvisosUmaVezSo) {
    const struct {
        const char* caso;
        TqznTipoAmbiente ambiente;
        int homologacao, area;
    } casos[] = {
        {"production: no notice and no empty heading", taProducao, 0, 0},
        {"homologation: the notice once, under its heading", taHomologacao, 1, 1},
    };
    for (const auto& k : casos) {
        SCOPED_TRACE(k.caso);
        doc().Ide.tpAmb = k.ambiente;
        imprimir();
        EXPECT_EQ(vezes(QStringLiteral("HOMOLOGAÇÃO")), k.homologacao) << texto.toStdString();
        EXPECT_EQ(vezes(QStringLiteral("ÁREA DE MENSAGEM FISCAL")), k.area) << texto.toStdString();
        if (k.area) {
            const Word& area = palavra(QStringLiteral("ÁREA"));
            const Word& aviso = palavra(QStringLiteral("EMITIDA"));
            EXPECT_LT(area.yMax, aviso.yMin + 0.1);
        }
    }
}

}  // namespace
