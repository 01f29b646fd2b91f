/*
 * Answers questions about the NF-e layout by walking the XSD files as plain XML trees with
 * libxml2, without compiling them into a validator. Construction parses three files, indexes their
 * named top-level types and elements, then flattens the first file's element declarations into a
 * list. Value and presence queries scan that list by name and parent. Path queries instead start
 * at a named complex type and descend through the tree. The indexes hold bare node pointers, so
 * they are usable only while the parsed documents live.
 */
#include "LayoutSchema.h"
#include "tests/support/TempDir.h"
#include <QHash>
#include <QRegularExpression>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <stdexcept>

namespace {
// Returns an empty string when the attribute is absent, so callers can't tell a missing attribute
// from an empty one. xmlGetProp hands over an allocated copy, which is freed once converted.
QString attr(xmlNodePtr n, const char* name)
{
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (!v)
        return {};
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// Compares the local name only, since libxml2 keeps the prefix apart from it; the namespace itself
// is not checked. Text and comment nodes fail the type test.
bool isXs(xmlNodePtr n, const char* local)
{
    return n && n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(local)) == 0;
}

QString localName(const QString& qname)
{
    const qsizetype colon = qname.indexOf(u':');
    return colon < 0 ? qname : qname.mid(colon + 1);
}

// An empty glob matches any text, and only a trailing star is a wildcard: "ab*" accepts "ab" and
// "abc", while "a*c" is compared literally.
bool globMatch(const QString& glob, const QString& text)
{
    if (glob.isEmpty())
        return true;
    if (glob.endsWith(u'*'))
        return text.startsWith(glob.left(glob.size() - 1));
    return glob == text;
}
}  // namespace

struct LayoutSchema::Impl {
    // Owns every node that the maps and decls below point to.
    QList<xmlDocPtr> docs;
    QHash<QString, xmlNodePtr> simpleTypes, complexTypes, topElements;
    struct Decl {
        // The parent is the nearest enclosing named element or named complex type, empty if there
        // is none.
        QString parent, name;
        xmlNodePtr node;
    };
    QList<Decl> decls;

    void indexTop(xmlNodePtr root)
    {
        for (xmlNodePtr n = root->children; n; n = n->next) {
            if (isXs(n, "simpleType"))
                simpleTypes.insert(attr(n, "name"), n);
            else if (isXs(n, "complexType"))
                complexTypes.insert(attr(n, "name"), n);
            else if (isXs(n, "element"))
                topElements.insert(attr(n, "name"), n);
        }
    }

    // Records declarations depth first. For type A holding element b, whose anonymous complex type
    // holds c, b is stored under A and c under b: unnamed wrappers pass the parent on unchanged.
    void indexDecls(xmlNodePtr n, const QString& parent)
    {
        for (xmlNodePtr c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            QString next = parent;
            if (isXs(c, "element") && !attr(c, "name").isEmpty()) {
                decls.append({parent, attr(c, "name"), c});
                next = attr(c, "name");
            } else if (isXs(c, "complexType") && !attr(c, "name").isEmpty()) {
                next = attr(c, "name");
            }
            indexDecls(c, next);
        }
    }

    // Each restriction step of a simple type: its enumerations and patterns.
    struct Step {
        QStringList enums, patterns;
    };
    // Follows base types recursively, so the most derived step comes first. The chain ends at an
    // xs: built-in or at a base that isn't indexed.
    void steps(xmlNodePtr simpleType, QList<Step>& out) const
    {
        for (xmlNodePtr r = simpleType->children; r; r = r->next) {
            if (!isXs(r, "restriction"))
                continue;
            Step s;
            for (xmlNodePtr f = r->children; f; f = f->next) {
                if (isXs(f, "enumeration"))
                    s.enums << attr(f, "value");
                else if (isXs(f, "pattern"))
                    s.patterns << attr(f, "value");
            }
            out << s;
            const QString base = attr(r, "base");
            if (!base.startsWith(u"xs:") && simpleTypes.contains(localName(base)))
                steps(simpleTypes.value(localName(base)), out);
        }
    }

    // A value must pass each step, because a derived type narrows its base. A type that yields no
    // steps, such as xs:string, accepts any value.
    bool allowedBy(xmlNodePtr element, const QString& value) const
    {
        QList<Step> all;
        const QString type = attr(element, "type");
        if (!type.isEmpty()) {
            if (simpleTypes.contains(localName(type)))
                steps(simpleTypes.value(localName(type)), all);
        } else {
            for (xmlNodePtr c = element->children; c; c = c->next)
                if (isXs(c, "simpleType"))
                    steps(c, all);
        }
        for (const Step& s : all) {
            if (!s.enums.isEmpty() && !s.enums.contains(value))
                return false;
            if (!s.patterns.isEmpty()) {
                bool any = false;
                // Patterns within one step are alternatives. XSD patterns cover the whole value,
                // hence the anchors; the group keeps "a|b" from anchoring only one end of each
                // branch.
                for (const QString& p : s.patterns)
                    any = any || QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(p)).match(value).hasMatch();
                if (!any)
                    return false;
            }
        }
        return true;
    }

    // Names of the elements and attributes of a content model, not entering nested elements.
    void collect(xmlNodePtr n, QStringList& out) const
    {
        for (xmlNodePtr c = n->children; c; c = c->next) {
            if (isXs(c, "element")) {
                const QString name = attr(c, "name");
                out << (name.isEmpty() ? localName(attr(c, "ref")) : name);
            } else if (isXs(c, "attribute")) {
                out << QStringLiteral("@") + attr(c, "name");
            } else if (isXs(c, "sequence") || isXs(c, "choice") || isXs(c, "all") || isXs(c, "complexType")
                       || isXs(c, "complexContent") || isXs(c, "simpleContent") || isXs(c, "extension")
                       || isXs(c, "restriction")) {
                collect(c, out);
            }
        }
    }

    // The complex type that holds the content of an element declaration.
    xmlNodePtr contentOf(xmlNodePtr element) const
    {
        const QString ref = attr(element, "ref");
        if (!ref.isEmpty())
            element = topElements.value(localName(ref));
        if (!element)
            return nullptr;
        const QString type = attr(element, "type");
        if (!type.isEmpty())
            return complexTypes.value(localName(type));
        for (xmlNodePtr c = element->children; c; c = c->next)
            if (isXs(c, "complexType"))
                return c;
        return nullptr;
    }

    // Searches through sequences, choices and other wrappers but not inside sibling elements, so a
    // match belongs to this content model. The first in document order wins.
    xmlNodePtr findChild(xmlNodePtr n, const QString& name) const
    {
        for (xmlNodePtr c = n->children; c; c = c->next) {
            if (isXs(c, "element")) {
                const QString own = attr(c, "name");
                if ((own.isEmpty() ? localName(attr(c, "ref")) : own) == name)
                    return c;
            } else if (c->type == XML_ELEMENT_NODE && !isXs(c, "annotation")) {
                if (xmlNodePtr f = findChild(c, name))
                    return f;
            }
        }
        return nullptr;
    }

    // The first part names a complex type and the rest name nested elements: "A/b/c" looks up A,
    // finds b in it, moves to b's type and finds c there. Each part, the last included, must have
    // complex content, otherwise the result is null.
    xmlNodePtr resolve(const QString& path) const
    {
        const QStringList parts = path.split(u'/');
        xmlNodePtr type = complexTypes.value(parts.first());
        for (qsizetype i = 1; type && i < parts.size(); ++i) {
            xmlNodePtr e = findChild(type, parts[i]);
            type = e ? contentOf(e) : nullptr;
        }
        return type;
    }
};

LayoutSchema::LayoutSchema() : d(std::make_unique<Impl>())
{
    // Parsing alone doesn't follow xs:include or xs:import, so each file is listed. The layout
    // comes first because only the first document feeds the declaration list.
    for (const char* file : {"nfe/schema/leiauteNFe_v4.00.xsd", "nfe/schema/tiposBasico_v4.00.xsd",
                             "nfe/schema/xmldsig-core-schema_v1.01.xsd"}) {
        const QByteArray path = testsupport::testDataPath(QString::fromLatin1(file)).toLocal8Bit();
        xmlDocPtr doc = xmlReadFile(path.constData(), nullptr, XML_PARSE_NONET);
        if (!doc)
            throw std::runtime_error("cannot read " + path.toStdString());
        d->docs << doc;
        d->indexTop(xmlDocGetRootElement(doc));
    }
    d->indexDecls(xmlDocGetRootElement(d->docs.first()), QString());
}

LayoutSchema::~LayoutSchema()
{
    for (xmlDocPtr doc : d->docs)
        xmlFreeDoc(doc);
}

// Parsed once, on the first call, and shared afterwards. If loading throws, the next call tries
// again.
const LayoutSchema& LayoutSchema::nfe400()
{
    static const LayoutSchema schema;
    return schema;
}

// One accepting declaration is enough when several share the name under matching parents. With no
// matching declaration the answer is false.
bool LayoutSchema::allows(const QString& parentGlob, const QString& name, const QString& value) const
{
    for (const Impl::Decl& decl : d->decls) {
        if (decl.name == name && globMatch(parentGlob, decl.parent) && d->allowedBy(decl.node, value))
            return true;
    }
    return false;
}

bool LayoutSchema::hasElement(const QString& parentGlob, const QString& name) const
{
    for (const Impl::Decl& decl : d->decls)
        if (decl.name == name && globMatch(parentGlob, decl.parent))
            return true;
    return false;
}

// Attributes are listed with a leading "@". An unresolved path gives an empty list.
QStringList LayoutSchema::children(const QString& path) const
{
    QStringList out;
    if (xmlNodePtr type = d->resolve(path))
        d->collect(type, out);
    return out;
}

bool LayoutSchema::exists(const QString& path) const
{
    return d->resolve(path) != nullptr;
}
