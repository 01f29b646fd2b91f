/*
 * Fills a TNFe model from the text of an NF-e XML, group by group, through the searching reader
 * Leitor. LerXml is the way in and fixes the order: Id and version first, then the identification
 * groups, the items, the totals with the groups after them, and last the signature and protocol.
 * All steps share the reader's state: rExtrai at level n searches the fragment of level n-1 and
 * makes its result the current Grupo, and the field reads in Campos go to whatever Grupo holds at
 * that moment. A group's own fields must therefore be read before a group nested in it is
 * extracted. The layout version v decides which fields are read.
 */
#include "fiscal/reader/TNFeR.h"

#include "fiscal/codes/qznConversao.h"
#include "fiscal/codes/qznConversaoNFe.h"
#include "fiscal/reader/ReaderText.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/Exception.h"

#define NOINLINE __attribute__((noinline))

namespace {

// A field's tag name, its upper case and hash worked out when compiling rather than on
// every read.
struct Tag {
    // Not explicit, so a plain literal such as "xNome" can be passed wherever a Tag is wanted.
    // Being consteval, a name that is too long or holds a blank or one of < > : / stops the build
    // instead of failing at run time.
    template <size_t N>
    consteval Tag(const char (&literal)[N]) : nome(literal) {}
    TLeitor::NomeTag nome;
};

// Typed reads of the current fragment, named after the kinds they use.
class Campos {
public:
    // Keeps a reference to the reader, not a copy, so one Campos made at the top of a method
    // follows each later change of Grupo. The reader must outlive it.
    explicit Campos(const TLeitor& leitor) : l_(leitor) {}

    QString str(const Tag& tag) const { return l_.rCampo(tcStr, tag.nome).toString(); }
    QString esp(const Tag& tag) const { return l_.rCampo(tcEsp, tag.nome).toString(); }
    int32_t inteiro(const Tag& tag) const { return l_.rCampo(tcInt, tag.nome).toInt(); }
    // Currency holds four decimals, so it serves the kinds up to tcDe4. The kind can be given by
    // the caller, as lerTotaisEDemais does with tcDe10 for a quantity.
    Currency de(const Tag& tag, TqznTipoCampo kind = tcDe2) const { return l_.rCampo(kind, tag.nome).toCurrency(); }
    Currency de3(const Tag& tag) const { return de(tag, tcDe3); }
    Currency de4(const Tag& tag) const { return de(tag, tcDe4); }
    // Stays a double because a Currency would round to 1/10000: a unit price of 1.2345678901 would
    // come out as 1.2346.
    double de10(const Tag& tag) const { return l_.rCampo(tcDe10, tag.nome).toDouble(); }
    TDateTime dat(const Tag& tag) const { return l_.rCampo(tcDat, tag.nome).toDateTime(); }
    TDateTime datHor(const Tag& tag) const { return l_.rCampo(tcDatHor, tag.nome).toDateTime(); }
    TDateTime hor(const Tag& tag) const { return l_.rCampo(tcHor, tag.nome).toDateTime(); }
    // Takes the CNPJ element's text, or the CPF element's when the CNPJ is blank, so one model
    // field serves companies and persons alike.
    QString cnpjCpf() const { return l_.rCampoCNPJCPF(); }

    // The code text through a conversion; the value stands whatever the success flag.
    template <typename E>
    E codigo(E (*conversao)(bool&, QStringView), const Tag& tag, TqznTipoCampo kind = tcStr) const {
        bool ok = false;
        return conversao(ok, l_.rCampo(kind, tag.nome).toString());
    }

    // The same reads stored into their targets, one call to each, the tag handed over in
    // registers: the reading code of a group stays small enough to stay in the instruction
    // cache from one item to the next.
    NOINLINE void str(QString& out, Tag tag) const { out = str(tag); }
    NOINLINE void esp(QString& out, Tag tag) const { out = esp(tag); }
    NOINLINE void cnpjCpf(QString& out) const { out = cnpjCpf(); }
    NOINLINE void inteiro(int32_t& out, Tag tag) const { out = inteiro(tag); }
    NOINLINE void de(Currency& out, Tag tag, TqznTipoCampo kind = tcDe2) const { out = de(tag, kind); }
    NOINLINE void de3(Currency& out, Tag tag) const { out = de3(tag); }
    NOINLINE void de4(Currency& out, Tag tag) const { out = de4(tag); }
    NOINLINE void de10(double& out, Tag tag) const { out = de10(tag); }
    NOINLINE void dat(TDateTime& out, Tag tag) const { out = dat(tag); }
    NOINLINE void datHor(TDateTime& out, Tag tag) const { out = datHor(tag); }
    NOINLINE void hor(TDateTime& out, Tag tag) const { out = hor(tag); }
    template <typename E>
    NOINLINE void codigo(E& out, E (*conversao)(bool&, QStringView), Tag tag, TqznTipoCampo kind = tcStr) const {
        out = codigo(conversao, tag, kind);
    }

private:
    const TLeitor& l_;
};

// A group's name, worked out when compiling.
template <size_t N>
consteval TLeitor::NomeTag grupo(const char (&nome)[N]) {
    return TLeitor::NomeTag(nome);
}

// A found fragment holds at least its own start and end tags, so even an element without content
// counts as found. An empty result can only mean that the search failed, which is also what ends
// the numbered loops below.
bool achou(const QByteArray& fragmento) { return !fragmento.isEmpty(); }

// Reads an address from the current Grupo; the caller must have extracted the address group first.
// The parameter is auto so that the issuer's and the recipient's address types can share this
// code.
void lerEndereco(const Campos& c, auto& ender) {
    c.str(ender.xLgr, "xLgr");
    c.str(ender.nro, "nro");
    c.str(ender.xCpl, "xCpl");
    c.str(ender.xBairro, "xBairro");
    c.inteiro(ender.cMun, "cMun");
    c.str(ender.xMun, "xMun");
    c.str(ender.UF, "UF");
    c.inteiro(ender.CEP, "CEP");
    c.inteiro(ender.cPais, "cPais");
    // The country code and the country name get their defaults independently: a code that reads as
    // 0 becomes 1058, and an empty name becomes BRASIL, whatever the other one holds.
    if (ender.cPais == 0) ender.cPais = 1058;
    c.str(ender.xPais, "xPais");
    if (ender.xPais.isEmpty()) ender.xPais = QStringLiteral("BRASIL");
    c.str(ender.fone, "fone");
}

// Reads a pick-up or delivery place. Unlike lerEndereco it takes a CNPJ or CPF with the address
// and fills in no default country.
void lerLocal(const Campos& c, auto& local) {
    c.cnpjCpf(local.CNPJCPF);
    c.str(local.xLgr, "xLgr");
    c.str(local.nro, "nro");
    c.str(local.xCpl, "xCpl");
    c.str(local.xBairro, "xBairro");
    c.inteiro(local.cMun, "cMun");
    c.str(local.xMun, "xMun");
    c.str(local.UF, "UF");
}

// Reads the repeated observation elements at level 2, so the enclosing group must be the fragment
// at level 1 when this is called. The list is emptied first, and reading stops at the first
// occurrence number that is not found.
void lerObservacoes(TLeitor& l, const TLeitor::NomeTag& elemento, auto& lista) {
    const Campos c(l);
    lista.Clear();
    for (int i = 1; achou(l.rExtrai(2, elemento, i)); ++i) {
        auto& obs = lista.Add();
        // The fragment begins with the element's own start tag, so an attribute of that tag can be
        // found in Grupo without naming the element.
        obs.xCampo = l.rAtributo("xCampo");
        c.str(obs.xTexto, "xTexto");
    }
}

}  // namespace

TNFeR::TNFeR(TNFe& nfe) : NFe(nfe) {}

// Expects Leitor.Arquivo to hold the whole text already. The result is true whenever the method
// returns; a missing Id or version, or a number that cannot be converted, is reported by an
// exception instead, with the model filled only up to that point.
bool TNFeR::LerXml() {
    // rAtributo searches Grupo, and nothing has been extracted yet, so the whole text is made the
    // current fragment for the two attribute reads below.
    Leitor.Grupo = Leitor.Arquivo;
    // Remembers which quote the document puts around attribute values, judged by its versao
    // attribute. lerItens needs it to find where an item number ends.
    aspas_ = reader_text::findBytes(Leitor.Arquivo, "versao=\"") >= 0 ? '"' : '\'';

    NFe.infNFe.ID = Leitor.rAtributo("Id=", "infNFe");
    // An Id without a single digit is treated like a missing one: "NFe" alone raises the same
    // exception as no attribute.
    if (ApenasDigitos(NFe.infNFe.ID).isEmpty())
        throw Exception(QStringLiteral("Não encontrei o atributo: Id"));
    // The default of -1 marks a version that is missing or is not a number, and both end in the
    // same message.
    const double versao = TextoParaNumeroOuPadrao(Leitor.rAtributo("versao=", "infNFe"), -1);
    if (versao == -1) throw Exception(QStringLiteral("Não encontrei o atributo: versao"));
    NFe.infNFe.SetVersao(versao);
    // The version tests of all later steps use the value the model gives back after SetVersao, not
    // the number parsed here.
    const double v = NFe.infNFe.Versao();

    lerIdentificacao(v);
    // lerItens overwrites Leitor.Arquivo with one item after another. The copy shares its bytes
    // with the original, so it costs little, and putting it back lets the level 1 searches of
    // lerTotaisEDemais see the whole text again.
    const QByteArray texto = Leitor.Arquivo;
    lerItens(v);
    Leitor.Arquivo = texto;
    lerTotaisEDemais(v);

    const Campos c(Leitor);
    // The step before leaves Grupo at the last group it looked for. The signature fields are read
    // straight from Grupo, so it has to be widened to the whole text again.
    Leitor.Grupo = Leitor.Arquivo;
    // The element name is part of the searched text, which ties the value to the URI written
    // directly after Reference and not to some other URI attribute.
    NFe.signature.URI = Leitor.rAtributo("Reference URI=");
    c.str(NFe.signature.DigestValue, "DigestValue");
    c.str(NFe.signature.SignatureValue, "SignatureValue");
    c.str(NFe.signature.X509Certificate, "X509Certificate");

    if (achou(Leitor.rExtrai(1, "infNFeSupl"))) {
        // Both may be written inside a CDATA section.
        auto semCDATA = [](QString t) {
            // The counts are the lengths of the two markers, 9 and 3. When a marker is absent the
            // count is 0 and nothing is removed, so "<![CDATA[abc]]>" and "abc" both give "abc".
            // Only the first of each marker is taken out.
            t.remove(t.indexOf(QLatin1String("<![CDATA[")), t.contains(QLatin1String("<![CDATA[")) ? 9 : 0);
            t.remove(t.indexOf(QLatin1String("]]>")), t.contains(QLatin1String("]]>")) ? 3 : 0);
            return t;
        };
        NFe.infNFeSupl.qrCode = semCDATA(c.str("qrCode"));
        NFe.infNFeSupl.urlChave = semCDATA(c.str("urlChave"));
    }

    // Level 1 searches the whole text, so the protocol is found wherever it stands. A document
    // without one leaves NFe.procNFe as it was.
    if (achou(Leitor.rExtrai(1, grupo("protNFe")))) {
        TProcNFe& p = NFe.procNFe;
        c.codigo(p.tpAmb, CodigoParaTipoAmbiente, "tpAmb");
        c.str(p.verAplic, "verAplic");
        c.str(p.chNFe, "chNFe");
        c.datHor(p.dhRecbto, "dhRecbto");
        c.str(p.nProt, "nProt");
        c.str(p.digVal, "digVal");
        c.inteiro(p.cStat, "cStat");
        c.str(p.xMotivo, "xMotivo");
    }
    return true;
}

// Reads the groups that come before the items. lerItem relies on it having run, because the
// default IPI code there depends on NFe.Ide.tpNF.
void TNFeR::lerIdentificacao(double v) {
    TLeitor& l = Leitor;
    const Campos c(l);

    if (achou(l.rExtrai(1, grupo("ide")))) {
        TIde& ide = NFe.Ide;
        c.inteiro(ide.cUF, "cUF");
        c.inteiro(ide.cNF, "cNF");
        // A code that reads as 0 is stored as -2, so after reading, the model can tell it from a
        // real number and never shows 0 here.
        if (ide.cNF == 0) ide.cNF = -2;
        c.str(ide.natOp, "natOp");
        c.codigo(ide.indPag, CodigoParaIndicadorPagamento, "indPag");
        c.inteiro(ide.modelo, "mod");
        c.inteiro(ide.serie, "serie");
        c.inteiro(ide.nNF, "nNF");
        // From version 3 on, issue and exit are date-times under other tag names. Before that they
        // are plain dates, and the exit time is an element of its own, so hSaiEnt is filled only
        // for the older layouts.
        if (v >= 3) {
            c.datHor(ide.dEmi, "dhEmi");
            c.datHor(ide.dSaiEnt, "dhSaiEnt");
        } else {
            c.dat(ide.dEmi, "dEmi");
            c.dat(ide.dSaiEnt, "dSaiEnt");
            c.hor(ide.hSaiEnt, "hSaiEnt");
        }
        c.codigo(ide.tpNF, CodigoParaTipoNFe, "tpNF");
        // Below version 3 the field is not touched and keeps the value the model already had. The
        // other version tests in this method work the same way.
        if (v >= 3) ide.idDest = c.codigo(CodigoParaDestinoOperacao, "idDest");
        c.inteiro(ide.cMunFG, "cMunFG");
        c.codigo(ide.tpImp, CodigoParaTipoImpressao, "tpImp");
        c.codigo(ide.tpEmis, CodigoParaTipoEmissao, "tpEmis");
        c.inteiro(ide.cDV, "cDV");
        c.codigo(ide.tpAmb, CodigoParaTipoAmbiente, "tpAmb");
        c.codigo(ide.finNFe, CodigoParaFinalidadeNFe, "finNFe");
        if (v >= 3) {
            c.codigo(ide.indFinal, CodigoParaConsumidorFinal, "indFinal");
            c.codigo(ide.indPres, CodigoParaPresencaComprador, "indPres");
        }
        c.codigo(ide.procEmi, CodigoParaProcessoEmissao, "procEmi");
        c.str(ide.verProc, "verProc");
        c.datHor(ide.dhCont, "dhCont");
        c.str(ide.xJust, "xJust");

        l.rExtrai(1, grupo("ide"));
        ide.NFref.Clear();
        // Whether a reference of that kind is written: most references are of one kind.
        auto escrito = [&](const Tag& tag) {
            // The content is trimmed here, so an element that is there but holds only blanks or
            // line breaks counts as not written, and its part of the reference is skipped.
            const QString texto = c.esp(tag);
            return !texto.isEmpty() && !trimBlanksAndControls(texto).isEmpty();
        };
        // Each NFref is searched in the ide fragment at level 1. The reads in the loop leave that
        // fragment alone, so occurrence i+1 is counted from the same text as occurrence i.
        for (int i = 1; achou(l.rExtrai(2, grupo("NFref"), i)); ++i) {
            TNFrefCollectionItem& ref = ide.NFref.Add();
            c.str(ref.refNFe, "refNFe");
            // The test only decides whether to read. The fields themselves come from the whole
            // NFref fragment, since refNF is not extracted as a level of its own.
            if (escrito("refNF")) {
                c.inteiro(ref.RefNF.cUF, "cUF");
                c.str(ref.RefNF.AAMM, "AAMM");
                c.str(ref.RefNF.CNPJ, "CNPJ");
                c.inteiro(ref.RefNF.modelo, "mod");
                c.inteiro(ref.RefNF.serie, "serie");
                c.inteiro(ref.RefNF.nNF, "nNF");
            }
            if (escrito("refNFP")) {
                c.inteiro(ref.RefNFP.cUF, "cUF");
                c.str(ref.RefNFP.AAMM, "AAMM");
                c.cnpjCpf(ref.RefNFP.CNPJCPF);
                c.str(ref.RefNFP.IE, "IE");
                // The model keeps this one as text, but it is read as an integer first, so leading
                // zeros are lost: "04" is stored as "4".
                ref.RefNFP.modelo = l.rCampo(tcInt, "mod").toString();
                c.inteiro(ref.RefNFP.serie, "serie");
                c.inteiro(ref.RefNFP.nNF, "nNF");
            }
            c.str(ref.refCTe, "refCTe");
            // There is no presence test for this kind. The element mod is looked up for each
            // reference, so the model code of a refNF or refNFP also passes through this
            // conversion, which stores its value whatever the success flag says.
            c.codigo(ref.RefECF.modelo, CodigoParaECFModRef, "mod");
            c.str(ref.RefECF.nECF, "nECF");
            c.str(ref.RefECF.nCOO, "nCOO");
        }
    }

    if (achou(l.rExtrai(1, grupo("emit")))) {
        TEmit& emitente = NFe.Emit;
        c.cnpjCpf(emitente.CNPJCPF);
        c.str(emitente.xNome, "xNome");
        c.str(emitente.xFant, "xFant");
        c.str(emitente.IE, "IE");
        c.str(emitente.IEST, "IEST");
        c.str(emitente.IM, "IM");
        c.str(emitente.CNAE, "CNAE");
        c.codigo(emitente.CRT, CodigoParaCRT, "CRT");
        // The address comes last because extracting it makes it the current Grupo: a read of an
        // issuer field after this line would search the address only.
        if (achou(l.rExtrai(2, grupo("enderEmit")))) lerEndereco(c, emitente.EnderEmit);
    }

    if (achou(l.rExtrai(1, grupo("avulsa")))) {
        TAvulsa& a = NFe.Avulsa;
        c.str(a.CNPJ, "CNPJ");
        c.str(a.xOrgao, "xOrgao");
        c.str(a.matr, "matr");
        c.str(a.xAgente, "xAgente");
        c.str(a.fone, "fone");
        c.str(a.UF, "UF");
        c.str(a.nDAR, "nDAR");
        c.dat(a.dEmi, "dEmi");
        c.de(a.vDAR, "vDAR");
        c.str(a.repEmi, "repEmi");
        c.dat(a.dPag, "dPag");
    }

    if (achou(l.rExtrai(1, grupo("dest")))) {
        TDest& dest = NFe.Dest;
        c.cnpjCpf(dest.CNPJCPF);
        if (v >= 3) dest.idEstrangeiro = c.str("idEstrangeiro");
        c.str(dest.xNome, "xNome");
        if (v >= 3) dest.indIEDest = c.codigo(CodigoParaindIEDest, "indIEDest");
        c.str(dest.IE, "IE");
        c.str(dest.ISUF, "ISUF");
        if (v >= 3) dest.IM = c.str("IM");
        c.str(dest.Email, "email");
        // Last in the group for the same reason as the issuer's address: the fields above belong
        // to dest itself and need it as the current Grupo.
        if (achou(l.rExtrai(2, grupo("enderDest")))) lerEndereco(c, dest.EnderDest);
    } else {
        // A document without a recipient still gets a definite taxpayer indicator instead of
        // whatever the model held before.
        NFe.Dest.indIEDest = inNaoContribuinte;
    }

    if (achou(l.rExtrai(1, grupo("retirada")))) lerLocal(c, NFe.Retirada);
    if (achou(l.rExtrai(1, grupo("entrega")))) lerLocal(c, NFe.Entrega);

    NFe.autXML.Clear();
    // The extraction in the loop condition sets Grupo, and the read in the body then takes the
    // CNPJ or CPF of exactly that occurrence.
    for (int i = 1; achou(l.rExtrai(1, grupo("autXML"), i)); ++i) NFe.autXML.Add().CNPJCPF = c.cnpjCpf();
}

// Replaces Leitor.Arquivo, Nivel[0] and Nivel[1] for each item and leaves them at the last one;
// the caller puts the whole text back.
void TNFeR::lerItens(double v) {
    // The items are cut one by one from the text between the first item and the totals,
    // each read on its own: a search never runs over the items already read.
    static constexpr QByteArrayView inicioItem = "<det nItem=";
    static constexpr QByteArrayView fimItem = "</det>";
    // Keeps the whole text alive while Leitor.Arquivo is overwritten in the loop. It shares the
    // original bytes and so their address, by which the reader recognises a text it has already
    // indexed.
    const QByteArray copia = Leitor.Arquivo;
    QByteArray restante;
    qsizetype inicioNoTexto = -1;  // where the item text starts in the whole text, when it is a piece of it
    const qsizetype primeiro = Leitor.posicaoDaTag(copia, inicioItem, 0);
    if (primeiro >= 0) {
        // The start tag is searched without its closing bracket, so one with attributes matches
        // too. Without a total the items may run to the end of the text.
        qsizetype total = reader_text::findBytes(copia, "<total", primeiro);
        if (total < 0) total = copia.size();
        restante = copia.mid(primeiro, total - primeiro);
        // Removing line breaks shifts the positions, so they no longer agree with the whole text.
        // In that case inicioNoTexto stays -1 and the item tags are found by a plain byte search.
        // Otherwise the piece is an unchanged range and the existing index can be used.
        if (restante.contains('\r')) restante.replace("\r\n", "");
        else inicioNoTexto = primeiro;
    }

    // The current item: from the first item start through its first end, from `desde` on.
    qsizetype desde = 0;
    // When the item text is a piece of the whole text, the tags are found through its index.
    auto busca = [&](QByteArrayView literal, qsizetype de) -> qsizetype {
        // Positions taken and returned are relative to restante in both branches, so the callers
        // need not know which kind of search was used.
        if (inicioNoTexto < 0) return reader_text::findBytes(restante, literal, de);
        const qsizetype p = Leitor.posicaoDaTag(copia, literal, inicioNoTexto + de);
        // The index covers the whole text, so a hit behind the item piece must count as absent.
        // With inicioNoTexto 1000 and a piece of 205 bytes, "</det>" found at 1199 is returned as
        // 199, since 199 + 6 just fits, while a hit at 1200 gives -1.
        return p < 0 || p - inicioNoTexto + literal.size() > restante.size() ? -1 : p - inicioNoTexto;
    };
    // Hands out a view into restante and moves desde behind it, so restante must not change while
    // items are being read. The view is empty when there is no further start tag, and also when a
    // start has no end tag, which ends the loop without reading that rest.
    auto proximoItem = [&](QByteArrayView& item) {
        item = {};
        const qsizetype a = busca(inicioItem, desde);
        if (a < 0) return;
        const qsizetype b = busca(fimItem, a);
        if (b < 0) return;
        item = QByteArrayView(restante).sliced(a, b + fimItem.size() - a);
        desde = b + fimItem.size();
    };

    NFe.Det.Clear();
    int indice = 0;
    QByteArrayView item;
    proximoItem(item);
    // A current item, when there is one, starts with "<det nItem=".
    while (!item.isEmpty()) {
        QByteArray arquivo;
        // Five bytes for the prefix "Item " plus the item itself, so that the two appends need a
        // single allocation.
        arquivo.reserve(5 + item.size());
        Leitor.Arquivo = arquivo.append("Item ", 5).append(item);
        // The start text is 11 bytes long, so the number begins at 12. In <det nItem="3"> the
        // closing quote is then found at 13 and the number is "3".
        const qsizetype n = inicioItem.size() + 1;  // after "nItem=" and its opening quote
        // Looks for the same quote the versao attribute uses. If none follows, everything up to
        // the item's end is taken as the number, and the conversion below raises EConvertError.
        const qsizetype fimN = item.indexOf(aspas_, n);
        const QString numero = QString::fromLatin1(item.sliced(n, (fimN < 0 ? item.size() : fimN) - n));
        const auto nItem = reader_text::textToInt(numero);
        // The written number is only checked to be a whole integer. It is not stored: the model
        // gets the item's position in the document instead.
        if (!nItem) throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(numero));
        // The item is its own det element: searched by its number written afresh, an item
        // numbered "03" or "+2" would miss it and read the fragment of the item before.
        Leitor.Nivel[0] = Leitor.Arquivo;
        // The address difference gives the item's position in the piece, and inicioNoTexto moves
        // it into the whole text. With that offset, searches inside the item are answered from the
        // index of the whole document instead of a new one for each item.
        if (inicioNoTexto >= 0) {
            Leitor.definirNivel(1, item.toByteArray(), copia, inicioNoTexto + (item.data() - restante.constData()));
        } else {
            // The piece is no range of the whole text here, so no offset can be given. Level and
            // Grupo are set by hand, as definirNivel does in the other branch.
            Leitor.Nivel[1] = item.toByteArray();
            Leitor.Grupo = Leitor.Nivel[1];
        }
        // Moves on before the item is read, which is possible because the reader already holds its
        // own copy of the current one. It must stay after the offset computed above, which still
        // needs the old view.
        proximoItem(item);

        TDetCollectionItem& det = NFe.Det.Add();
        // Numbered by position from 1: items written as 5 and 7 become 1 and 2.
        det.Prod.nItem = indice + 1;
        lerItem(det, v);
        ++indice;
    }
}

// Expects the item's det element at level 1 and as the current Grupo, as lerItens leaves it.
// Groups directly inside the item are level 2, and their parts follow at level 3 and 4.
void TNFeR::lerItem(TDetCollectionItem& det, double v) {
    TLeitor& l = Leitor;
    const Campos c(l);
    // Read first, while Grupo is still the whole item: this element belongs to det, and once prod
    // is extracted it would be out of reach.
    c.str(det.infAdProd, "infAdProd");

    TProd& p = det.Prod;
    // The result is kept because the plain fields below are read in either case. Without a prod,
    // Grupo holds the empty search result, and these reads find no element.
    const bool temProd = achou(l.rExtrai(2, grupo("prod")));
    c.str(p.cProd, "cProd");
    c.str(p.cEAN, "cEAN");
    c.str(p.xProd, "xProd");
    c.str(p.NCM, "NCM");
    c.str(p.CEST, "CEST");
    if (v >= 4) {
        c.codigo(p.indEscala, CodigoParaIndEscala, "indEscala");
        c.str(p.CNPJFab, "CNPJFab");
        c.str(p.cBenef, "cBenef");
    }
    c.str(p.EXTIPI, "EXTIPI");
    c.str(p.CFOP, "CFOP");
    c.str(p.uCom, "uCom");
    c.de4(p.qCom, "qCom");
    // The unit prices are doubles read with ten decimals, while quantities and totals are Currency
    // values.
    c.de10(p.vUnCom, "vUnCom");
    c.de(p.vProd, "vProd");
    c.str(p.cEANTrib, "cEANTrib");
    c.str(p.uTrib, "uTrib");
    c.de4(p.qTrib, "qTrib");
    c.de10(p.vUnTrib, "vUnTrib");
    c.de(p.vFrete, "vFrete");
    c.de(p.vSeg, "vSeg");
    c.de(p.vDesc, "vDesc");
    c.de(p.vOutro, "vOutro");
    // Read as a number and written back in the general form before conversion, so "1" and "1.00"
    // both reach it as "1".
    c.codigo(p.IndTot, CodigoParaIndicadorTotal, "indTot", tcDe2);
    c.str(p.xPed, "xPed");
    c.str(p.nItemPed, "nItemPed");
    c.str(p.nRECOPI, "nRECOPI");
    c.str(p.nFCI, "nFCI");

    // The groups below are searched in this item's prod only: without one, the level
    // still holds the previous item's.
    if (temProd) {
        p.NVE.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("NVE"), i)); ++i) p.NVE.Add().NVE = c.str("NVE");

        p.DI.Clear();
        // DI elements are counted inside prod at level 2. The adi loop only changes level 4 and
        // Grupo, so it does not disturb this count, but the DI's own fields have to be read before
        // it starts.
        for (int i = 1; achou(l.rExtrai(3, grupo("DI"), i)); ++i) {
            TDICollectionItem& di = p.DI.Add();
            c.str(di.nDi, "nDI");
            c.dat(di.dDi, "dDI");
            c.str(di.xLocDesemb, "xLocDesemb");
            c.str(di.UFDesemb, "UFDesemb");
            c.dat(di.dDesemb, "dDesemb");
            // Going through an integer drops leading zeros, so a code written "01" is converted as
            // "1". The same holds for tpIntermedio below.
            c.codigo(di.tpViaTransp, CodigoParaTipoViaTransp, "tpViaTransp", tcInt);
            c.de(di.vAFRMM, "vAFRMM");
            c.codigo(di.tpIntermedio, CodigoParaTipoIntermedio, "tpIntermedio", tcInt);
            c.cnpjCpf(di.CNPJ);
            c.str(di.UFTerceiro, "UFTerceiro");
            c.str(di.cExportador, "cExportador");
            di.adi.Clear();
            // Searched in the current DI at level 3, so each declaration gets only its own
            // additions, counted from 1 again.
            for (int j = 1; achou(l.rExtrai(4, grupo("adi"), j)); ++j) {
                TAdiCollectionItem& adi = di.adi.Add();
                c.inteiro(adi.nAdicao, "nAdicao");
                c.inteiro(adi.nSeqAdi, "nSeqAdic");
                c.str(adi.cFabricante, "cFabricante");
                c.de(adi.vDescDI, "vDescDI");
                c.str(adi.nDraw, "nDraw");
            }
        }

        p.detExport.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("detExport"), i)); ++i) {
            TdetExportCollectionItem& e = p.detExport.Add();
            c.str(e.nDraw, "nDraw");
            // The drawback number above belongs to detExport itself. The three fields below are
            // read only from an exportInd inside it and stay untouched when there is none.
            if (achou(l.rExtrai(4, grupo("exportInd")))) {
                c.str(e.nRE, "nRE");
                c.str(e.chNFe, "chNFe");
                c.de4(e.qExport, "qExport");
            }
        }

        p.rastro.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("rastro"), i)); ++i) {
            TrastroCollectionItem& r = p.rastro.Add();
            c.str(r.nLote, "nLote");
            c.de3(r.qLote, "qLote");
            c.dat(r.dFab, "dFab");
            c.dat(r.dVal, "dVal");
            c.str(r.cAgreg, "cAgreg");
        }

        if (achou(l.rExtrai(3, grupo("veicProd")))) {
            TveicProd& vp = p.veicProd;
            c.codigo(vp.tpOP, CodigoParaTipoOperacao, "tpOp");
            c.str(vp.chassi, "chassi");
            c.str(vp.cCor, "cCor");
            c.str(vp.xCor, "xCor");
            c.str(vp.pot, "pot");
            c.str(vp.Cilin, "cilin");
            c.str(vp.pesoL, "pesoL");
            c.str(vp.pesoB, "pesoB");
            c.str(vp.nSerie, "nSerie");
            c.str(vp.tpComb, "tpComb");
            c.str(vp.nMotor, "nMotor");
            c.str(vp.CMT, "CMT");
            c.str(vp.dist, "dist");
            c.inteiro(vp.anoMod, "anoMod");
            c.inteiro(vp.anoFab, "anoFab");
            c.str(vp.tpPint, "tpPint");
            c.inteiro(vp.tpVeic, "tpVeic");
            c.inteiro(vp.espVeic, "espVeic");
            c.str(vp.VIN, "VIN");
            c.codigo(vp.condVeic, CodigoParaCondicaoVeiculo, "condVeic");
            c.str(vp.cMod, "cMod");
            c.str(vp.cCorDENATRAN, "cCorDENATRAN");
            c.inteiro(vp.lota, "lota");
            c.inteiro(vp.tpRest, "tpRest");
        }

        p.med.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("med"), i)); ++i) {
            TmedCollectionItem& m = p.med.Add();
            c.str(m.cProdANVISA, "cProdANVISA");
            c.str(m.nLote, "nLote");
            c.de3(m.qLote, "qLote");
            c.dat(m.dFab, "dFab");
            c.dat(m.dVal, "dVal");
            c.de(m.vPMC, "vPMC");
        }

        p.arma.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("arma"), i)); ++i) {
            TarmaCollectionItem& a = p.arma.Add();
            c.codigo(a.tpArma, CodigoParaTipoArma, "tpArma");
            c.str(a.nSerie, "nSerie");
            c.str(a.nCano, "nCano");
            c.str(a.descr, "descr");
        }

        if (achou(l.rExtrai(3, grupo("comb")))) {
            TComb& cb = p.comb;
            c.inteiro(cb.cProdANP, "cProdANP");
            c.de4(cb.pMixGN, "pMixGN");
            c.str(cb.descANP, "descANP");
            c.de4(cb.pGLP, "pGLP");
            c.de4(cb.pGNn, "pGNn");
            c.de4(cb.pGNi, "pGNi");
            c.de(cb.vPart, "vPart");
            c.str(cb.CODIF, "CODIF");
            c.de4(cb.qTemp, "qTemp");
            c.str(cb.UFcons, "UFCons");
            // The same element fills two fields. This one is provisional: if an ICMSCons group
            // follows below, the value read there replaces it.
            c.str(cb.ICMSCons.UFcons, "UFCons");
            // This group and the ones after it are all level 4 and searched in comb at level 3, so
            // their order does not matter. Fields lying directly in comb must be read before the
            // first of them.
            if (achou(l.rExtrai(4, grupo("CIDE")))) {
                c.de4(cb.CIDE.qBCProd, "qBCProd");
                c.de4(cb.CIDE.vAliqProd, "vAliqProd");
                c.de(cb.CIDE.vCIDE, "vCIDE");
            }
            if (achou(l.rExtrai(4, grupo("encerrante")))) {
                c.inteiro(cb.encerrante.nBico, "nBico");
                c.inteiro(cb.encerrante.nBomba, "nBomba");
                c.inteiro(cb.encerrante.nTanque, "nTanque");
                c.de3(cb.encerrante.vEncIni, "vEncIni");
                c.de3(cb.encerrante.vEncFin, "vEncFin");
            }
            if (achou(l.rExtrai(4, grupo("ICMSComb")))) {
                c.de(cb.ICMS.vBCICMS, "vBCICMS");
                c.de(cb.ICMS.vICMS, "vICMS");
                c.de(cb.ICMS.vBCICMSST, "vBCICMSST");
                c.de(cb.ICMS.vICMSST, "vICMSST");
            }
            if (achou(l.rExtrai(4, grupo("ICMSInter")))) {
                c.de(cb.ICMSInter.vBCICMSSTDest, "vBCICMSSTDest");
                c.de(cb.ICMSInter.vICMSSTDest, "vICMSSTDest");
            }
            if (achou(l.rExtrai(4, grupo("ICMSCons")))) {
                c.de(cb.ICMSCons.vBCICMSSTCons, "vBCICMSSTCons");
                c.de(cb.ICMSCons.vICMSSTCons, "vICMSSTCons");
                c.str(cb.ICMSCons.UFcons, "UFCons");
            }
        }
    }

    // Outside the prod test, because imposto is searched in the item at level 1 and does not
    // depend on prod having been found.
    lerImposto(det);

    if (achou(l.rExtrai(2, grupo("impostoDevol")))) {
        c.de(det.pDevol, "pDevol");
        // Level 2 now holds impostoDevol, so the IPI found here is the one inside it and not the
        // IPI of the item's imposto.
        if (achou(l.rExtrai(3, grupo("IPI")))) det.vIPIDevol = c.de("vIPIDevol");
    }
}

// Expects the item at level 1. imposto becomes level 2 and each tax group level 3, so a missing
// tax does not affect the search for the next one and leaves its part of the model unchanged.
void TNFeR::lerImposto(TDetCollectionItem& det) {
    TLeitor& l = Leitor;
    const Campos c(l);
    TImposto& imp = det.Imposto;
    const bool temImposto = achou(l.rExtrai(2, grupo("imposto")));
    c.de(imp.vTotTrib, "vTotTrib");
    // As with prod: a missing imposto leaves the previous item's at its level.
    if (!temImposto) return;

    // The fields are looked up by name anywhere within ICMS, so the element that wraps them for a
    // given tax situation need not be known. Fields which that variant does not carry are simply
    // not found.
    if (achou(l.rExtrai(3, grupo("ICMS")))) {
        TICMS& i = imp.ICMS;
        c.codigo(i.orig, CodigoParaOrigemMercadoria, "orig");
        c.codigo(i.CST, CodigoParaCSTIcms, "CST");
        c.codigo(i.CSOSN, CodigoParaCSOSNIcms, "CSOSN", tcInt);
        c.codigo(i.modBC, CodigoParaDeterminacaoBaseIcms, "modBC");
        c.de(i.pRedBC, "pRedBC");
        c.de(i.vBC, "vBC");
        c.de(i.pICMS, "pICMS");
        c.de(i.vICMSOp, "vICMSOp");
        c.de4(i.pDif, "pDif");
        c.de(i.vICMSDif, "vICMSDif");
        c.de(i.vICMS, "vICMS");
        c.de(i.vBCFCP, "vBCFCP");
        c.de4(i.pFCP, "pFCP");
        c.de(i.vFCP, "vFCP");
        c.codigo(i.modBCST, CodigoParaDeterminacaoBaseIcmsST, "modBCST");
        c.de(i.pMVAST, "pMVAST");
        c.de(i.pRedBCST, "pRedBCST");
        c.de(i.vBCST, "vBCST");
        c.de(i.pICMSST, "pICMSST");
        c.de(i.vICMSST, "vICMSST");
        c.de(i.vBCFCPST, "vBCFCPST");
        c.de4(i.pFCPST, "pFCPST");
        c.de(i.vFCPST, "vFCPST");
        c.str(i.UFST, "UFST");
        c.de(i.pBCOp, "pBCOp");
        c.de(i.vBCSTRet, "vBCSTRet");
        c.de(i.vICMSSTRet, "vICMSSTRet");
        c.de(i.vICMSDeson, "vICMSDeson");
        c.de(i.vBCFCPSTRet, "vBCFCPSTRet");
        c.de4(i.pFCPSTRet, "pFCPSTRet");
        c.de(i.vFCPSTRet, "vFCPSTRet");
        c.de4(i.pST, "pST");
        c.codigo(i.motDesICMS, CodigoParaMotivoDesoneracaoICMS, "motDesICMS");
        c.de(i.pCredSN, "pCredSN");
        c.de(i.vCredICMSSN, "vCredICMSSN");
        c.de(i.vBCSTDest, "vBCSTDest");
        c.de(i.vICMSSTDest, "vICMSSTDest");
        c.de4(i.pRedBCEfet, "pRedBCEfet");
        c.de(i.vBCEfet, "vBCEfet");
        c.de4(i.pICMSEfet, "pICMSEfet");
        c.de(i.vICMSEfet, "vICMSEfet");
        // These two wrappers reuse ordinary CST codes with another meaning, so the code read above
        // is exchanged for a value of its own: 10 inside ICMSPart becomes cstPart10, and 60 inside
        // ICMSST becomes cstRep60. Other codes stay as read. CST must already be set, since the
        // extraction narrows Grupo.
        if (achou(l.rExtrai(4, grupo("ICMSPart")))) {
            if (i.CST == cst10) i.CST = cstPart10;
            if (i.CST == cst90) i.CST = cstPart90;
        } else if (achou(l.rExtrai(4, grupo("ICMSST")))) {
            if (i.CST == cst41) i.CST = cstRep41;
            if (i.CST == cst60) i.CST = cstRep60;
        }
    }

    if (achou(l.rExtrai(3, grupo("ICMSUFDest")))) {
        TICMSUFDest& u = imp.ICMSUFDest;
        c.de(u.vBCUFDest, "vBCUFDest");
        c.de(u.vBCFCPUFDest, "vBCFCPUFDest");
        c.de(u.pFCPUFDest, "pFCPUFDest");
        c.de(u.pICMSUFDest, "pICMSUFDest");
        c.de(u.pICMSInter, "pICMSInter");
        c.de(u.pICMSInterPart, "pICMSInterPart");
        c.de(u.vFCPUFDest, "vFCPUFDest");
        c.de(u.vICMSUFDest, "vICMSUFDest");
        c.de(u.vICMSUFRemet, "vICMSUFRemet");
    }

    if (achou(l.rExtrai(3, grupo("IPI")))) {
        TIPI& i = imp.IPI;
        c.str(i.clEnq, "clEnq");
        c.str(i.CNPJProd, "CNPJProd");
        c.str(i.cSelo, "cSelo");
        c.inteiro(i.qSelo, "qSelo");
        c.str(i.cEnq, "cEnq");
        // Sets a starting code from the direction of the invoice: 53 for an incoming one, 03 for
        // an outgoing one. It stands only when neither IPITrib nor IPINT is found below.
        if (NFe.Ide.tpNF == tnEntrada) i.CST = ipi53;
        if (NFe.Ide.tpNF == tnSaida) i.CST = ipi03;
        // Taken at level 3, so it is searched in imposto and takes the place of the IPI fragment.
        // The IPI fields above must be read before this, and the IPINT search below still works
        // because it starts from imposto as well.
        if (achou(l.rExtrai(3, grupo("IPITrib")))) {
            c.codigo(i.CST, CodigoParaCstIpi, "CST");
            c.de(i.vBC, "vBC");
            c.de4(i.qUnid, "qUnid");
            c.de4(i.vUnid, "vUnid");
            c.de(i.pIPI, "pIPI");
            c.de(i.vIPI, "vIPI");
        }
        // Comes after IPITrib, so if an item held both, the code given here would be the one kept.
        if (achou(l.rExtrai(3, grupo("IPINT")))) i.CST = c.codigo(CodigoParaCstIpi, "CST");
    }

    if (achou(l.rExtrai(3, grupo("II")))) {
        c.de(imp.II.vBc, "vBC");
        c.de(imp.II.vDespAdu, "vDespAdu");
        c.de(imp.II.vII, "vII");
        c.de(imp.II.vIOF, "vIOF");
    }

    if (achou(l.rExtrai(3, grupo("PIS")))) {
        c.codigo(imp.PIS.CST, CodigoParaCstPis, "CST");
        c.de(imp.PIS.vBC, "vBC");
        c.de(imp.PIS.pPIS, "pPIS");
        c.de(imp.PIS.vPIS, "vPIS");
        c.de4(imp.PIS.qBCProd, "qBCProd");
        c.de4(imp.PIS.vAliqProd, "vAliqProd");
    }

    if (achou(l.rExtrai(3, grupo("PISST")))) {
        c.de(imp.PISST.vBc, "vBC");
        c.de(imp.PISST.pPis, "pPIS");
        c.de4(imp.PISST.qBCProd, "qBCProd");
        c.de4(imp.PISST.vAliqProd, "vAliqProd");
        c.de(imp.PISST.vPIS, "vPIS");
    }

    if (achou(l.rExtrai(3, grupo("COFINS")))) {
        c.codigo(imp.COFINS.CST, CodigoParaCstCofins, "CST");
        c.de(imp.COFINS.vBC, "vBC");
        c.de(imp.COFINS.pCOFINS, "pCOFINS");
        c.de4(imp.COFINS.qBCProd, "qBCProd");
        c.de4(imp.COFINS.vAliqProd, "vAliqProd");
        c.de(imp.COFINS.vCOFINS, "vCOFINS");
    }

    if (achou(l.rExtrai(3, grupo("COFINSST")))) {
        c.de(imp.COFINSST.vBC, "vBC");
        c.de(imp.COFINSST.pCOFINS, "pCOFINS");
        c.de4(imp.COFINSST.qBCProd, "qBCProd");
        c.de4(imp.COFINSST.vAliqProd, "vAliqProd");
        c.de(imp.COFINSST.vCOFINS, "vCOFINS");
    }

    if (achou(l.rExtrai(3, grupo("ISSQN")))) {
        TISSQN& s = imp.ISSQN;
        c.de(s.vBC, "vBC");
        c.de(s.vAliq, "vAliq");
        c.de(s.vISSQN, "vISSQN");
        c.inteiro(s.cMunFG, "cMunFG");
        c.str(s.cListServ, "cListServ");
        c.codigo(s.cSitTrib, CodigoParaISSQNcSitTrib, "cSitTrib");
        c.de(s.vDeducao, "vDeducao");
        c.de(s.vOutro, "vOutro");
        c.de(s.vDescIncond, "vDescIncond");
        c.de(s.vDescCond, "vDescCond");
        c.de(s.vISSRet, "vISSRet");
        c.codigo(s.indISS, CodigoParaindISS, "indISS");
        c.str(s.cServico, "cServico");
        c.inteiro(s.cMun, "cMun");
        c.inteiro(s.cPais, "cPais");
        c.str(s.nProcesso, "nProcesso");
        c.codigo(s.indIncentivo, CodigoParaindIncentivo, "indIncentivo");
    }
}

// Needs the whole text back in Leitor.Arquivo, because the level 1 groups here lie behind the last
// item.
void TNFeR::lerTotaisEDemais(double v) {
    TLeitor& l = Leitor;
    const Campos c(l);

    if (achou(l.rExtrai(1, grupo("total")))) {
        if (achou(l.rExtrai(2, grupo("ICMSTot")))) {
            TICMSTot& t = NFe.Total.ICMSTot;
            c.de(t.vBC, "vBC");
            c.de(t.vICMS, "vICMS");
            c.de(t.vICMSDeson, "vICMSDeson");
            c.de(t.vFCPUFDest, "vFCPUFDest");
            c.de(t.vICMSUFDest, "vICMSUFDest");
            c.de(t.vICMSUFRemet, "vICMSUFRemet");
            c.de(t.vFCP, "vFCP");
            c.de(t.vBCST, "vBCST");
            c.de(t.vST, "vST");
            c.de(t.vFCPST, "vFCPST");
            c.de(t.vFCPSTRet, "vFCPSTRet");
            c.de(t.vProd, "vProd");
            c.de(t.vFrete, "vFrete");
            c.de(t.vSeg, "vSeg");
            c.de(t.vDesc, "vDesc");
            c.de(t.vII, "vII");
            c.de(t.vIPI, "vIPI");
            c.de(t.vIPIDevol, "vIPIDevol");
            c.de(t.vPIS, "vPIS");
            c.de(t.vCOFINS, "vCOFINS");
            c.de(t.vOutro, "vOutro");
            c.de(t.vNF, "vNF");
            c.de(t.vTotTrib, "vTotTrib");
        }
        if (achou(l.rExtrai(2, grupo("ISSQNtot")))) {
            TISSQNtot& t = NFe.Total.ISSQNtot;
            c.de(t.vServ, "vServ");
            c.de(t.vBC, "vBC");
            c.de(t.vISS, "vISS");
            c.de(t.vPIS, "vPIS");
            c.de(t.vCOFINS, "vCOFINS");
            // The older layouts stop at the five sums above; for them the remaining fields keep
            // the values the model had.
            if (v >= 3) {
                c.dat(t.dCompet, "dCompet");
                c.de(t.vDeducao, "vDeducao");
                c.de(t.vOutro, "vOutro");
                c.de(t.vDescIncond, "vDescIncond");
                c.de(t.vDescCond, "vDescCond");
                c.de(t.vISSRet, "vISSRet");
                c.codigo(t.cRegTrib, CodigoParaRegTribISSQN, "cRegTrib");
            }
        }
        if (achou(l.rExtrai(2, grupo("retTrib")))) {
            TretTrib& t = NFe.Total.retTrib;
            c.de(t.vRetPIS, "vRetPIS");
            c.de(t.vRetCOFINS, "vRetCOFINS");
            c.de(t.vRetCSLL, "vRetCSLL");
            c.de(t.vBCIRRF, "vBCIRRF");
            c.de(t.vIRRF, "vIRRF");
            c.de(t.vBCRetPrev, "vBCRetPrev");
            c.de(t.vRetPrev, "vRetPrev");
        }
    }

    if (achou(l.rExtrai(1, grupo("transp")))) {
        TTransp& t = NFe.Transp;
        c.codigo(t.modFrete, CodigoParaModalidadeFrete, "modFrete");
        c.str(t.vagao, "vagao");
        c.str(t.balsa, "balsa");
        if (achou(l.rExtrai(2, grupo("transporta")))) {
            c.cnpjCpf(t.Transporta.CNPJCPF);
            c.str(t.Transporta.xNome, "xNome");
            c.str(t.Transporta.IE, "IE");
            c.str(t.Transporta.xEnder, "xEnder");
            c.str(t.Transporta.xMun, "xMun");
            c.str(t.Transporta.UF, "UF");
        }
        if (achou(l.rExtrai(2, grupo("retTransp")))) {
            c.de(t.retTransp.vServ, "vServ");
            c.de(t.retTransp.vBCRet, "vBCRet");
            c.de(t.retTransp.pICMSRet, "pICMSRet");
            c.de(t.retTransp.vICMSRet, "vICMSRet");
            c.str(t.retTransp.CFOP, "CFOP");
            // Read as text and converted here, unlike the other town codes, which are read with
            // tcInt. Text that is not a whole integer raises EConvertError.
            t.retTransp.cMunFG = LeitorValue::text(c.str("cMunFG")).toInt();
        }
        if (achou(l.rExtrai(2, grupo("veicTransp")))) {
            c.str(t.veicTransp.placa, "placa");
            c.str(t.veicTransp.UF, "UF");
            c.str(t.veicTransp.RNTC, "RNTC");
        }
        t.Reboque.Clear();
        // Trailers are counted within transp at level 2. Each extraction replaces the previous
        // level 2 fragment, while transp itself stays at level 1 for the volumes that follow.
        for (int i = 1; achou(l.rExtrai(2, grupo("reboque"), i)); ++i) {
            TreboqueCollectionItem& r = t.Reboque.Add();
            c.str(r.placa, "placa");
            c.str(r.UF, "UF");
            c.str(r.RNTC, "RNTC");
        }
        t.Vol.Clear();
        for (int i = 1; achou(l.rExtrai(2, grupo("vol"), i)); ++i) {
            TVolCollectionItem& vol = t.Vol.Add();
            c.inteiro(vol.qVol, "qVol");
            c.str(vol.esp, "esp");
            c.str(vol.marca, "marca");
            c.str(vol.nVol, "nVol");
            c.de3(vol.pesoL, "pesoL");
            c.de3(vol.pesoB, "pesoB");
            vol.Lacres.Clear();
            // Each lacres element gives one seal. The search is limited to the volume at level 2,
            // so seals are not mixed between volumes, and the volume's own fields are read before
            // this loop changes Grupo.
            for (int j = 1; achou(l.rExtrai(3, grupo("lacres"), j)); ++j) vol.Lacres.Add().nLacre = c.str("nLacre");
        }
    }

    if (achou(l.rExtrai(1, grupo("cobr")))) {
        // Also level 1, so fat and the dup elements below are searched in the whole text. The cobr
        // group serves only as a condition: without it neither is read and the list of dup entries
        // is not cleared.
        if (achou(l.rExtrai(1, grupo("fat")))) {
            TFat& f = NFe.Cobr.Fat;
            c.str(f.nFat, "nFat");
            c.de(f.vOrig, "vOrig");
            c.de(f.vDesc, "vDesc");
            c.de(f.vLiq, "vLiq");
        }
        NFe.Cobr.Dup.Clear();
        for (int i = 1; achou(l.rExtrai(1, grupo("dup"), i)); ++i) {
            TDupCollectionItem& d = NFe.Cobr.Dup.Add();
            c.str(d.nDup, "nDup");
            c.dat(d.dVenc, "dVenc");
            c.de(d.vDup, "vDup");
        }
    }

    if (v >= 3) {
        NFe.pag.Clear();
        static constexpr TLeitor::NomeTag pag("pag"), detPag("detPag");
        // Points to the element that stands for one payment. In version 3 layouts pag itself
        // repeats; from version 4 on detPag repeats, and pag is read once for the change given
        // back. With v = 3.1 the loop counts pag, with v = 4 it counts detPag.
        const TLeitor::NomeTag* elemento = &pag;
        if (v >= 4) {
            if (achou(l.rExtrai(1, grupo("pag")))) NFe.pag.vTroco = c.de("vTroco");
            elemento = &detPag;
        }
        // Also at level 1, so the payments are counted over the whole text and not inside the pag
        // fragment read above.
        for (int i = 1; achou(l.rExtrai(1, *elemento, i)); ++i) {
            TpagCollectionItem& p = NFe.pag.Add();
            c.codigo(p.indPag, CodigoParaIndicadorPagamento, "indPag");
            c.codigo(p.tPag, CodigoParaFormaPagamento, "tPag");
            c.de(p.vPag, "vPag");
            // Searched in the current payment at level 1, so card data goes only to the payment
            // that carries it. The payment's own three fields are read before Grupo narrows to the
            // card.
            if (achou(l.rExtrai(2, grupo("card")))) {
                c.codigo(p.tpIntegra, CodigoParatpIntegra, "tpIntegra");
                c.str(p.CNPJ, "CNPJ");
                c.codigo(p.tBand, CodigoParaBandeiraCartao, "tBand");
                c.str(p.cAut, "cAut");
            }
        }
    }

    if (achou(l.rExtrai(1, grupo("infAdic")))) {
        TInfAdic& a = NFe.InfAdic;
        c.str(a.infAdFisco, "infAdFisco");
        c.str(a.infCpl, "infCpl");
        static constexpr TLeitor::NomeTag obsCont("obsCont"), obsFisco("obsFisco");
        // The two lists and the procRef loop each search level 2 under infAdic, which stays at
        // level 1 throughout. The plain texts above must come first, as these calls leave Grupo
        // elsewhere.
        lerObservacoes(l, obsCont, a.obsCont);
        lerObservacoes(l, obsFisco, a.obsFisco);
        a.procRef.Clear();
        for (int i = 1; achou(l.rExtrai(2, grupo("procRef"), i)); ++i) {
            TprocRefCollectionItem& p = a.procRef.Add();
            c.str(p.nProc, "nProc");
            c.codigo(p.indProc, CodigoParaIndicadorProcesso, "indProc");
        }
    }

    if (achou(l.rExtrai(1, grupo("exporta")))) {
        c.str(NFe.exporta.UFembarq, "UFEmbarq");
        c.str(NFe.exporta.xLocEmbarq, "xLocEmbarq");
        c.str(NFe.exporta.UFSaidaPais, "UFSaidaPais");
        c.str(NFe.exporta.xLocExporta, "xLocExporta");
        c.str(NFe.exporta.xLocDespacho, "xLocDespacho");
    }

    if (achou(l.rExtrai(1, grupo("compra")))) {
        c.str(NFe.compra.xNEmp, "xNEmp");
        c.str(NFe.compra.xPed, "xPed");
        c.str(NFe.compra.xCont, "xCont");
    }

    if (achou(l.rExtrai(1, grupo("cana")))) {
        TCana& cana = NFe.cana;
        c.str(cana.safra, "safra");
        c.str(cana.ref, "ref");
        // The three totals are doubles read with ten decimals, finer than the Currency amounts
        // that follow.
        c.de10(cana.qTotMes, "qTotMes");
        c.de10(cana.qTotAnt, "qTotAnt");
        c.de10(cana.qTotGer, "qTotGer");
        c.de(cana.vFor, "vFor");
        c.de(cana.vTotDed, "vTotDed");
        c.de(cana.vLiqFor, "vLiqFor");
        cana.fordia.Clear();
        for (int i = 1; achou(l.rExtrai(2, grupo("forDia"), i)); ++i) {
            TForDiaCollectionItem& f = cana.fordia.Add();
            // The day is an attribute of the forDia start tag, with which the fragment begins. A
            // value that is not a whole integer raises EConvertError.
            f.dia = LeitorValue::text(l.rAtributo("dia")).toInt();
            // Read with ten decimals but stored as Currency, which rounds to four: 1.23456 becomes
            // 1.2346.
            c.de(f.qtde, "qtde", tcDe10);
        }
        cana.deduc.Clear();
        for (int i = 1; achou(l.rExtrai(2, grupo("deduc"), i)); ++i) {
            TDeducCollectionItem& d = cana.deduc.Add();
            c.str(d.xDed, "xDed");
            c.de(d.vDed, "vDed");
        }
    }
}
