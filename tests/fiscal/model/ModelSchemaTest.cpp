// Every layout element the model claims to carry must exist in the public 4.00 schema, and
// every element of a group the model carries must have its property, except the listed ones
// (newer than the model, or not carried by this system).
#include "LayoutSchema.h"
#include "fiscal/model/qznNFe.h"
#include <gtest/gtest.h>
#include <QSet>

namespace {

// Walks the class descriptions of the model alongside the schema. walk collects the groups met and
// the elements claimed, checkCoverage then looks for elements nobody claimed. It has to run after
// the last walk, or claims still to come would be reported as uncovered.
class SchemaWalk {
public:
    explicit SchemaWalk(const LayoutSchema& xsd) : xsd_(xsd) {}

    void walk(const ClassInfo& c, QString path)
    {
        // A class with its own layoutPath replaces the path it was reached by, and its children
        // are then looked up below the new path.
        if (c.layoutPath)
            path = QString::fromLatin1(c.layoutPath);
        const QStringList places = expand(path);
        // A list whose items are its own elements is checked through its item class.
        if (!c.itemClass || c.itemElement)
            for (const QString& place : places)
                groups_.append({QString::fromLatin1(c.name), place});
        for (const PropertyInfo& p : c.properties) {
            // A property without an element has no place in the layout, so it claims nothing.
            if (!p.element)
                continue;
            const QString element = QString::fromLatin1(p.element);
            // The element text may name alternatives, as in "A|B". Each one is a claim of its own
            // and has to exist.
            for (const QString& alternative : element.split(u'|'))
                claim(c, p, places, alternative);
            // With alternatives there is no single path to descend into, so only a plain element
            // leads on to the child class.
            if (p.classInfo && !element.contains(u'|'))
                walkChild(*p.classInfo, path + u'/' + element);
        }
    }

    QStringList missing;    // claims the schema lacks
    QStringList uncovered;  // schema elements without a property: "Class:element"

    void checkCoverage()
    {
        for (const auto& [cls, place] : groups_) {
            for (const QString& child : xsd_.children(place)) {
                const QString full = place + u'/' + child;
                bool covered = false;
                // A claim further down also covers the elements above it: "a/b/c" covers child b
                // of a. The slash in the prefix keeps "a/bc" from covering "a/b".
                for (const QString& c : claims_)
                    covered = covered || c == full || c.startsWith(full + u'/');
                if (!covered)
                    uncovered << cls + u':' + child;
            }
        }
        // A class placed at several paths reports the same "Class:element" once for each, so
        // repeats are dropped.
        uncovered.removeDuplicates();
    }

private:
    const LayoutSchema& xsd_;
    QList<std::pair<QString, QString>> groups_;
    QSet<QString> claims_;

    void walkChild(const ClassInfo& c, const QString& path)
    {
        walk(c, path);
        if (c.itemClass) {
            // With an itemElement the items sit one level below the list; without one they share
            // the path of the list.
            const QString item = c.itemElement ? path + u'/' + QString::fromLatin1(c.itemElement) : path;
            walk(*c.itemClass, item);
        }
    }

    QStringList expand(const QString& path) const
    {
        if (!path.endsWith(QStringLiteral("/*")))
            return {path};
        const QString base = path.left(path.size() - 2);
        QStringList out;
        // Names starting with "@" are attributes and cannot hold a group.
        for (const QString& child : xsd_.children(base))
            if (!child.startsWith(u'@') && xsd_.exists(base + u'/' + child))
                out << base + u'/' + child;
        return out;
    }

    void claim(const ClassInfo& c, const PropertyInfo& p, const QStringList& places, const QString& relative)
    {
        const QString name = relative.section(u'/', -1);
        // Splits a relative path into parent and name: "a/b" gives "/a" and "b", a plain "b" gives
        // an empty parent.
        const QString under = relative.contains(u'/') ? u'/' + relative.section(u'/', 0, -2) : QString();
        bool found = false;
        for (const QString& place : places) {
            const bool here = name == u"*" ? !xsd_.children(place + under).isEmpty()
                                           : xsd_.children(place + under).contains(name);
            if (here) {
                found = true;
                claims_.insert(place + u'/' + relative.section(u'/', 0, name == u"*" ? -2 : -1));
            }
        }
        // One place that has the element is enough, because the groups matched by a wildcard need
        // not all hold the same elements.
        if (!found)
            missing << QStringLiteral("%1.%2 -> %3").arg(c.name, p.name, relative);
    }
};

TEST(ModelSchema, ThePropertiesMatchThe400LayoutSaveTheListedElements)
{
    const LayoutSchema& xsd = LayoutSchema::nfe400();
    ASSERT_TRUE(xsd.exists("TNFe/infNFe/ide"));
    SchemaWalk walk(xsd);
    walk.walk(TNFe::staticClassInfo(), QStringLiteral("TNFe"));
    walk.walk(TProcNFe::staticClassInfo(), QString());
    walk.checkCoverage();

    EXPECT_TRUE(walk.missing.isEmpty()) << walk.missing.join(u'\n').toStdString();

    const QStringList exceptions = {
        // Groups and fields newer than the model.
        "TInfNFe:infIntermed", "TInfNFe:infRespTec", "TInfNFe:infSolicNFF", "TIde:indIntermed",
        "TNFrefCollectionItem:refNFeSig",
        "TRetirada:xNome", "TRetirada:CEP", "TRetirada:cPais", "TRetirada:xPais", "TRetirada:fone",
        "TRetirada:email", "TRetirada:IE",
        "TEntrega:xNome", "TEntrega:CEP", "TEntrega:cPais", "TEntrega:xPais", "TEntrega:fone",
        "TEntrega:email", "TEntrega:IE",
        "TDetCollectionItem:obsItem",
        "TProd:cBarra", "TProd:gCred", "TProd:cBarraTrib", "TProd:infProdNFF", "TProd:infProdEmb",
        "TmedCollectionItem:xMotivoIsencao", "TComb:pBio", "TComb:origComb",
        "TICMS:qBCMono", "TICMS:adRemICMS", "TICMS:vICMSMono", "TICMS:vICMSSTDeson", "TICMS:motDesICMSST",
        "TICMS:qBCMonoReten", "TICMS:adRemICMSReten", "TICMS:vICMSMonoReten", "TICMS:pRedAdRem",
        "TICMS:motRedAdRem", "TICMS:indDeduzDeson", "TICMS:cBenefRBC", "TICMS:pFCPDif", "TICMS:vFCPDif",
        "TICMS:vFCPEfet", "TICMS:vICMSMonoOp", "TICMS:vICMSMonoDif", "TICMS:qBCMonoDif",
        "TICMS:adRemICMSDif", "TICMS:vICMSSubstituto", "TICMS:qBCMonoRet", "TICMS:adRemICMSRet",
        "TICMS:vICMSMonoRet",
        "TPISST:indSomaPISST", "TCOFINSST:indSomaCOFINSST",
        "TICMSTot:qBCMono", "TICMSTot:vICMSMono", "TICMSTot:qBCMonoReten", "TICMSTot:vICMSMonoReten",
        "TICMSTot:qBCMonoRet", "TICMSTot:vICMSMonoRet",
        "TpagCollectionItem:xPag", "TpagCollectionItem:dPag", "TpagCollectionItem:CNPJPag",
        "TpagCollectionItem:UFPag", "TprocRefCollectionItem:tpAto",
        "TProcNFe:cMsg", "TProcNFe:xMsg",
        // Not carried: the item number is the item's position (TProd.nItem); the Id attributes of
        // the signature and of the protocol are not read.
        "TDetCollectionItem:@nItem", "TSignature:@Id", "TProcNFe:@Id",
    };
    // unused starts as the full list and loses each entry that is met. What remains is an
    // exception no longer needed, so the list has to match in both directions.
    QStringList unexpected, unused = exceptions;
    for (const QString& u : walk.uncovered) {
        if (exceptions.contains(u))
            unused.removeAll(u);
        else
            unexpected << u;
    }
    EXPECT_TRUE(unexpected.isEmpty()) << "schema elements without a property:\n"
                                      << unexpected.join(u'\n').toStdString();
    EXPECT_TRUE(unused.isEmpty()) << "exceptions the model covers:\n" << unused.join(u'\n').toStdString();
}

}  // namespace
