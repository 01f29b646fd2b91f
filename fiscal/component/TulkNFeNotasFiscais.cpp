#include "fiscal/component/TulkNFeNotasFiscais.h"

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkServicos.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/reader/TNFeR.h"
#include "fiscal/util/TulkDFeUtil.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"
#include "platform/Paths.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <optional>

namespace {

// Named entities that stand for a letter, not markup. The six that can form markup (&amp;,
// &lt;, &gt;, &quot;, &#39;, &apos;) are left to the reader, which decodes each field on its own:
// decoding them over the whole text would turn escaped markup in a name into live tags.
QString decodificarEntidadesDeLetras(QString texto) {
    static const struct { const char* entidade; char16_t letra; } kEntidades[] = {
        {"&aacute;", u'á'}, {"&Aacute;", u'Á'}, {"&acirc;", u'â'},  {"&Acirc;", u'Â'},  {"&atilde;", u'ã'},
        {"&Atilde;", u'Ã'}, {"&agrave;", u'à'}, {"&Agrave;", u'À'}, {"&eacute;", u'é'}, {"&Eacute;", u'É'},
        {"&ecirc;", u'ê'},  {"&Ecirc;", u'Ê'},  {"&iacute;", u'í'}, {"&Iacute;", u'Í'}, {"&oacute;", u'ó'},
        {"&Oacute;", u'Ó'}, {"&otilde;", u'õ'}, {"&Otilde;", u'Õ'}, {"&ocirc;", u'ô'},  {"&Ocirc;", u'Ô'},
        {"&uacute;", u'ú'}, {"&Uacute;", u'Ú'}, {"&uuml;", u'ü'},   {"&Uuml;", u'Ü'},   {"&ccedil;", u'ç'},
        {"&Ccedil;", u'Ç'},
    };
    for (const auto& e : kEntidades) texto.replace(QLatin1String(e.entidade), QChar(e.letra));
    return texto;
}

// The encoding named by the XML declaration at the start of the text (either quote), empty
// when there is no declaration or it names none.
QString codificacaoDeclarada(const QString& texto) {
    qsizetype inicio = 0;
    while (inicio < texto.size() && texto.at(inicio).unicode() <= 0x20) ++inicio;
    // A UTF-8 byte-order mark read as ANSI.
    if (texto.mid(inicio, 3) == QStringLiteral("\u00EF\u00BB\u00BF")) inicio += 3;
    if (!texto.mid(inicio, 5).startsWith(QLatin1String("<?xml"), Qt::CaseInsensitive)) return QString();
    const qsizetype fim = texto.indexOf(QLatin1String("?>"), inicio);
    if (fim < 0) return QString();
    static const QRegularExpression kEncoding(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kEncoding.match(texto.mid(inicio, fim - inicio));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("");
}

bool utf8Valido(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = decoder.decode(bytes);
    return !decoder.hasError();
}

// Whether a document is read as UTF-8: when it declares UTF-8 (in either quote and any of
// its spellings), or declares no encoding, which XML reads as UTF-8, unless its bytes are no
// UTF-8 at all. A document without a declaration of its own takes `semDeclaracao` when given.
bool documentoUTF8(const QString& texto, std::optional<bool> semDeclaracao) {
    if (XMLDeclaraUTF8(texto)) return true;
    const QString declarada = codificacaoDeclarada(texto);
    if (!declarada.isEmpty()) return NomeDeCodificacaoUTF8(declarada);
    if (declarada.isNull() && semDeclaracao) return *semDeclaracao;
    return utf8Valido(codec::toAnsi(texto));
}

// The document as 16-bit text, decoded as UTF-8 when `utf8` (losing its declaration).
QString decodificarDocumento(const QString& texto, bool utf8) {
    if (!utf8) return texto;
    const QString decodificado = DecodificarUTF8(codec::toAnsi(texto));
    return codificacaoDeclarada(texto).isNull() && !XMLDeclaraUTF8(texto) ? decodificado : RemoverProlog(decodificado);
}

TTulkNFe& donoTulkNFe(QObject* AOwner) {
    auto* nfe = qobject_cast<TTulkNFe*>(AOwner);
    if (!nfe) throw ETulkNFeException(QStringLiteral("AOwner deve ser do tipo TTulkNFe"));
    return *nfe;
}

}  // namespace

// ---- NotaFiscal ----------------------------------------------------------------------

NotaFiscal::NotaFiscal(TTulkNFe& owner)
    : FNFe(std::make_unique<TNFe>()), FNFeR(std::make_unique<TNFeR>(*FNFe)), FConfiguracoes(owner.Configuracoes()) {
    const TGeralConfNFe& geral = FConfiguracoes.Geral();
    TNFe& nfe = *FNFe;
    nfe.Ide.modelo = geral.ModeloDFCodigo();
    nfe.infNFe.SetVersao(VersaoDFParaNumero(geral.VersaoDF));
    nfe.Ide.tpNF = tnSaida;
    nfe.Ide.indPag = ipVista;
    nfe.Ide.verProc = QStringLiteral("TulkNFe");
    nfe.Ide.tpAmb = FConfiguracoes.WebServices().Ambiente;
    nfe.Ide.tpEmis = geral.FormaEmissao;
    if (owner.DANFE()) nfe.Ide.tpImp = owner.DANFE()->TipoDANFE();
    nfe.Emit.EnderEmit.xPais = QStringLiteral("BRASIL");
    nfe.Emit.EnderEmit.cPais = 1058;
    nfe.Emit.EnderEmit.nro = QStringLiteral("SEM NUMERO");
    nfe.Dest.EnderDest.xPais = QStringLiteral("BRASIL");
    nfe.Dest.EnderDest.cPais = 1058;
}

NotaFiscal::~NotaFiscal() = default;

void NotaFiscal::setXMLOriginal(const QString& value) {
    FXMLOriginal = ConverterXMLParaUTF8(value);
    FXMLAssinado = ContemAssinatura(FXMLOriginal) ? FXMLOriginal : QString();
}

bool NotaFiscal::LerXML(const QString& AXML) {
    setXMLOriginal(AXML);
    const bool utf8 = XMLDeclaraUTF8(AXML);
    const QString texto = decodificarEntidadesDeLetras(DecodificarTexto(codec::toAnsi(AXML), utf8));
    FNFeR->Leitor.Arquivo = codec::toAnsi(texto);
    FNFeR->LerXml();
    return true;
}

// ---- TNotasFiscais -------------------------------------------------------------------

TNotasFiscais::TNotasFiscais(QObject* AOwner)
    : FTulkNFe(donoTulkNFe(AOwner)), FConfiguracoes(FTulkNFe.Configuracoes()) {}

TNotasFiscais::~TNotasFiscais() = default;

NotaFiscal& TNotasFiscais::Add() {
    FItems.push_back(std::make_unique<NotaFiscal>(FTulkNFe));
    return *FItems.back();
}

NotaFiscal& TNotasFiscais::GetItem(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("Índice da lista fora dos limites (%1)").arg(Index));
    return *FItems[static_cast<size_t>(Index)];
}

bool TNotasFiscais::LoadFromFile(const QString& CaminhoArquivo, bool AGerarNFe) {
    QFile file(mapWindowsPath(CaminhoArquivo));
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(CaminhoArquivo, file.errorString()));
    const QString texto = codec::fromAnsi(file.readAll());

    const int antes = Count();
    if (!LoadFromString(texto, AGerarNFe)) return false;
    for (int i = antes; i < Count(); ++i) GetItem(i).setNomeArq(CaminhoArquivo);
    return true;
}

bool TNotasFiscais::LoadFromString(const QString& AXMLString, bool AGerarNFe) {
    if (AGerarNFe)
        throw ETulkNFeException(QStringLiteral("Geração do XML a partir do modelo não disponível."));

    // Cut before decoding: each document is decoded once, by its own declaration, and one
    // without a declaration as the text's first document is. The tags cut at are ASCII.
    QByteArray resto = codec::toAnsi(AXMLString);
    std::optional<bool> utf8DoTexto;
    while (resto.contains("</NFe>")) {
        // The piece keeps the character right after its closing tag, which also begins the rest.
        qsizetype p = resto.indexOf("</nfeProc>");
        if (p < 0) p = resto.indexOf("</procNFe>");
        qsizetype fim = p + 10;
        if (p < 0) fim = resto.indexOf("</NFe>") + 6;
        const QString peca = codec::fromAnsi(resto.left(fim + 1));
        resto = codec::toAnsi(trimBlanksAndControls(codec::fromAnsi(resto.mid(fim))));
        const bool utf8 = documentoUTF8(peca, utf8DoTexto);
        if (!utf8DoTexto) utf8DoTexto = utf8;
        Add().LerXML(codec::fromAnsi(codec::toAnsi(decodificarDocumento(peca, utf8))));
    }
    return Count() > 0;
}

void TNotasFiscais::Imprimir() {
    TTulkNFeDANFELink* danfe = FTulkNFe.DANFE();
    if (!danfe) throw ETulkNFeException(QStringLiteral("Componente DANFE não associado."));
    danfe->ImprimirDANFE(nullptr);
}
