/*
 * Checks the document model in memory: its starting values, the types of its amounts, the order in
 * which VisitProperties reports its contents, and the ownership of nested lists. The visitor tests
 * go through Recorder, which turns each callback into a text line. Order is then checked by
 * comparing the positions of lines.
 */
#include "fiscal/model/qznNFe.h"
#include <gtest/gtest.h>
#include <QStringList>
#include <type_traits>

namespace {

// Flattens a model into "path=value" lines, lists as name[index].
class Recorder : public ModelVisitor {
public:
    // Besides the values, "{path" and "}path" mark a group, "[path#count" and "]path" a list.
    QStringList lines;
    QStringList skip;  // groups whose contents are skipped

    // Each kind of value has its own mark, so a value that arrives through the wrong callback
    // gives a different line: 2.5 is "F2.5" as Currency but "D2.5" as double.
    void text(const PropertyInfo& p, const QString& v) override { add(p, QStringLiteral("'%1'").arg(v)); }
    void int32(const PropertyInfo& p, int32_t v) override { add(p, QString::number(v)); }
    void fixed4(const PropertyInfo& p, Currency v) override { add(p, QStringLiteral("F") + v.toText()); }
    // Twelve significant digits are enough to show 1.2345678901 whole.
    void real(const PropertyInfo& p, double v) override { add(p, QStringLiteral("D") + QString::number(v, 'g', 12)); }
    void dateTime(const PropertyInfo& p, TDateTime v) override { add(p, QStringLiteral("T") + QString::number(v)); }
    void bytes(const PropertyInfo& p, const QByteArray& v) override { add(p, QStringLiteral("B") + QString::fromLatin1(v)); }
    void enumeration(const PropertyInfo& p, int ordinal) override { add(p, p.enumInfo->identifier(ordinal)); }
    bool beginGroup(const PropertyInfo& p, const ModelObject&) override
    {
        path.push_back(QString::fromLatin1(p.name));
        lines << QStringLiteral("{") + joined();
        // The path is extended and the opening line written before the answer is given, because
        // endGroup is called for a skipped group too and takes the same part off again.
        return !skip.contains(joined());
    }
    void endGroup(const PropertyInfo&, const ModelObject&) override
    {
        lines << QStringLiteral("}") + joined();
        path.pop_back();
    }
    bool beginList(const PropertyInfo& p, const ModelCollectionBase& list) override
    {
        path.push_back(QString::fromLatin1(p.name));
        lines << QStringLiteral("[%1#%2").arg(joined()).arg(list.Count());
        return true;
    }
    bool beginItem(const ModelCollectionBase&, int index, const ModelObject&) override
    {
        // The index goes onto the list's own path part, so "Det" becomes "Det[0]" and values
        // inside read "Det[0].Prod.nItem".
        path.back() += QStringLiteral("[%1]").arg(index);
        return true;
    }
    void endItem(const ModelCollectionBase&, int, const ModelObject&) override
    {
        // Cuts the index off again, ready for the next item. Lists nested in the item have removed
        // their own parts by now, so the last part is once more the one beginItem changed.
        path.back() = path.back().left(path.back().indexOf(u'['));
    }
    void endList(const PropertyInfo&, const ModelCollectionBase&) override
    {
        lines << QStringLiteral("]") + joined();
        path.pop_back();
    }

    QString joined() const { return path.join(u'.'); }
    // Gives -1 for a line that was not recorded.
    int indexOf(const QString& line) const { return static_cast<int>(lines.indexOf(line)); }

private:
    QStringList path;
    void add(const PropertyInfo& p, const QString& v)
    {
        QStringList full = path;
        full << QString::fromLatin1(p.name);
        lines << full.join(u'.') + u'=' + v;
    }
};

Recorder record(const TNFe& nfe, QStringList skip = {})
{
    Recorder r;
    r.skip = skip;
    nfe.VisitProperties(r);
    return r;
}

TEST(Model, FreshDocumentHasItsStartingValues)
{
    TNFe nfe;
    EXPECT_EQ(nfe.Det.Count(), 0);
    EXPECT_EQ(nfe.pag.Count(), 0);
    EXPECT_EQ(nfe.pag.vTroco, Currency());
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, "BRASIL");
    EXPECT_EQ(nfe.infNFe.Versao(), 2.00);
    EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
    EXPECT_EQ(nfe.Ide.tpAmb, taProducao);
    EXPECT_EQ(nfe.Ide.dEmi, 0);
    // Items also get starting values of their own when Add creates them.
    EXPECT_EQ(nfe.Det.Add().Prod.indEscala, ieNenhum);
    EXPECT_EQ(nfe.pag.Add().indPag, ipNenhum);
    // The starting address belongs to the document, not to the address classes.
    EXPECT_EQ(TenderEmit().cPais, 0);
}

TEST(Model, VersionReadsAsTwoUntilSetToAPositiveNumber)
{
    TInfNFe inf;
    // Zero and negative numbers can be stored, but they read back as 2.00.
    for (const auto& [stored, read] : {std::pair{0.0, 2.00}, {-1.0, 2.00}, {3.1, 3.1}, {4.0, 4.0}}) {
        inf.SetVersao(stored);
        EXPECT_EQ(inf.Versao(), read) << stored;
    }
}

TEST(Model, AmountsAreFixedPointExceptTheFiveDoubles)
{
    // These checks run at compile time, so changing the type of one of these fields stops the
    // build.
    static_assert(std::is_same_v<decltype(TProd::vUnCom), double>);
    static_assert(std::is_same_v<decltype(TProd::vUnTrib), double>);
    static_assert(std::is_same_v<decltype(TCana::qTotMes), double>);
    static_assert(std::is_same_v<decltype(TCana::qTotAnt), double>);
    static_assert(std::is_same_v<decltype(TCana::qTotGer), double>);
    static_assert(std::is_same_v<decltype(TProd::qCom), Currency>);
    static_assert(std::is_same_v<decltype(TForDiaCollectionItem::qtde), Currency>);
    static_assert(std::is_same_v<decltype(TpagCollection::vTroco), Currency>);
    static_assert(!std::is_copy_constructible_v<TNFe> && !std::is_copy_assignable_v<TNFe>);
    static_assert(!std::is_copy_constructible_v<TDetCollection>);

    int doubles = 0;
    // A std::function, because the lambda calls itself. It counts by place and not by class: a
    // class reached by two paths has its doubles counted twice. The recursion ends only as long as
    // no class contains itself.
    std::function<void(const ClassInfo&)> walk = [&](const ClassInfo& c) {
        for (const PropertyInfo& p : c.properties) {
            doubles += p.kind == PropertyKind::Double;
            if (p.classInfo)
                walk(*p.classInfo);
        }
        // The items of a list are described by itemClass and not among its properties, so they
        // need a step of their own.
        if (c.itemClass)
            walk(*c.itemClass);
    };
    walk(TNFe::staticClassInfo());
    EXPECT_EQ(doubles, 6);  // the five amounts and infNFe.Versao
}

TEST(Model, VisitorWalksEveryPropertyInDeclarationOrder)
{
    // Values are set at several depths, with two Det items and lists inside items, so that indexes
    // and nesting show in the recorded paths.
    TNFe nfe;
    nfe.infNFe.SetVersao(4.0);
    nfe.Ide.cNF = 42;
    nfe.Ide.NFref.Add().refNFe = QStringLiteral("chave");
    TDetCollectionItem& det = nfe.Det.Add();
    det.Prod.nItem = 1;
    det.Prod.vUnCom = 1.2345678901;
    det.Prod.qCom = Currency::fromDouble(2.5);
    det.Prod.rastro.Add().nLote = QStringLiteral("L1");
    nfe.Det.Add().Prod.nItem = 2;
    nfe.pag.vTroco = Currency::fromDouble(0.5);
    TpagCollectionItem& pag = nfe.pag.Add();
    pag.tPag = fpCartaoCredito;
    pag.tBand = bcElo;
    pag.tpIntegra = tiPagIntegrado;

    const Recorder r = record(nfe);

    QStringList top;
    // An opening line without a dot belongs to a direct member of the document. Dropping the
    // bracket and the count turns "[Det#2" into "Det".
    for (const QString& line : r.lines)
        if ((line.startsWith(u'{') || line.startsWith(u'[')) && !line.contains(u'.'))
            top << line.mid(1).section(u'#', 0, 0);
    EXPECT_EQ(top, QStringList({"infNFe", "Ide", "Emit", "Avulsa", "Dest", "Retirada", "Entrega", "autXML", "Det",
                                "Total", "Transp", "Cobr", "pag", "InfAdic", "exporta", "compra", "cana",
                                "infNFeSupl", "signature", "procNFe"}));

    // Some of these were never set, such as Ide.dEmi and veicProd.tpOP: the visitor reports
    // starting values as well.
    for (const char* expected : {"infNFe.Versao=D4", "Ide.cNF=42", "Ide.NFref[0].refNFe='chave'",
                                 "Emit.CRT=crtRegimeNormal", "Emit.EnderEmit.cPais=1058",
                                 "Det[0].Prod.vUnCom=D1.2345678901", "Det[0].Prod.qCom=F2.5",
                                 "Det[0].Prod.rastro[0].nLote='L1'", "Det[1].Prod.nItem=2",
                                 "pag.vTroco=F0.5", "pag[0].tPag=fpCartaoCredito", "pag[0].tBand=bcElo",
                                 "pag[0].tpIntegra=tiPagIntegrado", "pag[0].indPag=ipNenhum",
                                 "Det[0].Prod.veicProd.tpOP=toVendaConcessionaria", "Ide.dEmi=T0"})
        EXPECT_GE(r.indexOf(QString::fromLatin1(expected)), 0) << expected;

    // Declaration order inside a group, an item's nested lists inside the item, the list's own
    // property before its items.
    EXPECT_LT(r.indexOf("Ide.cUF=0"), r.indexOf("Ide.cNF=42"));
    // The list is visited at its own place among the fields of Ide, not after them.
    EXPECT_LT(r.indexOf("Ide.NFref[0].refNFe='chave'"), r.indexOf("Ide.tpImp=tiSemGeracao"));
    EXPECT_LT(r.indexOf("Det[0].Prod.cProd=''"), r.indexOf("Det[0].Prod.nItem=1"));
    EXPECT_LT(r.indexOf("Det[0].Prod.rastro[0].nLote='L1'"), r.indexOf("Det[0].Prod.veicProd.tpOP=toVendaConcessionaria"));
    EXPECT_LT(r.indexOf("Det[0].infAdProd=''"), r.indexOf("Det[1].Prod.cProd=''"));
    EXPECT_LT(r.indexOf("[pag#1"), r.indexOf("pag.vTroco=F0.5"));
    EXPECT_LT(r.indexOf("pag.vTroco=F0.5"), r.indexOf("pag[0].indPag=ipNenhum"));
    EXPECT_LT(r.indexOf("pag[0].cAut=''"), r.indexOf("]pag"));
    EXPECT_GE(r.indexOf("[autXML#0"), 0);
    // An empty list still opens and closes, on two neighbouring lines.
    EXPECT_EQ(r.indexOf("[autXML#0") + 1, r.indexOf("]autXML"));
}

TEST(Model, VisitorCanSkipAGroupAndStillClosesIt)
{
    TNFe nfe;
    const Recorder r = record(nfe, {"Emit"});
    // Neighbouring lines mean that nothing inside the group was visited.
    EXPECT_EQ(r.indexOf("{Emit") + 1, r.indexOf("}Emit"));
    EXPECT_LT(r.indexOf("Emit.CRT=crtRegimeNormal"), 0);
    // Skipping one group leaves the next one untouched.
    EXPECT_GE(r.indexOf("Avulsa.CNPJ=''"), 0);
}

TEST(Model, ListsOwnTheirItemsAndTheItemsTheirNestedLists)
{
    auto nfe = std::make_unique<TNFe>();
    // Builds lists three levels deep: each Det item holds a DI with two adi entries, and each
    // volume holds one entry in Lacres.
    for (int i = 0; i < 3; ++i) {
        TDetCollectionItem& det = nfe->Det.Add();
        det.Prod.nItem = i + 1;
        TDICollectionItem& di = det.Prod.DI.Add();
        di.adi.Add().nAdicao = i;
        di.adi.Add();
        det.Prod.med.Add();
        nfe->Transp.Vol.Add().Lacres.Add().nLacre = QString::number(i);
    }
    EXPECT_EQ(nfe->Det.GetItem(2).Prod.nItem, 3);
    EXPECT_EQ(nfe->Det[1].Prod.DI[0].adi.Count(), 2);
    int soma = 0;
    for (const TDetCollectionItem& det : nfe->Det)
        soma += det.Prod.nItem;
    // The items carry the numbers 1, 2 and 3, which add up to 6.
    EXPECT_EQ(soma, 6);
    // With three items the valid indexes are 0 to 2; one past the end and a negative one both
    // throw.
    EXPECT_THROW(nfe->Det.GetItem(3), EListError);
    EXPECT_THROW(nfe->Det.GetItem(-1), EListError);

    // Clears a list whose items own lists themselves, before the whole document is released with
    // the rest still filled.
    nfe->Transp.Vol.Clear();
    EXPECT_EQ(nfe->Transp.Vol.Count(), 0);
    nfe.reset();  // the sanitizer build reports anything left behind
}

}  // namespace
