// Reads the template format: a strict JSON document.
//
// {
//   "format": "pdv-report/1",
//   "doublePass": true,                       (optional)
//   "variables": {"PossuiNFe": "'N'"},        (optional; values are expressions)
//   "pages": [{
//     "name": "Page1", "width": 80, "height": 297, "endless": true,
//     "margins": {"left": 1, "top": 1, "right": 1, "bottom": 1},
//     "bands": [{
//       "type": "reportTitle" | "pageHeader" | "pageFooter" | "header" | "data" | "footer" |
//               "groupHeader" | "groupFooter" | "child" | "summary",
//       "name": "MasterData1", "height": 5, "visible": true, "stretch": false,
//       "dataset": "DadosProdutos",     (data; none: printed once)
//       "dataBand": "MasterData1",      (header, footer, groupHeader; groupFooter: its groupHeader)
//       "condition": "DadosProdutos.CFOP",  (groupHeader)
//       "child": "Child1", "printChildIfInvisible": false, "printOnFirstPage": true,
//       "startNewPage": false,
//       "objects": [{
//         "type": "text" | "picture" | "line" | "rect", "name": "Memo1",
//         "left": 0, "top": 0, "width": 70, "height": 4, "visible": true,
//         "printCondition": "Parametros.Imagem <> ''",
//         "text": "[Emitente.XNome]", "font": {"name": "Arial", "size": 8, "bold": false,
//         "italic": false, "underline": false}, "align": "left" | "center" | "right",
//         "valign": "top" | "center" | "bottom", "wordWrap": true, "stretch": false, "lineSpacing": 0,
//         "dataField": "Parametros.LogoCarregado", "keepAspectRatio": false, "center": false,
//         "lineWidth": 0.2, "fill": false
//       }]
//     }]
//   }]
// }
// Sizes are millimetres, font sizes points. Unknown members, wrong types and repeated names
// are errors that name where they are.
#include <nlohmann/json.hpp>

#include <QSet>

#include "printing/report/Report.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportTemplateReader.h"

using json = nlohmann::ordered_json;

namespace {

// Never returns, which lets callers go on without an else branch and lets choice() end without a
// return value.
[[noreturn]] void bad(const QString& where, const QString& what) {
    throw EReportError(QStringLiteral("Modelo de relatório inválido em %1: %2").arg(where, what));
}

// Typed access to one JSON object. It keeps a reference to the JSON, which must outlive the
// reader, and the path of the object, which starts the position in the error messages. Each getter
// checks only the member it is asked for, so allow() has to be called as well to catch misspelled
// members.
class Reader {
public:
    Reader(const json& j, QString where) : j_(j), where_(std::move(where)) {
        if (!j_.is_object()) bad(where_, QStringLiteral("objeto esperado"));
    }
    ~Reader() = default;

    // Names are compared exactly, so "Width" is refused where "width" is allowed. Without this
    // check a misspelled optional member would quietly take its default.
    void allow(std::initializer_list<const char*> keys) const {
        for (auto it = j_.begin(); it != j_.end(); ++it) {
            bool ok = false;
            for (const char* k : keys) ok = ok || it.key() == k;
            if (!ok) bad(where_, QStringLiteral("membro desconhecido \"%1\"").arg(QString::fromStdString(it.key())));
        }
    }
    bool has(const char* key) const { return j_.contains(key); }
    QString at(const char* key) const { return where_ + QLatin1Char('.') + QLatin1String(key); }

    // Only an absent member takes the default: a JSON null is present and fails the type check. An
    // empty string satisfies `required`, so callers that need real content test for it themselves.
    QString text(const char* key, const QString& def = QString(), bool required = false) const {
        if (!j_.contains(key)) { if (required) bad(where_, QStringLiteral("membro \"%1\" ausente").arg(QLatin1String(key))); return def; }
        const json& v = j_[key];
        if (!v.is_string()) bad(at(key), QStringLiteral("texto esperado"));
        return QString::fromStdString(v.get<std::string>());
    }
    // The lower limit is inclusive and applies to written values, not to the default. Calls that
    // pass no limit still refuse anything below -1e9.
    double number(const char* key, double def, bool required = false, double min = -1e9) const {
        if (!j_.contains(key)) { if (required) bad(where_, QStringLiteral("membro \"%1\" ausente").arg(QLatin1String(key))); return def; }
        const json& v = j_[key];
        if (!v.is_number()) bad(at(key), QStringLiteral("número esperado"));
        const double d = v.get<double>();
        if (d < min) bad(at(key), QStringLiteral("valor abaixo de %1").arg(min));
        return d;
    }
    // Numbers and strings are not converted: 1 or "true" is an error.
    bool flag(const char* key, bool def) const {
        if (!j_.contains(key)) return def;
        const json& v = j_[key];
        if (!v.is_boolean()) bad(at(key), QStringLiteral("true ou false esperado"));
        return v.get<bool>();
    }
    const json& array(const char* key, bool required) const {
        // The result is a reference, so the empty list for an absent optional member has to be
        // static to outlive the call.
        static const json empty = json::array();
        if (!j_.contains(key)) { if (required) bad(where_, QStringLiteral("membro \"%1\" ausente").arg(QLatin1String(key))); return empty; }
        const json& v = j_[key];
        if (!v.is_array()) bad(at(key), QStringLiteral("lista esperada"));
        return v;
    }
    // The member must exist, because operator[] on a const JSON object does not insert a missing
    // key; callers ask has() first. The type is not checked here: the caller checks it, or the
    // Reader built on the result does.
    const json& object(const char* key) const { return j_[key]; }
    const QString& where() const { return where_; }

private:
    const json& j_;
    QString where_;
};

// Maps a string member to an enum value by exact, case-sensitive match. For an optional member an
// empty string counts as absent and gives the default; for a required one it matches no option and
// raises the error below.
template <typename E>
E choice(const Reader& r, const char* key, std::initializer_list<std::pair<const char*, E>> options, E def, bool required = false) {
    const QString v = r.text(key, QString(), required);
    if (v.isEmpty() && !required) return def;
    for (const auto& [name, value] : options)
        if (v == QLatin1String(name)) return value;
    bad(r.at(key), QStringLiteral("valor \"%1\" desconhecido").arg(v));
}

// Parses the text and throws the result away, so that a syntax error shows when the template loads
// and not in the middle of a print. Nothing is evaluated: a dataset or variable that does not
// exist passes here. The parser's message is raised again with the path of the member in front.
void checkExpression(const Reader& r, const char* key, const QString& text, bool isTemplate) {
    if (text.isEmpty()) return;
    try {
        if (isTemplate) reportexpr::TextTemplate t(text);
        else reportexpr::Expression e(text);
    } catch (const EReportError& e) {
        bad(r.at(key), e.message());
    }
}

// Builds one object in two steps: first the members allowed for objects in general, then, through
// `only`, those that fit this kind. The object's name is checked against the others later, in
// readReportTemplate, which sees the whole template.
std::unique_ptr<ReportObject> readObject(const json& j, const QString& where) {
    Reader r(j, where);
    r.allow({"type", "name", "left", "top", "width", "height", "visible", "printCondition", "text", "font", "align",
             "valign", "wordWrap", "stretch", "lineSpacing", "dataField", "keepAspectRatio", "center", "lineWidth", "fill"});
    auto o = std::make_unique<ReportObject>();
    using K = ReportObject::Kind;
    // The type is required, so the K::Text default is never used.
    o->kind = choice<K>(r, "type", {{"text", K::Text}, {"picture", K::Picture}, {"line", K::Line}, {"rect", K::Rect}}, K::Text, true);
    o->name = r.text("name", QString(), true);
    // Trimming serves the test only; the name is stored with its spaces as written.
    if (o->name.trimmed().isEmpty()) bad(r.at("name"), QStringLiteral("nome vazio"));
    o->left = r.number("left", 0, true);
    o->top = r.number("top", 0, true);
    o->width = r.number("width", 0, true);
    o->height = r.number("height", 0, true);
    // Lines are exempt, so a line may have a negative width or height.
    if (o->kind != K::Line && (o->width < 0 || o->height < 0)) bad(where, QStringLiteral("largura e altura não podem ser negativas"));
    o->visible = r.flag("visible", true);
    o->printCondition = r.text("printCondition");
    // A condition is one bare expression, while "text" below is a template whose expressions stand
    // in brackets. That is the difference the last argument makes.
    checkExpression(r, "printCondition", o->printCondition, false);
    const bool isText = o->kind == K::Text;
    // Judges by presence, not by value: "fill": false on a text object is an error although false
    // is the default.
    auto only = [&](const char* key, bool allowed) {
        if (r.has(key) && !allowed) bad(r.at(key), QStringLiteral("membro não se aplica a este tipo de objeto"));
    };
    for (const char* k : {"text", "font", "align", "valign", "wordWrap", "stretch", "lineSpacing"}) only(k, isText);
    for (const char* k : {"dataField", "keepAspectRatio", "center"}) only(k, o->kind == K::Picture);
    only("lineWidth", o->kind == K::Line || o->kind == K::Rect);
    only("fill", o->kind == K::Rect);
    // From here on the members are read whatever the kind. Those that do not apply were refused
    // above, so they are absent and take their defaults; a picture ends with wordWrap true, for
    // instance.
    o->text = r.text("text");
    checkExpression(r, "text", o->text, true);
    if (r.has("font")) {
        Reader f(r.object("font"), r.at("font"));
        f.allow({"name", "size", "bold", "italic", "underline"});
        // Name and size fall back on what a new ReportObject already holds, so a font with only
        // "bold" keeps the default face and size. A written size must be at least 1.
        o->font.name = f.text("name", o->font.name);
        o->font.size = f.number("size", o->font.size, false, 1);
        o->font.bold = f.flag("bold", false);
        o->font.italic = f.flag("italic", false);
        o->font.underline = f.flag("underline", false);
    }
    o->align = choice<HAlign>(r, "align", {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}}, HAlign::Left);
    o->valign = choice<VAlign>(r, "valign", {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}}, VAlign::Top);
    o->wordWrap = r.flag("wordWrap", true);
    o->stretch = r.flag("stretch", false);
    o->lineSpacing = r.number("lineSpacing", 0, false, 0);
    o->dataField = r.text("dataField");
    // Only the presence of a dot is tested; whether the dataset and the field exist is not known
    // at this point.
    if (!o->dataField.isEmpty() && !o->dataField.contains(QLatin1Char('.')))
        bad(r.at("dataField"), QStringLiteral("\"Conjunto.Campo\" esperado"));
    o->keepAspectRatio = r.flag("keepAspectRatio", false);
    o->center = r.flag("center", false);
    o->lineWidth = r.number("lineWidth", 0.2, false, 0);
    o->fill = r.flag("fill", false);
    return o;
}

// Checks what can be judged from the band alone. "child" and "dataBand" stay plain names here,
// because the band they refer to may come later in the list; readReportTemplate resolves them once
// the page's bands are all read.
std::unique_ptr<ReportBand> readBand(const json& j, const QString& where) {
    Reader r(j, where);
    r.allow({"type", "name", "height", "visible", "stretch", "dataset", "dataBand", "condition", "child",
             "printChildIfInvisible", "printOnFirstPage", "startNewPage", "objects"});
    auto b = std::make_unique<ReportBand>();
    using K = ReportBand::Kind;
    b->kind = choice<K>(r, "type",
                        {{"reportTitle", K::ReportTitle}, {"pageHeader", K::PageHeader}, {"pageFooter", K::PageFooter},
                         {"header", K::Header}, {"data", K::Data}, {"footer", K::Footer}, {"groupHeader", K::GroupHeader},
                         {"groupFooter", K::GroupFooter}, {"child", K::Child}, {"summary", K::Summary}},
                        K::Data, true);
    b->name = r.text("name", QString(), true);
    if (b->name.trimmed().isEmpty()) bad(r.at("name"), QStringLiteral("nome vazio"));
    b->height = r.number("height", 0, true, 0);
    b->visible = r.flag("visible", true);
    b->stretch = r.flag("stretch", false);
    b->dataset = r.text("dataset");
    // The test is on content, so an empty "dataset" is accepted on any band and means the same as
    // leaving it out.
    if (!b->dataset.isEmpty() && b->kind != K::Data) bad(r.at("dataset"), QStringLiteral("só faixas de dados têm conjunto de dados"));
    b->dataBand = r.text("dataBand");
    // The four kinds that belong to another band must name it, and the other kinds must not. A
    // header without "dataBand" fails, and so does a summary that has one.
    const bool framing = b->kind == K::Header || b->kind == K::Footer || b->kind == K::GroupHeader || b->kind == K::GroupFooter;
    if (framing && b->dataBand.isEmpty()) bad(where, QStringLiteral("membro \"dataBand\" ausente"));
    if (!framing && !b->dataBand.isEmpty()) bad(r.at("dataBand"), QStringLiteral("membro não se aplica a esta faixa"));
    b->condition = r.text("condition", QString(), b->kind == K::GroupHeader);
    if (!b->condition.isEmpty() && b->kind != K::GroupHeader) bad(r.at("condition"), QStringLiteral("só cabeçalhos de grupo têm condição"));
    checkExpression(r, "condition", b->condition, false);
    b->child = r.text("child");
    b->printChildIfInvisible = r.flag("printChildIfInvisible", false);
    b->printOnFirstPage = r.flag("printOnFirstPage", true);
    b->startNewPage = r.flag("startNewPage", false);
    const json& objects = r.array("objects", false);
    for (size_t i = 0; i < objects.size(); ++i) {
        auto o = readObject(objects[i], QStringLiteral("%1.objects[%2]").arg(where).arg(i));
        // A plain pointer back to the owner. It stays valid when the band is moved into the page,
        // because only the unique_ptr moves and the ReportBand keeps its address.
        o->band = b.get();
        b->objects.push_back(std::move(o));
    }
    return b;
}

}  // namespace

// Parses the text, then checks from the outside in: repeated members, format, variables, and each
// page with its bands and objects. The first error throws, so the caller gets a complete template
// or none. `source` only names the template in the errors raised before there is a path to report.
TemplateContent readReportTemplate(const QByteArray& text, const QString& source) {
    json j;
    // A member written twice is an error, not "the last one wins".
    std::vector<std::vector<std::string>> keys;
    QString repeated;
    // Keeps a stack with one list of names for each object still open, so names are compared only
    // within their own object: {"a": {"x": 1}, "x": 2} passes and {"x": 1, "x": 2} does not. This
    // has to happen during the parse, because the finished JSON object holds each name once.
    // Returning true keeps every value.
    auto callback = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) keys.emplace_back();
        else if (event == json::parse_event_t::object_end && !keys.empty()) keys.pop_back();
        else if (event == json::parse_event_t::key && !keys.empty()) {
            const std::string k = parsed.get<std::string>();
            auto& seen = keys.back();
            if (std::find(seen.begin(), seen.end(), k) != seen.end() && repeated.isEmpty()) repeated = QString::fromStdString(k);
            seen.push_back(k);
        }
        return true;
    };
    try {
        j = json::parse(text.constData(), text.constData() + text.size(), callback);
    } catch (const json::parse_error& e) {
        throw EReportError(QStringLiteral("Modelo de relatório inválido (%1): %2").arg(source, QString::fromUtf8(e.what())));
    }
    // Raised only after the parse has ended, so a syntax error anywhere is reported first. Of
    // several repeated names, the first one met is reported.
    if (!repeated.isEmpty())
        throw EReportError(QStringLiteral("Modelo de relatório inválido (%1): membro \"%2\" repetido").arg(source, repeated));
    Reader root(j, QStringLiteral("raiz"));
    root.allow({"format", "doublePass", "variables", "pages"});
    // Checked before the content is read, so another format is reported as such and not as an
    // error in some page.
    if (root.text("format", QString(), true) != QLatin1String("pdv-report/1"))
        bad(root.at("format"), QStringLiteral("formato \"pdv-report/1\" esperado"));
    TemplateContent out;
    out.doublePass = root.flag("doublePass", true);
    // The member names are the variables' own names, so there is no fixed list for allow() and no
    // Reader is used. The ordered JSON type keeps the variables in the order in which they are
    // written.
    if (root.has("variables")) {
        const json& vars = root.object("variables");
        if (!vars.is_object()) bad(root.at("variables"), QStringLiteral("objeto esperado"));
        for (auto it = vars.begin(); it != vars.end(); ++it) {
            const QString where = QStringLiteral("variables.%1").arg(QString::fromStdString(it.key()));
            if (!it.value().is_string()) bad(where, QStringLiteral("texto esperado"));
            const QString expr = QString::fromStdString(it.value().get<std::string>());
            // Parsed only as a check; the template keeps the source text. A fixed text therefore
            // needs quotes inside the string, as in "'N'", while a bare N would be read as an
            // expression.
            try { reportexpr::Expression e(expr); } catch (const EReportError& e) { bad(where, e.message()); }
            out.variables.emplace_back(QString::fromStdString(it.key()), expr);
        }
    }
    const json& pages = root.array("pages", true);
    if (pages.empty()) bad(root.at("pages"), QStringLiteral("ao menos uma página esperada"));
    // One set for the whole template, shared by bands and objects and kept in lower case: a
    // "Memo1" on one page and a "memo1" on another collide. Page names are not entered.
    QSet<QString> names;
    for (size_t p = 0; p < pages.size(); ++p) {
        const QString where = QStringLiteral("pages[%1]").arg(p);
        Reader r(pages[p], where);
        r.allow({"name", "width", "height", "endless", "margins", "bands"});
        auto page = std::make_unique<ReportPage>();
        // Pages without a name are numbered from 1, so pages[0] becomes "Page1".
        page->name = r.text("name", QStringLiteral("Page%1").arg(p + 1));
        page->width = r.number("width", 0, true, 1);
        page->height = r.number("height", 0, true, 1);
        page->endless = r.flag("endless", false);
        if (r.has("margins")) {
            Reader m(r.object("margins"), r.at("margins"));
            m.allow({"left", "top", "right", "bottom"});
            page->margins = {m.number("left", 0, false, 0), m.number("top", 0, false, 0), m.number("right", 0, false, 0),
                             m.number("bottom", 0, false, 0)};
        }
        // The list itself is required, but it may be empty.
        const json& bands = r.array("bands", true);
        for (size_t b = 0; b < bands.size(); ++b) {
            const QString bw = QStringLiteral("%1.bands[%2]").arg(where).arg(b);
            auto band = readBand(bands[b], bw);
            // The band's name is entered before its objects are looked at, so an object cannot
            // take the name of its own band.
            if (names.contains(band->name.toLower())) bad(bw, QStringLiteral("nome \"%1\" repetido").arg(band->name));
            names.insert(band->name.toLower());
            for (size_t o = 0; o < band->objects.size(); ++o) {
                const QString& n = band->objects[o]->name;
                if (names.contains(n.toLower())) bad(QStringLiteral("%1.objects[%2]").arg(bw).arg(o), QStringLiteral("nome \"%1\" repetido").arg(n));
                names.insert(n.toLower());
            }
            page->bands.push_back(std::move(band));
        }
        // References between bands must resolve inside the page.
        auto find = [&](const QString& name) -> ReportBand* {
            for (auto& b : page->bands) if (b->name.compare(name, Qt::CaseInsensitive) == 0) return b.get();
            return nullptr;
        };
        // A second pass, because a band may refer to one that comes after it: a header listed
        // before its data band is found only when the page is complete. The search covers this
        // page alone and ignores case, so a reference to a band on another page fails.
        for (size_t b = 0; b < page->bands.size(); ++b) {
            ReportBand& band = *page->bands[b];
            const QString bw = QStringLiteral("%1.bands[%2]").arg(where).arg(b);
            if (!band.child.isEmpty()) {
                ReportBand* c = find(band.child);
                // A band that exists but is not of the child kind gets the same message as a
                // missing one.
                if (!c || c->kind != ReportBand::Kind::Child) bad(bw + QStringLiteral(".child"), QStringLiteral("faixa filha \"%1\" não encontrada").arg(band.child));
            }
            if (!band.dataBand.isEmpty()) {
                ReportBand* d = find(band.dataBand);
                // A group footer points at its group header, and headers, footers and group
                // headers point at a data band. With data band "MasterData1" and group header
                // "GroupHeader1", the group footer must name "GroupHeader1"; naming "MasterData1"
                // is an error.
                const auto want = band.kind == ReportBand::Kind::GroupFooter ? ReportBand::Kind::GroupHeader : ReportBand::Kind::Data;
                if (!d || d->kind != want) bad(bw + QStringLiteral(".dataBand"), QStringLiteral("faixa \"%1\" não encontrada").arg(band.dataBand));
            }
        }
        out.pages.push_back(std::move(page));
    }
    return out;
}
