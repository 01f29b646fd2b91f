#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

// The public 4.00 layout schema, read with libxml2 for the checks of the tests.
class LayoutSchema {
public:
    // leiauteNFe_v4.00.xsd with the basic types and the signature schema.
    static const LayoutSchema& nfe400();
    ~LayoutSchema();

    // Whether the value is allowed by some declaration of element `name` whose nearest
    // enclosing named element matches `parentGlob` ("ICMS*" matches ICMS00, ICMSST, ...;
    // empty matches any). False when no such declaration exists.
    bool allows(const QString& parentGlob, const QString& name, const QString& value) const;
    bool hasElement(const QString& parentGlob, const QString& name) const;

    // The element and attribute names one level below a path that starts at a named complex
    // type, e.g. "TNFe/infNFe/ide" (attributes prefixed with "@"). Empty when the path does
    // not exist.
    QStringList children(const QString& path) const;
    bool exists(const QString& path) const;

private:
    LayoutSchema();
    struct Impl;
    std::unique_ptr<Impl> d;
};
