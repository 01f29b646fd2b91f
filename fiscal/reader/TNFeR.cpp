#include "fiscal/reader/TNFeR.h"

#include "fiscal/codes/qznConversao.h"
#include "fiscal/codes/qznConversaoNFe.h"
#include "fiscal/reader/ReaderText.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/Exception.h"

namespace {

// A field's tag name, its upper case and hash worked out when compiling rather than on
// every read.
struct Tag {
    template <size_t N>
    consteval Tag(const char (&literal)[N]) : nome(literal) {}
    TLeitor::NomeTag nome;
};

// Typed reads of the current fragment, named after the kinds they use.
class Campos {
public:
    explicit Campos(const TLeitor& leitor) : l_(leitor) {}

    QString str(const Tag& tag) const { return l_.rCampo(tcStr, tag.nome).toString(); }
    QString esp(const Tag& tag) const { return l_.rCampo(tcEsp, tag.nome).toString(); }
    int32_t inteiro(const Tag& tag) const { return l_.rCampo(tcInt, tag.nome).toInt(); }
    Currency de(const Tag& tag, TqznTipoCampo kind = tcDe2) const { return l_.rCampo(kind, tag.nome).toCurrency(); }
    Currency de3(const Tag& tag) const { return de(tag, tcDe3); }
    Currency de4(const Tag& tag) const { return de(tag, tcDe4); }
    double de10(const Tag& tag) const { return l_.rCampo(tcDe10, tag.nome).toDouble(); }
    TDateTime dat(const Tag& tag) const { return l_.rCampo(tcDat, tag.nome).toDateTime(); }
    TDateTime datHor(const Tag& tag) const { return l_.rCampo(tcDatHor, tag.nome).toDateTime(); }
    TDateTime hor(const Tag& tag) const { return l_.rCampo(tcHor, tag.nome).toDateTime(); }
    QString cnpjCpf() const { return l_.rCampoCNPJCPF(); }

    // The code text through a conversion; the value stands whatever the success flag.
    template <typename E>
    E codigo(E (*conversao)(bool&, QStringView), const Tag& tag, TqznTipoCampo kind = tcStr) const {
        bool ok = false;
        return conversao(ok, l_.rCampo(kind, tag.nome).toString());
    }

private:
    const TLeitor& l_;
};

// A group's name, worked out when compiling.
template <size_t N>
consteval TLeitor::NomeTag grupo(const char (&nome)[N]) {
    return TLeitor::NomeTag(nome);
}

bool achou(const QByteArray& fragmento) { return !fragmento.isEmpty(); }

void lerEndereco(const Campos& c, auto& ender) {
    ender.xLgr = c.str("xLgr");
    ender.nro = c.str("nro");
    ender.xCpl = c.str("xCpl");
    ender.xBairro = c.str("xBairro");
    ender.cMun = c.inteiro("cMun");
    ender.xMun = c.str("xMun");
    ender.UF = c.str("UF");
    ender.CEP = c.inteiro("CEP");
    ender.cPais = c.inteiro("cPais");
    if (ender.cPais == 0) ender.cPais = 1058;
    ender.xPais = c.str("xPais");
    if (ender.xPais.isEmpty()) ender.xPais = QStringLiteral("BRASIL");
    ender.fone = c.str("fone");
}

void lerLocal(const Campos& c, auto& local) {
    local.CNPJCPF = c.cnpjCpf();
    local.xLgr = c.str("xLgr");
    local.nro = c.str("nro");
    local.xCpl = c.str("xCpl");
    local.xBairro = c.str("xBairro");
    local.cMun = c.inteiro("cMun");
    local.xMun = c.str("xMun");
    local.UF = c.str("UF");
}

void lerObservacoes(TLeitor& l, const TLeitor::NomeTag& elemento, auto& lista) {
    const Campos c(l);
    lista.Clear();
    for (int i = 1; achou(l.rExtrai(2, elemento, i)); ++i) {
        auto& obs = lista.Add();
        obs.xCampo = l.rAtributo("xCampo");
        obs.xTexto = c.str("xTexto");
    }
}

}  // namespace

TNFeR::TNFeR(TNFe& nfe) : NFe(nfe) {}

bool TNFeR::LerXml() {
    Leitor.Grupo = Leitor.Arquivo;
    aspas_ = reader_text::findBytes(Leitor.Arquivo, "versao=\"") >= 0 ? '"' : '\'';

    NFe.infNFe.ID = Leitor.rAtributo("Id=", "infNFe");
    if (ApenasDigitos(NFe.infNFe.ID).isEmpty())
        throw Exception(QStringLiteral("Não encontrei o atributo: Id"));
    const double versao = TextoParaNumeroOuPadrao(Leitor.rAtributo("versao=", "infNFe"), -1);
    if (versao == -1) throw Exception(QStringLiteral("Não encontrei o atributo: versao"));
    NFe.infNFe.SetVersao(versao);
    const double v = NFe.infNFe.Versao();

    lerIdentificacao(v);
    const QByteArray texto = Leitor.Arquivo;
    lerItens(v);
    Leitor.Arquivo = texto;
    lerTotaisEDemais(v);

    const Campos c(Leitor);
    Leitor.Grupo = Leitor.Arquivo;
    NFe.signature.URI = Leitor.rAtributo("Reference URI=");
    NFe.signature.DigestValue = c.str("DigestValue");
    NFe.signature.SignatureValue = c.str("SignatureValue");
    NFe.signature.X509Certificate = c.str("X509Certificate");

    if (achou(Leitor.rExtrai(1, "infNFeSupl"))) {
        // Both may be written inside a CDATA section.
        auto semCDATA = [](QString t) {
            t.remove(t.indexOf(QLatin1String("<![CDATA[")), t.contains(QLatin1String("<![CDATA[")) ? 9 : 0);
            t.remove(t.indexOf(QLatin1String("]]>")), t.contains(QLatin1String("]]>")) ? 3 : 0);
            return t;
        };
        NFe.infNFeSupl.qrCode = semCDATA(c.str("qrCode"));
        NFe.infNFeSupl.urlChave = semCDATA(c.str("urlChave"));
    }

    if (achou(Leitor.rExtrai(1, grupo("protNFe")))) {
        TProcNFe& p = NFe.procNFe;
        p.tpAmb = c.codigo(CodigoParaTipoAmbiente, "tpAmb");
        p.verAplic = c.str("verAplic");
        p.chNFe = c.str("chNFe");
        p.dhRecbto = c.datHor("dhRecbto");
        p.nProt = c.str("nProt");
        p.digVal = c.str("digVal");
        p.cStat = c.inteiro("cStat");
        p.xMotivo = c.str("xMotivo");
    }
    return true;
}

void TNFeR::lerIdentificacao(double v) {
    TLeitor& l = Leitor;
    const Campos c(l);

    if (achou(l.rExtrai(1, grupo("ide")))) {
        TIde& ide = NFe.Ide;
        ide.cUF = c.inteiro("cUF");
        ide.cNF = c.inteiro("cNF");
        if (ide.cNF == 0) ide.cNF = -2;
        ide.natOp = c.str("natOp");
        ide.indPag = c.codigo(CodigoParaIndicadorPagamento, "indPag");
        ide.modelo = c.inteiro("mod");
        ide.serie = c.inteiro("serie");
        ide.nNF = c.inteiro("nNF");
        if (v >= 3) {
            ide.dEmi = c.datHor("dhEmi");
            ide.dSaiEnt = c.datHor("dhSaiEnt");
        } else {
            ide.dEmi = c.dat("dEmi");
            ide.dSaiEnt = c.dat("dSaiEnt");
            ide.hSaiEnt = c.hor("hSaiEnt");
        }
        ide.tpNF = c.codigo(CodigoParaTipoNFe, "tpNF");
        if (v >= 3) ide.idDest = c.codigo(CodigoParaDestinoOperacao, "idDest");
        ide.cMunFG = c.inteiro("cMunFG");
        ide.tpImp = c.codigo(CodigoParaTipoImpressao, "tpImp");
        ide.tpEmis = c.codigo(CodigoParaTipoEmissao, "tpEmis");
        ide.cDV = c.inteiro("cDV");
        ide.tpAmb = c.codigo(CodigoParaTipoAmbiente, "tpAmb");
        ide.finNFe = c.codigo(CodigoParaFinalidadeNFe, "finNFe");
        if (v >= 3) {
            ide.indFinal = c.codigo(CodigoParaConsumidorFinal, "indFinal");
            ide.indPres = c.codigo(CodigoParaPresencaComprador, "indPres");
        }
        ide.procEmi = c.codigo(CodigoParaProcessoEmissao, "procEmi");
        ide.verProc = c.str("verProc");
        ide.dhCont = c.datHor("dhCont");
        ide.xJust = c.str("xJust");

        l.rExtrai(1, grupo("ide"));
        ide.NFref.Clear();
        for (int i = 1; achou(l.rExtrai(2, grupo("NFref"), i)); ++i) {
            TNFrefCollectionItem& ref = ide.NFref.Add();
            ref.refNFe = c.str("refNFe");
            if (!trimBlanksAndControls(c.esp("refNF")).isEmpty()) {
                ref.RefNF.cUF = c.inteiro("cUF");
                ref.RefNF.AAMM = c.str("AAMM");
                ref.RefNF.CNPJ = c.str("CNPJ");
                ref.RefNF.modelo = c.inteiro("mod");
                ref.RefNF.serie = c.inteiro("serie");
                ref.RefNF.nNF = c.inteiro("nNF");
            }
            if (!trimBlanksAndControls(c.esp("refNFP")).isEmpty()) {
                ref.RefNFP.cUF = c.inteiro("cUF");
                ref.RefNFP.AAMM = c.str("AAMM");
                ref.RefNFP.CNPJCPF = c.cnpjCpf();
                ref.RefNFP.IE = c.str("IE");
                ref.RefNFP.modelo = l.rCampo(tcInt, "mod").toString();
                ref.RefNFP.serie = c.inteiro("serie");
                ref.RefNFP.nNF = c.inteiro("nNF");
            }
            ref.refCTe = c.str("refCTe");
            ref.RefECF.modelo = c.codigo(CodigoParaECFModRef, "mod");
            ref.RefECF.nECF = c.str("nECF");
            ref.RefECF.nCOO = c.str("nCOO");
        }
    }

    if (achou(l.rExtrai(1, grupo("emit")))) {
        TEmit& emitente = NFe.Emit;
        emitente.CNPJCPF = c.cnpjCpf();
        emitente.xNome = c.str("xNome");
        emitente.xFant = c.str("xFant");
        emitente.IE = c.str("IE");
        emitente.IEST = c.str("IEST");
        emitente.IM = c.str("IM");
        emitente.CNAE = c.str("CNAE");
        emitente.CRT = c.codigo(CodigoParaCRT, "CRT");
        if (achou(l.rExtrai(2, grupo("enderEmit")))) lerEndereco(c, emitente.EnderEmit);
    }

    if (achou(l.rExtrai(1, grupo("avulsa")))) {
        TAvulsa& a = NFe.Avulsa;
        a.CNPJ = c.str("CNPJ");
        a.xOrgao = c.str("xOrgao");
        a.matr = c.str("matr");
        a.xAgente = c.str("xAgente");
        a.fone = c.str("fone");
        a.UF = c.str("UF");
        a.nDAR = c.str("nDAR");
        a.dEmi = c.dat("dEmi");
        a.vDAR = c.de("vDAR");
        a.repEmi = c.str("repEmi");
        a.dPag = c.dat("dPag");
    }

    if (achou(l.rExtrai(1, grupo("dest")))) {
        TDest& dest = NFe.Dest;
        dest.CNPJCPF = c.cnpjCpf();
        if (v >= 3) dest.idEstrangeiro = c.str("idEstrangeiro");
        dest.xNome = c.str("xNome");
        if (v >= 3) dest.indIEDest = c.codigo(CodigoParaindIEDest, "indIEDest");
        dest.IE = c.str("IE");
        dest.ISUF = c.str("ISUF");
        if (v >= 3) dest.IM = c.str("IM");
        dest.Email = c.str("email");
        if (achou(l.rExtrai(2, grupo("enderDest")))) lerEndereco(c, dest.EnderDest);
    } else {
        NFe.Dest.indIEDest = inNaoContribuinte;
    }

    if (achou(l.rExtrai(1, grupo("retirada")))) lerLocal(c, NFe.Retirada);
    if (achou(l.rExtrai(1, grupo("entrega")))) lerLocal(c, NFe.Entrega);

    NFe.autXML.Clear();
    for (int i = 1; achou(l.rExtrai(1, grupo("autXML"), i)); ++i) NFe.autXML.Add().CNPJCPF = c.cnpjCpf();
}

void TNFeR::lerItens(double v) {
    // The items are cut one by one from the text between the first item and the totals,
    // each read on its own: a search never runs over the items already read.
    static constexpr QByteArrayView inicioItem = "<det nItem=";
    static constexpr QByteArrayView fimItem = "</det>";
    const QByteArray copia = Leitor.Arquivo;
    QByteArray restante;
    qsizetype inicioNoTexto = -1;  // where the item text starts in the whole text, when it is a piece of it
    const qsizetype primeiro = reader_text::findBytes(copia, inicioItem);
    if (primeiro >= 0) {
        qsizetype total = reader_text::findBytes(copia, "<total", primeiro);
        if (total < 0) total = copia.size();
        restante = copia.mid(primeiro, total - primeiro);
        if (restante.contains('\r')) restante.replace("\r\n", "");
        else inicioNoTexto = primeiro;
    }

    // The current item: from the first item start through its first end, from `desde` on.
    qsizetype desde = 0;
    // When the item text is a piece of the whole text, the tags are found through its index.
    auto busca = [&](QByteArrayView literal, qsizetype de) -> qsizetype {
        if (inicioNoTexto < 0) return reader_text::findBytes(restante, literal, de);
        const qsizetype p = Leitor.posicaoDaTag(copia, literal, inicioNoTexto + de);
        return p < 0 || p - inicioNoTexto + literal.size() > restante.size() ? -1 : p - inicioNoTexto;
    };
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
        arquivo.reserve(5 + item.size());
        Leitor.Arquivo = arquivo.append("Item ", 5).append(item);
        const qsizetype n = inicioItem.size() + 1;  // after "nItem=" and its opening quote
        const qsizetype fimN = item.indexOf(aspas_, n);
        const QString numero = QString::fromLatin1(item.sliced(n, (fimN < 0 ? item.size() : fimN) - n));
        const auto nItem = reader_text::textToInt(numero);
        if (!nItem) throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(numero));
        // The item is its own det element: searched by its number written afresh, an item
        // numbered "03" or "+2" would miss it and read the fragment of the item before.
        Leitor.Nivel[0] = Leitor.Arquivo;
        if (inicioNoTexto >= 0) {
            Leitor.definirNivel(1, item.toByteArray(), copia, inicioNoTexto + (item.data() - restante.constData()));
        } else {
            Leitor.Nivel[1] = item.toByteArray();
            Leitor.Grupo = Leitor.Nivel[1];
        }
        proximoItem(item);

        TDetCollectionItem& det = NFe.Det.Add();
        det.Prod.nItem = indice + 1;
        lerItem(det, v);
        ++indice;
    }
}

void TNFeR::lerItem(TDetCollectionItem& det, double v) {
    TLeitor& l = Leitor;
    const Campos c(l);
    det.infAdProd = c.str("infAdProd");

    TProd& p = det.Prod;
    const bool temProd = achou(l.rExtrai(2, grupo("prod")));
    p.cProd = c.str("cProd");
    p.cEAN = c.str("cEAN");
    p.xProd = c.str("xProd");
    p.NCM = c.str("NCM");
    p.CEST = c.str("CEST");
    if (v >= 4) {
        p.indEscala = c.codigo(CodigoParaIndEscala, "indEscala");
        p.CNPJFab = c.str("CNPJFab");
        p.cBenef = c.str("cBenef");
    }
    p.EXTIPI = c.str("EXTIPI");
    p.CFOP = c.str("CFOP");
    p.uCom = c.str("uCom");
    p.qCom = c.de4("qCom");
    p.vUnCom = c.de10("vUnCom");
    p.vProd = c.de("vProd");
    p.cEANTrib = c.str("cEANTrib");
    p.uTrib = c.str("uTrib");
    p.qTrib = c.de4("qTrib");
    p.vUnTrib = c.de10("vUnTrib");
    p.vFrete = c.de("vFrete");
    p.vSeg = c.de("vSeg");
    p.vDesc = c.de("vDesc");
    p.vOutro = c.de("vOutro");
    p.IndTot = c.codigo(CodigoParaIndicadorTotal, "indTot", tcDe2);
    p.xPed = c.str("xPed");
    p.nItemPed = c.str("nItemPed");
    p.nRECOPI = c.str("nRECOPI");
    p.nFCI = c.str("nFCI");

    // The groups below are searched in this item's prod only: without one, the level
    // still holds the previous item's.
    if (temProd) {
        p.NVE.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("NVE"), i)); ++i) p.NVE.Add().NVE = c.str("NVE");

        p.DI.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("DI"), i)); ++i) {
            TDICollectionItem& di = p.DI.Add();
            di.nDi = c.str("nDI");
            di.dDi = c.dat("dDI");
            di.xLocDesemb = c.str("xLocDesemb");
            di.UFDesemb = c.str("UFDesemb");
            di.dDesemb = c.dat("dDesemb");
            di.tpViaTransp = c.codigo(CodigoParaTipoViaTransp, "tpViaTransp", tcInt);
            di.vAFRMM = c.de("vAFRMM");
            di.tpIntermedio = c.codigo(CodigoParaTipoIntermedio, "tpIntermedio", tcInt);
            di.CNPJ = c.cnpjCpf();
            di.UFTerceiro = c.str("UFTerceiro");
            di.cExportador = c.str("cExportador");
            di.adi.Clear();
            for (int j = 1; achou(l.rExtrai(4, grupo("adi"), j)); ++j) {
                TAdiCollectionItem& adi = di.adi.Add();
                adi.nAdicao = c.inteiro("nAdicao");
                adi.nSeqAdi = c.inteiro("nSeqAdic");
                adi.cFabricante = c.str("cFabricante");
                adi.vDescDI = c.de("vDescDI");
                adi.nDraw = c.str("nDraw");
            }
        }

        p.detExport.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("detExport"), i)); ++i) {
            TdetExportCollectionItem& e = p.detExport.Add();
            e.nDraw = c.str("nDraw");
            if (achou(l.rExtrai(4, grupo("exportInd")))) {
                e.nRE = c.str("nRE");
                e.chNFe = c.str("chNFe");
                e.qExport = c.de4("qExport");
            }
        }

        p.rastro.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("rastro"), i)); ++i) {
            TrastroCollectionItem& r = p.rastro.Add();
            r.nLote = c.str("nLote");
            r.qLote = c.de3("qLote");
            r.dFab = c.dat("dFab");
            r.dVal = c.dat("dVal");
            r.cAgreg = c.str("cAgreg");
        }

        if (achou(l.rExtrai(3, grupo("veicProd")))) {
            TveicProd& vp = p.veicProd;
            vp.tpOP = c.codigo(CodigoParaTipoOperacao, "tpOp");
            vp.chassi = c.str("chassi");
            vp.cCor = c.str("cCor");
            vp.xCor = c.str("xCor");
            vp.pot = c.str("pot");
            vp.Cilin = c.str("cilin");
            vp.pesoL = c.str("pesoL");
            vp.pesoB = c.str("pesoB");
            vp.nSerie = c.str("nSerie");
            vp.tpComb = c.str("tpComb");
            vp.nMotor = c.str("nMotor");
            vp.CMT = c.str("CMT");
            vp.dist = c.str("dist");
            vp.anoMod = c.inteiro("anoMod");
            vp.anoFab = c.inteiro("anoFab");
            vp.tpPint = c.str("tpPint");
            vp.tpVeic = c.inteiro("tpVeic");
            vp.espVeic = c.inteiro("espVeic");
            vp.VIN = c.str("VIN");
            vp.condVeic = c.codigo(CodigoParaCondicaoVeiculo, "condVeic");
            vp.cMod = c.str("cMod");
            vp.cCorDENATRAN = c.str("cCorDENATRAN");
            vp.lota = c.inteiro("lota");
            vp.tpRest = c.inteiro("tpRest");
        }

        p.med.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("med"), i)); ++i) {
            TmedCollectionItem& m = p.med.Add();
            m.cProdANVISA = c.str("cProdANVISA");
            m.nLote = c.str("nLote");
            m.qLote = c.de3("qLote");
            m.dFab = c.dat("dFab");
            m.dVal = c.dat("dVal");
            m.vPMC = c.de("vPMC");
        }

        p.arma.Clear();
        for (int i = 1; achou(l.rExtrai(3, grupo("arma"), i)); ++i) {
            TarmaCollectionItem& a = p.arma.Add();
            a.tpArma = c.codigo(CodigoParaTipoArma, "tpArma");
            a.nSerie = c.str("nSerie");
            a.nCano = c.str("nCano");
            a.descr = c.str("descr");
        }

        if (achou(l.rExtrai(3, grupo("comb")))) {
            TComb& cb = p.comb;
            cb.cProdANP = c.inteiro("cProdANP");
            cb.pMixGN = c.de4("pMixGN");
            cb.descANP = c.str("descANP");
            cb.pGLP = c.de4("pGLP");
            cb.pGNn = c.de4("pGNn");
            cb.pGNi = c.de4("pGNi");
            cb.vPart = c.de("vPart");
            cb.CODIF = c.str("CODIF");
            cb.qTemp = c.de4("qTemp");
            cb.UFcons = c.str("UFCons");
            cb.ICMSCons.UFcons = c.str("UFCons");
            if (achou(l.rExtrai(4, grupo("CIDE")))) {
                cb.CIDE.qBCProd = c.de4("qBCProd");
                cb.CIDE.vAliqProd = c.de4("vAliqProd");
                cb.CIDE.vCIDE = c.de("vCIDE");
            }
            if (achou(l.rExtrai(4, grupo("encerrante")))) {
                cb.encerrante.nBico = c.inteiro("nBico");
                cb.encerrante.nBomba = c.inteiro("nBomba");
                cb.encerrante.nTanque = c.inteiro("nTanque");
                cb.encerrante.vEncIni = c.de3("vEncIni");
                cb.encerrante.vEncFin = c.de3("vEncFin");
            }
            if (achou(l.rExtrai(4, grupo("ICMSComb")))) {
                cb.ICMS.vBCICMS = c.de("vBCICMS");
                cb.ICMS.vICMS = c.de("vICMS");
                cb.ICMS.vBCICMSST = c.de("vBCICMSST");
                cb.ICMS.vICMSST = c.de("vICMSST");
            }
            if (achou(l.rExtrai(4, grupo("ICMSInter")))) {
                cb.ICMSInter.vBCICMSSTDest = c.de("vBCICMSSTDest");
                cb.ICMSInter.vICMSSTDest = c.de("vICMSSTDest");
            }
            if (achou(l.rExtrai(4, grupo("ICMSCons")))) {
                cb.ICMSCons.vBCICMSSTCons = c.de("vBCICMSSTCons");
                cb.ICMSCons.vICMSSTCons = c.de("vICMSSTCons");
                cb.ICMSCons.UFcons = c.str("UFCons");
            }
        }
    }

    lerImposto(det);

    if (achou(l.rExtrai(2, grupo("impostoDevol")))) {
        det.pDevol = c.de("pDevol");
        if (achou(l.rExtrai(3, grupo("IPI")))) det.vIPIDevol = c.de("vIPIDevol");
    }
}

void TNFeR::lerImposto(TDetCollectionItem& det) {
    TLeitor& l = Leitor;
    const Campos c(l);
    TImposto& imp = det.Imposto;
    const bool temImposto = achou(l.rExtrai(2, grupo("imposto")));
    imp.vTotTrib = c.de("vTotTrib");
    // As with prod: a missing imposto leaves the previous item's at its level.
    if (!temImposto) return;

    if (achou(l.rExtrai(3, grupo("ICMS")))) {
        TICMS& i = imp.ICMS;
        i.orig = c.codigo(CodigoParaOrigemMercadoria, "orig");
        i.CST = c.codigo(CodigoParaCSTIcms, "CST");
        i.CSOSN = c.codigo(CodigoParaCSOSNIcms, "CSOSN", tcInt);
        i.modBC = c.codigo(CodigoParaDeterminacaoBaseIcms, "modBC");
        i.pRedBC = c.de("pRedBC");
        i.vBC = c.de("vBC");
        i.pICMS = c.de("pICMS");
        i.vICMSOp = c.de("vICMSOp");
        i.pDif = c.de4("pDif");
        i.vICMSDif = c.de("vICMSDif");
        i.vICMS = c.de("vICMS");
        i.vBCFCP = c.de("vBCFCP");
        i.pFCP = c.de4("pFCP");
        i.vFCP = c.de("vFCP");
        i.modBCST = c.codigo(CodigoParaDeterminacaoBaseIcmsST, "modBCST");
        i.pMVAST = c.de("pMVAST");
        i.pRedBCST = c.de("pRedBCST");
        i.vBCST = c.de("vBCST");
        i.pICMSST = c.de("pICMSST");
        i.vICMSST = c.de("vICMSST");
        i.vBCFCPST = c.de("vBCFCPST");
        i.pFCPST = c.de4("pFCPST");
        i.vFCPST = c.de("vFCPST");
        i.UFST = c.str("UFST");
        i.pBCOp = c.de("pBCOp");
        i.vBCSTRet = c.de("vBCSTRet");
        i.vICMSSTRet = c.de("vICMSSTRet");
        i.vICMSDeson = c.de("vICMSDeson");
        i.vBCFCPSTRet = c.de("vBCFCPSTRet");
        i.pFCPSTRet = c.de4("pFCPSTRet");
        i.vFCPSTRet = c.de("vFCPSTRet");
        i.pST = c.de4("pST");
        i.motDesICMS = c.codigo(CodigoParaMotivoDesoneracaoICMS, "motDesICMS");
        i.pCredSN = c.de("pCredSN");
        i.vCredICMSSN = c.de("vCredICMSSN");
        i.vBCSTDest = c.de("vBCSTDest");
        i.vICMSSTDest = c.de("vICMSSTDest");
        i.pRedBCEfet = c.de4("pRedBCEfet");
        i.vBCEfet = c.de("vBCEfet");
        i.pICMSEfet = c.de4("pICMSEfet");
        i.vICMSEfet = c.de("vICMSEfet");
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
        u.vBCUFDest = c.de("vBCUFDest");
        u.vBCFCPUFDest = c.de("vBCFCPUFDest");
        u.pFCPUFDest = c.de("pFCPUFDest");
        u.pICMSUFDest = c.de("pICMSUFDest");
        u.pICMSInter = c.de("pICMSInter");
        u.pICMSInterPart = c.de("pICMSInterPart");
        u.vFCPUFDest = c.de("vFCPUFDest");
        u.vICMSUFDest = c.de("vICMSUFDest");
        u.vICMSUFRemet = c.de("vICMSUFRemet");
    }

    if (achou(l.rExtrai(3, grupo("IPI")))) {
        TIPI& i = imp.IPI;
        i.clEnq = c.str("clEnq");
        i.CNPJProd = c.str("CNPJProd");
        i.cSelo = c.str("cSelo");
        i.qSelo = c.inteiro("qSelo");
        i.cEnq = c.str("cEnq");
        if (NFe.Ide.tpNF == tnEntrada) i.CST = ipi53;
        if (NFe.Ide.tpNF == tnSaida) i.CST = ipi03;
        if (achou(l.rExtrai(3, grupo("IPITrib")))) {
            i.CST = c.codigo(CodigoParaCstIpi, "CST");
            i.vBC = c.de("vBC");
            i.qUnid = c.de4("qUnid");
            i.vUnid = c.de4("vUnid");
            i.pIPI = c.de("pIPI");
            i.vIPI = c.de("vIPI");
        }
        if (achou(l.rExtrai(3, grupo("IPINT")))) i.CST = c.codigo(CodigoParaCstIpi, "CST");
    }

    if (achou(l.rExtrai(3, grupo("II")))) {
        imp.II.vBc = c.de("vBC");
        imp.II.vDespAdu = c.de("vDespAdu");
        imp.II.vII = c.de("vII");
        imp.II.vIOF = c.de("vIOF");
    }

    if (achou(l.rExtrai(3, grupo("PIS")))) {
        imp.PIS.CST = c.codigo(CodigoParaCstPis, "CST");
        imp.PIS.vBC = c.de("vBC");
        imp.PIS.pPIS = c.de("pPIS");
        imp.PIS.vPIS = c.de("vPIS");
        imp.PIS.qBCProd = c.de4("qBCProd");
        imp.PIS.vAliqProd = c.de4("vAliqProd");
    }

    if (achou(l.rExtrai(3, grupo("PISST")))) {
        imp.PISST.vBc = c.de("vBC");
        imp.PISST.pPis = c.de("pPIS");
        imp.PISST.qBCProd = c.de4("qBCProd");
        imp.PISST.vAliqProd = c.de4("vAliqProd");
        imp.PISST.vPIS = c.de("vPIS");
    }

    if (achou(l.rExtrai(3, grupo("COFINS")))) {
        imp.COFINS.CST = c.codigo(CodigoParaCstCofins, "CST");
        imp.COFINS.vBC = c.de("vBC");
        imp.COFINS.pCOFINS = c.de("pCOFINS");
        imp.COFINS.qBCProd = c.de4("qBCProd");
        imp.COFINS.vAliqProd = c.de4("vAliqProd");
        imp.COFINS.vCOFINS = c.de("vCOFINS");
    }

    if (achou(l.rExtrai(3, grupo("COFINSST")))) {
        imp.COFINSST.vBC = c.de("vBC");
        imp.COFINSST.pCOFINS = c.de("pCOFINS");
        imp.COFINSST.qBCProd = c.de4("qBCProd");
        imp.COFINSST.vAliqProd = c.de4("vAliqProd");
        imp.COFINSST.vCOFINS = c.de("vCOFINS");
    }

    if (achou(l.rExtrai(3, grupo("ISSQN")))) {
        TISSQN& s = imp.ISSQN;
        s.vBC = c.de("vBC");
        s.vAliq = c.de("vAliq");
        s.vISSQN = c.de("vISSQN");
        s.cMunFG = c.inteiro("cMunFG");
        s.cListServ = c.str("cListServ");
        s.cSitTrib = c.codigo(CodigoParaISSQNcSitTrib, "cSitTrib");
        s.vDeducao = c.de("vDeducao");
        s.vOutro = c.de("vOutro");
        s.vDescIncond = c.de("vDescIncond");
        s.vDescCond = c.de("vDescCond");
        s.vISSRet = c.de("vISSRet");
        s.indISS = c.codigo(CodigoParaindISS, "indISS");
        s.cServico = c.str("cServico");
        s.cMun = c.inteiro("cMun");
        s.cPais = c.inteiro("cPais");
        s.nProcesso = c.str("nProcesso");
        s.indIncentivo = c.codigo(CodigoParaindIncentivo, "indIncentivo");
    }
}

void TNFeR::lerTotaisEDemais(double v) {
    TLeitor& l = Leitor;
    const Campos c(l);

    if (achou(l.rExtrai(1, grupo("total")))) {
        if (achou(l.rExtrai(2, grupo("ICMSTot")))) {
            TICMSTot& t = NFe.Total.ICMSTot;
            t.vBC = c.de("vBC");
            t.vICMS = c.de("vICMS");
            t.vICMSDeson = c.de("vICMSDeson");
            t.vFCPUFDest = c.de("vFCPUFDest");
            t.vICMSUFDest = c.de("vICMSUFDest");
            t.vICMSUFRemet = c.de("vICMSUFRemet");
            t.vFCP = c.de("vFCP");
            t.vBCST = c.de("vBCST");
            t.vST = c.de("vST");
            t.vFCPST = c.de("vFCPST");
            t.vFCPSTRet = c.de("vFCPSTRet");
            t.vProd = c.de("vProd");
            t.vFrete = c.de("vFrete");
            t.vSeg = c.de("vSeg");
            t.vDesc = c.de("vDesc");
            t.vII = c.de("vII");
            t.vIPI = c.de("vIPI");
            t.vIPIDevol = c.de("vIPIDevol");
            t.vPIS = c.de("vPIS");
            t.vCOFINS = c.de("vCOFINS");
            t.vOutro = c.de("vOutro");
            t.vNF = c.de("vNF");
            t.vTotTrib = c.de("vTotTrib");
        }
        if (achou(l.rExtrai(2, grupo("ISSQNtot")))) {
            TISSQNtot& t = NFe.Total.ISSQNtot;
            t.vServ = c.de("vServ");
            t.vBC = c.de("vBC");
            t.vISS = c.de("vISS");
            t.vPIS = c.de("vPIS");
            t.vCOFINS = c.de("vCOFINS");
            if (v >= 3) {
                t.dCompet = c.dat("dCompet");
                t.vDeducao = c.de("vDeducao");
                t.vOutro = c.de("vOutro");
                t.vDescIncond = c.de("vDescIncond");
                t.vDescCond = c.de("vDescCond");
                t.vISSRet = c.de("vISSRet");
                t.cRegTrib = c.codigo(CodigoParaRegTribISSQN, "cRegTrib");
            }
        }
        if (achou(l.rExtrai(2, grupo("retTrib")))) {
            TretTrib& t = NFe.Total.retTrib;
            t.vRetPIS = c.de("vRetPIS");
            t.vRetCOFINS = c.de("vRetCOFINS");
            t.vRetCSLL = c.de("vRetCSLL");
            t.vBCIRRF = c.de("vBCIRRF");
            t.vIRRF = c.de("vIRRF");
            t.vBCRetPrev = c.de("vBCRetPrev");
            t.vRetPrev = c.de("vRetPrev");
        }
    }

    if (achou(l.rExtrai(1, grupo("transp")))) {
        TTransp& t = NFe.Transp;
        t.modFrete = c.codigo(CodigoParaModalidadeFrete, "modFrete");
        t.vagao = c.str("vagao");
        t.balsa = c.str("balsa");
        if (achou(l.rExtrai(2, grupo("transporta")))) {
            t.Transporta.CNPJCPF = c.cnpjCpf();
            t.Transporta.xNome = c.str("xNome");
            t.Transporta.IE = c.str("IE");
            t.Transporta.xEnder = c.str("xEnder");
            t.Transporta.xMun = c.str("xMun");
            t.Transporta.UF = c.str("UF");
        }
        if (achou(l.rExtrai(2, grupo("retTransp")))) {
            t.retTransp.vServ = c.de("vServ");
            t.retTransp.vBCRet = c.de("vBCRet");
            t.retTransp.pICMSRet = c.de("pICMSRet");
            t.retTransp.vICMSRet = c.de("vICMSRet");
            t.retTransp.CFOP = c.str("CFOP");
            t.retTransp.cMunFG = LeitorValue::text(c.str("cMunFG")).toInt();
        }
        if (achou(l.rExtrai(2, grupo("veicTransp")))) {
            t.veicTransp.placa = c.str("placa");
            t.veicTransp.UF = c.str("UF");
            t.veicTransp.RNTC = c.str("RNTC");
        }
        t.Reboque.Clear();
        for (int i = 1; achou(l.rExtrai(2, grupo("reboque"), i)); ++i) {
            TreboqueCollectionItem& r = t.Reboque.Add();
            r.placa = c.str("placa");
            r.UF = c.str("UF");
            r.RNTC = c.str("RNTC");
        }
        t.Vol.Clear();
        for (int i = 1; achou(l.rExtrai(2, grupo("vol"), i)); ++i) {
            TVolCollectionItem& vol = t.Vol.Add();
            vol.qVol = c.inteiro("qVol");
            vol.esp = c.str("esp");
            vol.marca = c.str("marca");
            vol.nVol = c.str("nVol");
            vol.pesoL = c.de3("pesoL");
            vol.pesoB = c.de3("pesoB");
            vol.Lacres.Clear();
            for (int j = 1; achou(l.rExtrai(3, grupo("lacres"), j)); ++j) vol.Lacres.Add().nLacre = c.str("nLacre");
        }
    }

    if (achou(l.rExtrai(1, grupo("cobr")))) {
        if (achou(l.rExtrai(1, grupo("fat")))) {
            TFat& f = NFe.Cobr.Fat;
            f.nFat = c.str("nFat");
            f.vOrig = c.de("vOrig");
            f.vDesc = c.de("vDesc");
            f.vLiq = c.de("vLiq");
        }
        NFe.Cobr.Dup.Clear();
        for (int i = 1; achou(l.rExtrai(1, grupo("dup"), i)); ++i) {
            TDupCollectionItem& d = NFe.Cobr.Dup.Add();
            d.nDup = c.str("nDup");
            d.dVenc = c.dat("dVenc");
            d.vDup = c.de("vDup");
        }
    }

    if (v >= 3) {
        NFe.pag.Clear();
        static constexpr TLeitor::NomeTag pag("pag"), detPag("detPag");
        const TLeitor::NomeTag* elemento = &pag;
        if (v >= 4) {
            if (achou(l.rExtrai(1, grupo("pag")))) NFe.pag.vTroco = c.de("vTroco");
            elemento = &detPag;
        }
        for (int i = 1; achou(l.rExtrai(1, *elemento, i)); ++i) {
            TpagCollectionItem& p = NFe.pag.Add();
            p.indPag = c.codigo(CodigoParaIndicadorPagamento, "indPag");
            p.tPag = c.codigo(CodigoParaFormaPagamento, "tPag");
            p.vPag = c.de("vPag");
            if (achou(l.rExtrai(2, grupo("card")))) {
                p.tpIntegra = c.codigo(CodigoParatpIntegra, "tpIntegra");
                p.CNPJ = c.str("CNPJ");
                p.tBand = c.codigo(CodigoParaBandeiraCartao, "tBand");
                p.cAut = c.str("cAut");
            }
        }
    }

    if (achou(l.rExtrai(1, grupo("infAdic")))) {
        TInfAdic& a = NFe.InfAdic;
        a.infAdFisco = c.str("infAdFisco");
        a.infCpl = c.str("infCpl");
        static constexpr TLeitor::NomeTag obsCont("obsCont"), obsFisco("obsFisco");
        lerObservacoes(l, obsCont, a.obsCont);
        lerObservacoes(l, obsFisco, a.obsFisco);
        a.procRef.Clear();
        for (int i = 1; achou(l.rExtrai(2, grupo("procRef"), i)); ++i) {
            TprocRefCollectionItem& p = a.procRef.Add();
            p.nProc = c.str("nProc");
            p.indProc = c.codigo(CodigoParaIndicadorProcesso, "indProc");
        }
    }

    if (achou(l.rExtrai(1, grupo("exporta")))) {
        NFe.exporta.UFembarq = c.str("UFEmbarq");
        NFe.exporta.xLocEmbarq = c.str("xLocEmbarq");
        NFe.exporta.UFSaidaPais = c.str("UFSaidaPais");
        NFe.exporta.xLocExporta = c.str("xLocExporta");
        NFe.exporta.xLocDespacho = c.str("xLocDespacho");
    }

    if (achou(l.rExtrai(1, grupo("compra")))) {
        NFe.compra.xNEmp = c.str("xNEmp");
        NFe.compra.xPed = c.str("xPed");
        NFe.compra.xCont = c.str("xCont");
    }

    if (achou(l.rExtrai(1, grupo("cana")))) {
        TCana& cana = NFe.cana;
        cana.safra = c.str("safra");
        cana.ref = c.str("ref");
        cana.qTotMes = c.de10("qTotMes");
        cana.qTotAnt = c.de10("qTotAnt");
        cana.qTotGer = c.de10("qTotGer");
        cana.vFor = c.de("vFor");
        cana.vTotDed = c.de("vTotDed");
        cana.vLiqFor = c.de("vLiqFor");
        cana.fordia.Clear();
        for (int i = 1; achou(l.rExtrai(2, grupo("forDia"), i)); ++i) {
            TForDiaCollectionItem& f = cana.fordia.Add();
            f.dia = LeitorValue::text(l.rAtributo("dia")).toInt();
            f.qtde = c.de("qtde", tcDe10);
        }
        cana.deduc.Clear();
        for (int i = 1; achou(l.rExtrai(2, grupo("deduc"), i)); ++i) {
            TDeducCollectionItem& d = cana.deduc.Add();
            d.xDed = c.str("xDed");
            d.vDed = c.de("vDed");
        }
    }
}
