/*
 * Cuts loaded text into single documents, decodes each piece and reads it into the model of a new
 * list entry. Files and strings both go through carregar, which hands its decoded pieces to
 * lerDocumento; LerXML takes one text directly, and both ways meet in lerTexto. After a list load
 * the original is kept as UTF-8 bytes and becomes strings only when a getter asks. Those bytes and
 * the two strings are alternatives, so code that sets one side must clear the other.
 */
#include "fiscal/component/TulkNFeNotasFiscais.h"

#include "fiscal/component/DocumentoXML.h"
#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkServicos.h"
#include "fiscal/model/qznNFe.h"
#include "fiscal/reader/TNFeR.h"
#include "fiscal/util/TulkDFeUtil.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/Codec.h"
#include "platform/Paths.h"

#include <QFile>
#include <functional>
#include <string_view>

namespace {

constexpr QLatin1StringView kDeclaracaoUTF8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// Regenerating the XML from the model needs a layout writer this system does not have.
void recusarGeracao(bool AGerarNFe) {
    if (AGerarNFe)
        throw ETulkNFeException(QStringLiteral("Geração do XML a partir do modelo não disponível."));
}

// Runs in the member initialiser of the list, so a null or wrong owner raises before the
// references are bound.
TTulkNFe& donoTulkNFe(QObject* AOwner) {
    auto* nfe = qobject_cast<TTulkNFe*>(AOwner);
    if (!nfe) throw ETulkNFeException(QStringLiteral("AOwner deve ser do tipo TTulkNFe"));
    return *nfe;
}

}  // namespace

// ---- NotaFiscal ----------------------------------------------------------------------

NotaFiscal::NotaFiscal(TTulkNFe& owner)
    : FNFe(std::make_unique<TNFe>()), FNFeR(std::make_unique<TNFeR>(*FNFe)), FConfiguracoes(owner.Configuracoes()) {
    // The settings are copied once; a later change of configuration does not reach documents
    // already in the list.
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

// Defined here because the header only forward-declares TNFe and TNFeR, and unique_ptr needs the
// complete types to destroy them.
NotaFiscal::~NotaFiscal() = default;

void NotaFiscal::setXMLOriginal(const QString& value) {
    // Drops bytes still pending from an earlier load; otherwise the next getter call would rebuild
    // the old text over this one.
    FOriginalUTF8 = QByteArray();
    FXMLOriginal = ConverterXMLParaUTF8(value);
    FXMLAssinado = ContemAssinatura(FXMLOriginal) ? FXMLOriginal : QString();
}

void NotaFiscal::construirOriginal() const {
    // A null array means nothing is pending, so the strings already hold the current text.
    if (FOriginalUTF8.isNull()) return;
    const QByteArrayView bytes = QByteArrayView(FOriginalUTF8).sliced(FOriginalInicio, FOriginalTamanho);
    // The UTF-8 bytes pass through the ANSI codec, so a letter of two bytes stays two characters
    // in the kept text.
    FXMLOriginal = kDeclaracaoUTF8 + codec::fromAnsi(bytes);
    FXMLAssinado = contemAssinatura(bytes) ? FXMLOriginal : QString();
    FOriginalUTF8 = QByteArray();
}

const QString& NotaFiscal::XMLOriginal() const {
    construirOriginal();
    return FXMLOriginal;
}

const QString& NotaFiscal::XMLAssinado() const {
    construirOriginal();
    return FXMLAssinado;
}

bool NotaFiscal::LerXML(const QString& AXML) {
    // The original is stored from the untouched input; the decoding below changes only the working
    // copy given to the reader.
    setXMLOriginal(AXML);
    QByteArray texto = codec::toAnsi(AXML);
    // UTF-8 that decodes to nothing is read as ANSI.
    if (XMLDeclaraUTF8(AXML)) {
        QByteArray decodificado = codec::utf8ToAnsi(texto);
        if (!decodificado.isEmpty()) texto = std::move(decodificado);
    }
    decodificarEntidadesDeLetras(texto);
    lerTexto(std::move(texto));
    return true;
}

void NotaFiscal::lerDocumento(DocumentoXML&& documento) {
    FXMLOriginal.clear();
    FXMLAssinado.clear();
    FOriginalUTF8 = std::move(documento.utf8);
    FOriginalInicio = documento.inicio;
    FOriginalTamanho = documento.tamanho;
    lerTexto(std::move(documento.texto));
}

// The reader was constructed on this entry's own model, so LerXml fills what NFe() returns.
void NotaFiscal::lerTexto(QByteArray texto) {
    FNFeR->Leitor.Arquivo = std::move(texto);
    FNFeR->LerXml();
}

// ---- TNotasFiscais -------------------------------------------------------------------

TNotasFiscais::TNotasFiscais(QObject* AOwner)
    : FTulkNFe(donoTulkNFe(AOwner)), FConfiguracoes(FTulkNFe.Configuracoes()) {}

TNotasFiscais::~TNotasFiscais() = default;

NotaFiscal& TNotasFiscais::Add() {
    // Entries are held by pointer, so references returned earlier stay valid when the vector
    // grows.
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
    recusarGeracao(AGerarNFe);
    // The file's bytes are its ANSI text already: they go to the cutting as they are.
    const int antes = Count();
    carregar(file.readAll());
    if (Count() == 0) return false;
    // Only entries added by this call get the path: with 2 already listed and 3 loaded, indexes 2
    // to 4.
    for (int i = antes; i < Count(); ++i) GetItem(i).setNomeArq(CaminhoArquivo);
    return true;
}

bool TNotasFiscais::LoadFromString(const QString& AXMLString, bool AGerarNFe) {
    recusarGeracao(AGerarNFe);
    carregar(codec::toAnsi(AXMLString));
    return Count() > 0;
}

void TNotasFiscais::carregar(const QByteArray& texto) {
    // Cut before decoding, each piece once, by its own bytes; the tags cut at are ASCII.
    // Each closing tag is searched once: the next one found stays known until the cutting
    // passes it, so that a text of many documents is cut in linear time.
    struct Marca {
        std::string_view tag;
        std::boyer_moore_horspool_searcher<std::string_view::const_iterator> busca{tag.begin(), tag.end()};
        qsizetype proxima = -2;  // -2: not searched yet; -1: none from there on
        qsizetype em(QByteArrayView t, qsizetype desde) {
            // Searches again only when the known position lies behind the cutting point; a result
            // of -1 is final, since later searches would cover less text.
            if (proxima == -2 || (proxima >= 0 && proxima < desde)) {
                const std::string_view resto(t.data() + desde, size_t(t.size() - desde));
                const auto achada = busca(resto.begin(), resto.end()).first;
                proxima = achada == resto.end() ? -1 : desde + (achada - resto.begin());
            }
            return proxima;
        }
    };
    Marca nfe{"</NFe>"}, nfeProc{"</nfeProc>"}, procNFe{"</procNFe>"};
    auto branco = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    qsizetype inicio = 0, fim = texto.size();
    // Text left over without a further </NFe> ends the loop and is ignored.
    while (nfe.em(texto, inicio) >= 0) {
        // The piece keeps the character right after its closing tag, which also begins the rest.
        qsizetype p = nfeProc.em(texto, inicio);
        // Both wrapper closing tags have 10 characters and </NFe> has 6, so corte is the position
        // just after the tag. A wrapper takes precedence over the bare tag so that the piece
        // includes the protocol.
        qsizetype corte = p + 10;
        if (p < 0) {
            p = procNFe.em(texto, inicio);
            corte = p + 10;
        }
        if (p < 0) corte = nfe.em(texto, inicio) + 6;
        // With inicio 0 and </nfeProc> at 500, corte is 510, fimPeca 511 and proprios 510. At the
        // end of the text there is no extra character, and the limit fim applies.
        const qsizetype fimPeca = std::min(corte + 1, fim);
        const qsizetype proprios = corte - inicio;
        // The rest is trimmed at both ends.
        const qsizetype pecaInicio = inicio;
        inicio = corte;
        while (fim > inicio && branco(texto[fim - 1])) --fim;
        while (inicio < fim && branco(texto[inicio])) ++inicio;
        // The entry joins the list before its piece is read; if reading raises, it and the earlier
        // ones remain.
        Add().lerDocumento(decodificarDocumento(texto, pecaInicio, fimPeca, proprios));
        if (inicio >= fim) break;
    }
}

void TNotasFiscais::Imprimir() {
    TTulkNFeDANFELink* danfe = FTulkNFe.DANFE();
    if (!danfe) throw ETulkNFeException(QStringLiteral("Componente DANFE não associado."));
    danfe->ImprimirDANFE(nullptr);
}
