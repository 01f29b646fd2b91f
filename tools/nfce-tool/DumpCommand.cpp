// nfce-tool dump FILE...: loads each NF-e file into a document list and prints every
// document as JSON, {"documents": [MODEL, ...]}, mirroring the model property by property.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "fiscal/component/TulkNFe.h"
#include "fiscal/component/TulkNFeNotasFiscais.h"
#include "fiscal/model/qznNFe.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "tools/nfce-tool/Command.h"

namespace {

using Json = nlohmann::ordered_json;

int runDump(const QStringList& args);

const Command kDump{"dump", "FILE...", runDump};
const Command::Registrar kRegister(kDump);

// Pads with a zero: 7 gives "07", 12 stays "12".
QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Groups become objects and lists arrays of their items; a list with properties of its
// own (pag) becomes {"vTroco": n, "Items": [...]}.
class JsonModel : public ModelVisitor {
public:
    // The stack starts at the root, so a property outside any group lands in the document's own
    // object. It points into this very object; a copy of the model would keep writing into the
    // original.
    JsonModel() : stack_{&root_} {}
    // Moves the result out, so call it once, after the visit is complete.
    Json take() { return std::move(root_); }

    void text(const PropertyInfo& p, const QString& v) override { set(p, v.toStdString()); }
    void int32(const PropertyInfo& p, int32_t v) override { set(p, v); }
    void fixed4(const PropertyInfo& p, Currency v) override { set(p, v.toDouble()); }
    void real(const PropertyInfo& p, double v) override { set(p, v); }
    void dateTime(const PropertyInfo& p, TDateTime v) override {
        // Zero counts as "no date" and becomes null instead of the day on which TDateTime starts.
        if (v == 0) return set(p, nullptr);
        int y, mo, d, h, mi, s, ms;
        // The milliseconds are decoded but not written: 5 April 2026, 09:07:03.250 gives
        // "2026-04-05T09:07:03".
        DecodeDateTime(v, y, mo, d, h, mi, s, ms);
        set(p, QStringLiteral("%1-%2-%3T%4:%5:%6")
                   .arg(y, 4, 10, QLatin1Char('0'))
                   .arg(twoDigits(mo), twoDigits(d), twoDigits(h), twoDigits(mi), twoDigits(s))
                   .toStdString());
    }
    void bytes(const PropertyInfo& p, const QByteArray& v) override { set(p, codecText(v)); }
    // Writes the identifier, not the number; the property must carry its enumInfo, which is used
    // unchecked.
    void enumeration(const PropertyInfo& p, int v) override { set(p, p.enumInfo->identifier(v).toStdString()); }

    bool beginGroup(const PropertyInfo& p, const ModelObject&) override {
        push(top()[p.name] = Json::object());
        return true;
    }
    void endGroup(const PropertyInfo&, const ModelObject&) override { stack_.pop_back(); }
    bool beginList(const PropertyInfo& p, const ModelCollectionBase& list) override {
        // A list with properties of its own needs an object to hold them beside the items; a plain
        // list is just an array.
        const bool ownProperties = !list.classInfo().properties.empty();
        push(top()[p.name] = ownProperties ? Json::object() : Json::array());
        return true;
    }
    void endList(const PropertyInfo&, const ModelCollectionBase&) override {
        // Called for its side effect: an object-style list without items still gets an empty
        // "Items" array.
        items();
        stack_.pop_back();
    }
    bool beginItem(const ModelCollectionBase&, int, const ModelObject&) override {
        // The list is on top of the stack here, since endItem has removed the item before it.
        Json& array = items();
        array.push_back(Json::object());
        push(array.back());
        return true;
    }
    void endItem(const ModelCollectionBase&, int, const ModelObject&) override { stack_.pop_back(); }

private:
    // Latin-1 maps each byte to the character of the same number, so arbitrary bytes become valid
    // UTF-8, which dump() insists on: byte E9 comes out as C3 A9.
    static std::string codecText(const QByteArray& v) { return QString::fromLatin1(v).toStdString(); }
    Json& top() { return *stack_.back(); }
    void push(Json& j) { stack_.push_back(&j); }
    template <typename T>
    void set(const PropertyInfo& p, T&& value) {
        top()[p.name] = std::forward<T>(value);
    }
    // The array that takes a list's items: the list itself, or its "Items".
    Json& items() {
        Json& list = top();
        if (list.is_array()) return list;
        if (!list.contains("Items")) list["Items"] = Json::array();
        return list["Items"];
    }

    Json root_ = Json::object();
    // Path from the root to the open container, innermost last. Adding to a container can move its
    // earlier children in memory, so a child must be popped before its parent gets another entry.
    // Paired begin and end calls ensure this.
    std::vector<Json*> stack_;
};

int fail(const QString& file, const QString& problem) {
    std::fprintf(stderr, "nfce-tool dump: %s: %s\n", file.toUtf8().constData(), problem.toUtf8().constData());
    return 1;
}

int runDump(const QStringList& args) {
    if (args.isEmpty()) return usageError(kDump, QStringLiteral("no file given"));
    // Collected over all files and printed at the end, so a failing file leaves standard output
    // without any JSON.
    Json documents = Json::array();
    for (const QString& name : args) {
        // Each file is loaded as the print routine loads one: into a fresh document list.
        TTulkNFe component;
        TNotasFiscais& list = component.NotasFiscais();
        try {
            if (!list.LoadFromFile(name, false)) return fail(name, QStringLiteral("no NF-e document in the file"));
        } catch (const Exception& e) {
            return fail(name, QString::fromUtf8(e.className()) + QStringLiteral(": ") + e.message());
        }
        for (int i = 0; i < list.Count(); ++i) {
            // A fresh model for each document, because take() empties it.
            JsonModel model;
            list[i].NFe().VisitProperties(model);
            documents.push_back(model.take());
        }
    }
    // The braces hold one pair led by a string, which the library turns into an object with that
    // key.
    std::cout << Json{{"documents", std::move(documents)}}.dump(2) << '\n';
    return 0;
}

}  // namespace
