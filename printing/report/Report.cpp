/*
 * Turns a template of bands and its bound datasets into pages of positioned items. Name look-ups
 * use an index built on demand from the loaded template. prepare() makes one or two passes; a Run
 * holds the state of a pass and takes each template page through start, data bands, summary and
 * end. A band that prints is first laid out by layBand, which evaluates and measures its objects,
 * and then moved by place to the running position y. Run is also the context that expressions ask
 * for fields and variables, so values follow the current record and page.
 */
#include "printing/report/Report.h"

#include <QFile>
#include <algorithm>
#include <cmath>

#include "platform/Codec.h"
#include "printing/report/FontMetrics.h"
#include "printing/report/Picture.h"
#include "printing/report/ReportExpression.h"
#include "printing/report/ReportFormat.h"
#include "printing/report/ReportTemplateReader.h"

using reportexpr::Value;

Report::Report() = default;
Report::~Report() = default;

void Report::loadFromFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EReportError(QStringLiteral("Não foi possível abrir o modelo de relatório \"%1\"").arg(fileName));
    // Parsed into a local first: a template that fails to parse throws here, before any member has
    // changed.
    TemplateContent t = readReportTemplate(f.readAll(), fileName);
    pages_ = std::move(t.pages);
    variables_ = std::move(t.variables);
    doublePass = t.doublePass;
    namesBuilt_ = false;
    fileName_ = fileName;
}

void Report::loadFromText(const QString& text) {
    TemplateContent t = readReportTemplate(text.toUtf8(), QStringLiteral("texto"));
    pages_ = std::move(t.pages);
    variables_ = std::move(t.variables);
    doublePass = t.doublePass;
    namesBuilt_ = false;
    fileName_.clear();
}

// The bound datasets, the file name and doublePass stay as they are; the template, its variables
// and the prepared pages go.
void Report::clear() {
    pages_.clear();
    namesBuilt_ = false;
    variables_.clear();
    prepared_.clear();
}

void Report::addDataset(const QString& userName, MemTable* table) { datasets_.insert(userName.toLower(), table); }
void Report::clearDatasets() { datasets_.clear(); }
// Null both for a name that was never bound and for a table destroyed since, because the map holds
// QPointers.
MemTable* Report::dataset(const QString& userName) const { return datasets_.value(userName.toLower()).data(); }

// The index holds raw pointers into pages_, so whatever replaces pages_ must also reset
// namesBuilt_, as the loads and clear() do. A component returned here is likewise good until the
// next load or clear.
std::optional<ReportComponent> Report::findComponent(const QString& name) const {
    if (!namesBuilt_) {
        names_.clear();
        exactNames_.clear();
        // Names are unique in a template; an object wins over a band should two share one.
        auto add = [this](const QString& n, const ReportComponent& c) {
            names_.insert(n.toLower(), c);
            exactNames_.insert(n, c);
        };
        for (const auto& p : pages_)
            for (const auto& b : p->bands) {
                add(b->name, ReportComponent{b.get(), nullptr});
                for (const auto& o : b->objects) add(o->name, ReportComponent{b.get(), o.get()});
            }
        namesBuilt_ = true;
    }
    // Most look-ups spell the name as the template does.
    auto it = exactNames_.constFind(name);
    if (it != exactNames_.cend()) return *it;
    it = names_.constFind(name.toLower());
    if (it == names_.cend()) return std::nullopt;
    return *it;
}

ReportObject* Report::findObject(const QString& name) const {
    const auto c = findComponent(name);
    return c ? c->object : nullptr;
}

ReportBand* Report::findBand(const QString& name) const {
    const auto c = findComponent(name);
    // An object's component also carries the band that holds it, so without the test on object the
    // name of an object would return its band.
    return c && !c->object ? c->band : nullptr;
}

void Report::setVariable(const QString& name, const QString& expression) {
    // Built just to parse: an invalid expression throws here, so the variable keeps its former
    // text and the error does not wait for prepare().
    reportexpr::Expression check(expression);
    for (auto& [n, e] : variables_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) { e = expression; return; }
    variables_.emplace_back(name, expression);
}

// Gives the expression as written, not its value; a null string when there is no such variable.
QString Report::variable(const QString& name) const {
    for (const auto& [n, e] : variables_)
        if (n.compare(name, Qt::CaseInsensitive) == 0) return e;
    return QString();
}

// ---------------------------------------------------------------------------------------------
// Preparation

namespace {

// CR, LF, CR LF and LF CR are each one line break. Breaks at the end of a text open no
// lines: a field whose lines each end with one leaves no blank line under it.
QStringList splitParagraphs(const QString& text) {
    QStringList out;
    QString cur;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // Two different break characters in a row are one break, two equal ones are two:
            // "a\r\nb" gives a, b, while "a\n\nb" gives a, an empty line, b.
            if (i + 1 < text.size() && (text[i + 1] == QLatin1Char('\r') || text[i + 1] == QLatin1Char('\n')) && text[i + 1] != c) ++i;
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The text after the last break is added even when empty, so the result has at least one
    // entry, also for an empty text.
    out << cur;
    while (out.size() > 1 && out.last().isEmpty()) out.removeLast();
    return out;
}

// Fills lines greedily, measuring in the same unit as width. The eps keeps a text that exactly
// fills the width from wrapping through rounding. At least one line comes back, and runs of spaces
// survive, since the empty words that split() leaves between them are joined again with their
// spaces.
QStringList wrapParagraph(const QString& para, double width, const ReportFont& font) {
    constexpr double eps = 1e-9;
    if (fontmetrics::textWidth(para, font) <= width + eps) return {para};
    const double space = fontmetrics::textWidth(QStringLiteral(" "), font);
    QStringList lines;
    QString line;
    double lineWidth = 0;
    bool open = false;
    // A label (a word ending with ":") goes with the word after it, so that no value starts
    // a line below its label; together wider than the object, they wrap as words.
    const QStringList words = para.split(QLatin1Char(' '));
    QStringList units;
    // Each round takes words i to j as one unit. In "Nome:  Ana" the words are "Nome:", an empty
    // one and "Ana"; the label pulls in the empty word and that one pulls in "Ana", so all three
    // stay together. Labels in a row chain in the same way.
    for (qsizetype i = 0; i < words.size();) {
        qsizetype j = i;
        while (j + 1 < words.size() && (words[j].endsWith(QLatin1Char(':')) || (j > i && words[j].isEmpty()))) ++j;
        const QStringList unit = words.mid(i, j - i + 1);
        if (unit.size() > 1 && fontmetrics::textWidth(unit.join(QLatin1Char(' ')), font) <= width + eps) units << unit.join(QLatin1Char(' '));
        else units << unit;
        i = j + 1;
    }
    for (const QString& word : units) {
        const double w = fontmetrics::textWidth(word, font);
        if (open && lineWidth + space + w <= width + eps) {
            line += QLatin1Char(' ') + word;
            lineWidth += space + w;
            continue;
        }
        if (open) lines << line;
        line = word;
        lineWidth = w;
        open = true;
        // A word wider than the object is cut by characters.
        while (line.size() > 1 && lineWidth > width + eps) {
            // Starts at one character, so each cut shortens the line and the loop ends even if a
            // single character is wider than the object. What is left after the cuts stays open
            // for the next word.
            int fit = 1;
            double fw = fontmetrics::textWidth(line.left(1), font);
            while (fit < line.size()) {
                const double next = fw + fontmetrics::textWidth(line.mid(fit, 1), font);
                if (next > width + eps) break;
                fw = next;
                ++fit;
            }
            lines << line.left(fit);
            line = line.mid(fit);
            // Measured again as a whole, because the sum of single character widths need not equal
            // the width of the text.
            lineWidth = fontmetrics::textWidth(line, font);
        }
    }
    lines << line;
    return lines;
}

}  // namespace

namespace {
// 200 inches are 5080 mm, so this stays a little under the limit. It covers the whole page, and
// printBand takes the margins off it.
constexpr double kMaxEndlessHeight = 5000;  // millimetres; PDF pages end at 200 inches
}

// The heights that the hidden objects of a stretching band leave to nothing: the strips they
// covered that no shown object covers. Whatever lies under such a strip moves up by it.
class Collapse {
public:
    // With no strips above() is 0 and all() is false, so a band that does not stretch keeps its
    // template positions.
    Collapse() = default;
    // Objects count as ranges from top to bottom in template coordinates, a negative height as
    // zero. With a hidden object at 10 to 20 and a shown one at 15 to 25, the free strip is 10 to
    // 15. shown must run parallel to objs.
    Collapse(const std::vector<ReportObject*>& objs, const std::vector<bool>& shown) {
        std::vector<std::pair<double, double>> hidden, kept;
        for (size_t i = 0; i < objs.size(); ++i)
            (shown[i] ? kept : hidden).emplace_back(objs[i]->top, objs[i]->top + std::max(0.0, objs[i]->height));
        // A band without objects is not "all hidden" and keeps its height.
        all_ = kept.empty() && !hidden.empty();
        // The walk below moves forward through the kept ranges, which works only when they are in
        // order of their tops.
        std::sort(kept.begin(), kept.end());
        for (auto [from, to] : hidden) {
            // What of [from, to) no kept object covers, piece by piece.
            double at = from;
            for (const auto& [kf, kt] : kept) {
                if (kt <= at || kf >= to) continue;
                if (kf > at) add(at, kf);
                at = std::max(at, kt);
            }
            if (at < to) add(at, to);
        }
    }
    // How much free height lies above y; a strip that y falls into counts up to y. With strips 10
    // to 15 and 25 to 30, above(28) is 5 + 3 = 8.
    double above(double y) const {
        double sum = 0;
        for (const auto& [from, to] : free_) sum += std::max(0.0, std::min(to, y) - from);
        return sum;
    }
    bool all() const { return all_; }  // every object hidden: the band takes no room

private:
    // Keeps the strips apart: a strip that overlaps one already kept adds only its new part.
    void add(double from, double to) {
        for (const auto& [f, t] : free_) {
            if (t <= from || f >= to) continue;
            if (from < f) add(from, f);
            if (to > t) add(t, to);
            return;
        }
        if (to > from + 1e-9) free_.emplace_back(from, to);
    }
    std::vector<std::pair<double, double>> free_;
    bool all_ = false;
};

// The state of one pass. The counting pass and the real one each get their own, so page numbers,
// running position and pages start afresh. tpl is null until runPage sets it, and the band
// look-ups and page methods depend on it.
struct Report::Run : reportexpr::Context {
    Report& r;
    int totalPages = 0;
    int pageNo = 0;
    int line = 0;
    bool titleDone = false;
    std::vector<PreparedPage> out;
    const ReportPage* tpl = nullptr;
    double y = 0;  // from the printable top
    double contentHeight = 0;
    // Parsed texts are kept under their source text, not under their object, so a text changed by
    // a before-print handler gets its own entry. They are held by pointer because evaluating one
    // expression may add others, and the references handed out must outlive a rehash.
    QHash<QString, std::shared_ptr<reportexpr::TextTemplate>> texts;
    QHash<QString, std::shared_ptr<reportexpr::Expression>> exprs;
    QStringList evaluating;  // variables being evaluated, against cycles
    ReportProgressScope* status = nullptr;

    Run(Report& report, int total) : r(report), totalPages(total) {}

    // An unknown dataset gives nullopt, which the evaluator reports with its position; an unknown
    // field throws at once. A dataset that is closed or empty gives a Null value, so a band
    // outside the data can still name its fields.
    std::optional<Value> field(const QString& ds, const QString& name) override {
        MemTable* t = r.dataset(ds);
        if (!t) return std::nullopt;
        const int idx = t->fieldIndex(name);
        if (idx < 0) throw EReportError(QStringLiteral("Campo \"%1\" não encontrado no conjunto de dados \"%2\"").arg(name, ds));
        if (!t->active() || t->isEmpty()) return Value();
        const QVariant v = t->field(idx).value();
        if (!v.isValid()) {
            const FieldType ft = t->fieldDef(idx).type;
            // A missing text becomes an empty text rather than Null, because the evaluator counts
            // Null among the numbers: "+" would then add where it should join.
            return (ft == FieldType::String || ft == FieldType::Blob) ? Value::ofText(QString()) : Value();
        }
        switch (t->fieldDef(idx).type) {
        case FieldType::Integer:
        case FieldType::Float: return Value::ofNumber(v.toDouble());
        case FieldType::Boolean: return Value::ofBool(v.toBool());
        case FieldType::Date: return Value::ofDate(v.toDouble(), false);
        case FieldType::DateTime: return Value::ofDate(v.toDouble(), true);
        case FieldType::Blob: return Value::ofText(codec::fromAnsi(v.toByteArray()));
        case FieldType::String: return Value::ofText(v.toString());
        }
        return Value();
    }

    // Built-in names are tried first, so a template variable called "date" or "page#" is not
    // reached. The template's variables are evaluated anew at each use and so follow the current
    // record.
    std::optional<Value> variable(const QString& name) override {
        const QString n = name.toLower();
        if (n == QLatin1String("page#")) return Value::ofNumber(pageNo);
        // Stays 0 during the counting pass and when no counting pass was made.
        if (n == QLatin1String("totalpages#")) return Value::ofNumber(totalPages);
        if (n == QLatin1String("line#")) return Value::ofNumber(line);
        if (n == QLatin1String("date")) return Value::ofDate(Date(), false);
        if (n == QLatin1String("time")) return Value::ofText(reportformat::timeToStr(Time()));
        if (n == QLatin1String("now")) return Value::ofDate(Now(), true);
        for (const auto& [vn, expr] : r.variables_) {
            if (vn.compare(name, Qt::CaseInsensitive) != 0) continue;
            // With a = b + 1 and b = a, evaluating a lists a, then b, and the second request for a
            // stops here instead of recursing without end.
            if (evaluating.contains(n)) throw EReportError(QStringLiteral("Variável \"%1\" depende de si mesma").arg(name));
            evaluating << n;
            const Value v = expression(expr).evaluate(*this);
            evaluating.removeLast();
            return v;
        }
        return std::nullopt;
    }


    const reportexpr::TextTemplate& text(const QString& t) {
        auto it = texts.find(t);
        if (it == texts.end()) it = texts.insert(t, std::make_shared<reportexpr::TextTemplate>(t));
        return **it;
    }
    const reportexpr::Expression& expression(const QString& t) {
        auto it = exprs.find(t);
        if (it == exprs.end()) it = exprs.insert(t, std::make_shared<reportexpr::Expression>(t));
        return **it;
    }

    // The first band of the kind counts; null when the template page has none.
    ReportBand* band(ReportBand::Kind kind) const {
        for (const auto& b : tpl->bands) if (b->kind == kind) return b.get();
        return nullptr;
    }
    // Bands that name owner as theirs, in template order. The owner is a data band for headers,
    // footers and group headers, but a group header for group footers.
    std::vector<ReportBand*> bandsFor(ReportBand::Kind kind, const QString& owner) const {
        std::vector<ReportBand*> out;
        for (const auto& b : tpl->bands)
            if (b->kind == kind && b->dataBand.compare(owner, Qt::CaseInsensitive) == 0) out.push_back(b.get());
        return out;
    }

    // Handlers run in both passes, so one that counts its calls sees the components of a counted
    // report twice. What a handler sets stays on the template component, and nothing here restores
    // it: hiding an object for one record means showing it again for the next.
    void beforePrint(ReportBand* b, ReportObject* o) {
        if (r.onBeforePrint) r.onBeforePrint(ReportComponent{b, o});
    }

    // Lays out the visible objects of a band; nullopt when the band is hidden.
    struct Laid { std::vector<PreparedItem> items; double height = 0; };
    std::optional<Laid> layBand(ReportBand* b) {
        beforePrint(b, nullptr);
        if (!b->visible) return std::nullopt;
        Laid laid;
        laid.height = b->height;
        std::vector<ReportObject*> objs;
        for (auto& o : b->objects) objs.push_back(o.get());
        // Growth is passed downwards, so objects must be handled from top to bottom. The stable
        // sort keeps the template order among equal tops; the sorted pointers leave the band's own
        // list untouched.
        std::stable_sort(objs.begin(), objs.end(), [](ReportObject* a, ReportObject* c) { return a->top < c->top; });
        // Stretched objects: their bottom in the template and how far everything under that
        // bottom must move (their own shift plus their growth). An object moves by the most any
        // of the objects above it asks for, so stacked growths add up and growths side by side
        // do not.
        std::vector<std::pair<double, double>> grown;
        std::vector<bool> shown;
        // Visibility is settled for the whole band before anything is placed, because the collapse
        // needs to know every hidden object. Handlers thus also run for all objects before the
        // first text is evaluated.
        for (ReportObject* o : objs) {
            beforePrint(b, o);
            shown.push_back(o->visible && (o->printCondition.isEmpty() || expression(o->printCondition).evaluate(*this).truthy()));
        }
        const Collapse collapse = b->stretch ? Collapse(objs, shown) : Collapse();
        double bottom = 0;
        for (size_t i = 0; i < objs.size(); ++i) {
            ReportObject* o = objs[i];
            if (!shown[i]) continue;
            double growth = 0;
            // Tops and bottoms are compared in template coordinates. A at 0 to 5 needing 12
            // records (5, 7). B at 5 to 10 needing 8 moves by 7 and records (10, 7 + 8 - 5 = 10).
            // C at 10 moves by 10 to 20, just where B now ends.
            for (const auto& [ob, g] : grown) if (ob <= o->top + 1e-6) growth = std::max(growth, g);
            // The collapse is taken off for each object by its own top and is not part of the
            // recorded growth, so it is not subtracted twice.
            const double shift = growth - collapse.above(o->top);
            PreparedItem it;
            it.name = o->name;
            it.left = o->left;
            it.top = o->top + shift;
            it.width = o->width;
            it.height = o->height;
            switch (o->kind) {
            case ReportObject::Kind::Text: {
                it.kind = PreparedItem::Kind::Text;
                it.font = o->font;
                const QString value = text(o->text).evaluate(*this);
                QStringList lines;
                for (const QString& p : splitParagraphs(value))
                    lines << (o->wordWrap ? wrapParagraph(p, o->width, o->font) : QStringList{p});
                const double lh = fontmetrics::lineHeight(o->font) + o->lineSpacing;
                const double need = lines.size() * lh;
                if (o->stretch && need > o->height) {
                    grown.emplace_back(o->top + o->height, growth + need - o->height);
                    it.height = need;
                }
                // An object that does not stretch drops the lines that do not fit: height 10 with
                // lines of 4 keeps two. One line prints even in a lower object, and the small
                // addend keeps an exact fit from losing a line to rounding.
                const int fits = o->stretch ? int(lines.size()) : std::max(1, int(std::floor(it.height / lh + 1e-6)));
                if (lines.size() > fits) lines = lines.mid(0, fits);
                const double textHeight = lines.size() * lh;
                double voff = 0;
                if (o->valign == VAlign::Center) voff = (it.height - textHeight) / 2;
                else if (o->valign == VAlign::Bottom) voff = it.height - textHeight;
                const double asc = fontmetrics::ascent(o->font);
                for (int k = 0; k < lines.size(); ++k) {
                    // An empty line gives no output but still uses up its k, so the lines after it
                    // keep their distance.
                    if (lines[k].isEmpty()) continue;
                    PreparedLine pl;
                    pl.text = lines[k];
                    const double w = fontmetrics::textWidth(pl.text, o->font);
                    pl.x = o->align == HAlign::Left ? 0 : (o->align == HAlign::Center ? (o->width - w) / 2 : o->width - w);
                    // Line positions are relative to the item, which is why place has to move only
                    // the item's top.
                    pl.baseline = voff + k * lh + asc;
                    it.lines.push_back(pl);
                }
                // A text with nothing to draw leaves no item, yet its height still counts for the
                // bottom of the band.
                if (it.lines.empty()) { bottom = std::max(bottom, it.top + it.height); continue; }
                break;
            }
            case ReportObject::Kind::Picture: {
                it.kind = PreparedItem::Kind::Picture;
                it.keepAspectRatio = o->keepAspectRatio;
                it.center = o->center;
                // A bitmap on the object, such as one set by a handler, goes before the data
                // field.
                if (!o->bitmap.isNull()) {
                    it.image = o->bitmap;
                } else if (!o->dataField.isEmpty()) {
                    const int dot = int(o->dataField.indexOf(QLatin1Char('.')));
                    MemTable* t = r.dataset(o->dataField.left(dot));
                    if (!t) throw EReportError(QStringLiteral("Conjunto de dados \"%1\" não encontrado").arg(o->dataField.left(dot)));
                    if (t->active() && !t->isEmpty()) it.image = readWholePicture(t->field(o->dataField.mid(dot + 1)).asBytes());
                }
                // Unlike an empty text, a picture without an image does not count for the bottom
                // of the band.
                if (it.image.isNull()) continue;
                break;
            }
            case ReportObject::Kind::Line:
                it.kind = PreparedItem::Kind::Line;
                it.lineWidth = o->lineWidth;
                break;
            case ReportObject::Kind::Rect:
                it.kind = PreparedItem::Kind::Rect;
                it.lineWidth = o->lineWidth;
                it.fill = o->fill;
                break;
            }
            bottom = std::max(bottom, it.top + it.height);
            laid.items.push_back(std::move(it));
        }
        // Growth first uses up blank room under the objects, and the band gets taller only when
        // bottom passes its reduced height. A band of 30 with 5 collapsed and a bottom at 18 takes
        // 25; with a bottom at 40 it takes 40.
        if (b->stretch) laid.height = std::max(collapse.all() ? 0 : laid.height - collapse.above(laid.height), bottom);
        return laid;
    }

    PreparedPage& page() { return out.back(); }

    // The template height, the same measure that endPage uses to place the footer, so the strip
    // kept free and the footer's position agree.
    double footerHeight() const {
        const ReportBand* f = band(ReportBand::Kind::PageFooter);
        return f ? f->height : 0;
    }

    // Turns tops relative to the band into tops relative to the printable area. The items are
    // moved out, so a layout can be placed once; its height stays usable.
    void place(Laid& laid, double at) {
        for (PreparedItem& it : laid.items) {
            it.top += at;
            page().items.push_back(std::move(it));
        }
    }

    void startPage() {
        ++pageNo;
        // Comes before the page is added, so a preparation stopped by the operator leaves through
        // an exception here.
        if (status) status->step(int(out.size()) + 1);
        PreparedPage p;
        p.width = tpl->width;
        p.height = tpl->height;
        p.margins = tpl->margins;
        out.push_back(std::move(p));
        y = 0;
        contentHeight = tpl->height - tpl->margins.top - tpl->margins.bottom;
        if (!titleDone) {
            // The title comes once for each template page, above the page header; runPage resets
            // the flag.
            titleDone = true;
            if (ReportBand* t = band(ReportBand::Kind::ReportTitle)) printBand(t, true);
        }
        if (ReportBand* h = band(ReportBand::Kind::PageHeader)) {
            // pageNo runs on through all template pages of the pass, so this concerns the first
            // page of the whole report, not of each template page.
            if (pageNo > 1 || h->printOnFirstPage) printBand(h, true);
        }
    }

    void endPage() {
        if (ReportBand* f = band(ReportBand::Kind::PageFooter)) {
            if (auto laid = layBand(f)) {
                // On a fixed page the footer sits at the bottom whatever y is; on a growing page
                // it follows the last band.
                const double at = tpl->endless ? y : contentHeight - f->height;
                place(*laid, at);
                y = at + laid->height;
            }
        }
        // A growing page is cut to what was used: y = 87 with margins of 5 and 5 gives 97. The
        // lower bound keeps an empty page from having no height.
        if (tpl->endless) page().height = std::max(y, 1.0) + tpl->margins.top + tpl->margins.bottom;
    }

    // Prints a band (and its child) at the running position, starting a page when it does not fit.
    void printBand(ReportBand* b, bool pageBand = false) {
        // Laid out before the break is decided, because the break depends on the measured height.
        // The same layout then goes on the new page, so handlers run once for each printing of the
        // band.
        auto laid = layBand(b);
        if (laid) {
            // Title and page header are printed from within startPage; a page break there would
            // call startPage again.
            if (!pageBand) {
                // A growing page still stops where a PDF page must end.
                const double room = tpl->endless ? kMaxEndlessHeight - tpl->margins.top - tpl->margins.bottom : contentHeight;
                // With 277 of content and a footer of 10, a band of 20 at y = 250 ends at 270,
                // past 267, and breaks. Without y > 0 a band at the top of a page would leave an
                // empty page behind it. A band breaks at most once, so one taller than the page is
                // placed all the same.
                const bool breakNow = (b->startNewPage && y > 0 && !tpl->endless) ||
                                      (y + laid->height > room - footerHeight() + 1e-6 && y > 0);
                if (breakNow) {
                    endPage();
                    startPage();
                }
            }
            place(*laid, y);
            y += laid->height;
        }
        // A child is a band of its own after its parent: it has its own handler call and may go to
        // the next page alone.
        if (!b->child.isEmpty() && (laid || b->printChildIfInvisible)) {
            for (const auto& c : tpl->bands)
                if (c->kind == ReportBand::Kind::Child && c->name.compare(b->child, Qt::CaseInsensitive) == 0) printBand(c.get(), pageBand);
        }
    }

    QString groupValue(ReportBand* g) { return expression(g->condition).evaluate(*this).toText(); }

    // Prints one data band for each record, with its headers, footers and groups. Without a
    // dataset it prints once, with no groups; with a closed or empty one it prints nothing, not
    // even the headers.
    void printData(ReportBand* b) {
        const auto headers = bandsFor(ReportBand::Kind::Header, b->name);
        const auto footers = bandsFor(ReportBand::Kind::Footer, b->name);
        if (b->dataset.isEmpty()) {
            for (ReportBand* h : headers) printBand(h);
            line = 1;
            printBand(b);
            for (ReportBand* f : footers) printBand(f);
            return;
        }
        MemTable* t = r.dataset(b->dataset);
        if (!t) throw EReportError(QStringLiteral("Conjunto de dados \"%1\" não encontrado").arg(b->dataset));
        if (!t->active() || t->isEmpty()) return;
        const auto groups = bandsFor(ReportBand::Kind::GroupHeader, b->name);
        std::vector<std::vector<ReportBand*>> groupFooters;
        for (ReportBand* g : groups) groupFooters.push_back(bandsFor(ReportBand::Kind::GroupFooter, g->name));
        const int n = int(groups.size());
        // Closes groups from the innermost out to level from; 0 closes them all.
        auto printFooters = [&](int from) {
            for (int g = n - 1; g >= from; --g)
                for (ReportBand* f : groupFooters[size_t(g)]) printBand(f);
        };

        for (ReportBand* h : headers) printBand(h);
        // Counts the records of the whole dataset; a new group does not restart it.
        line = 0;
        t->first();
        std::vector<QString> current;
        for (ReportBand* g : groups) current.push_back(groupValue(g));
        for (int g = 0; g < n; ++g) printBand(groups[size_t(g)]);
        while (!t->eof()) {
            ++line;
            printBand(b);
            t->next();
            if (t->eof()) break;
            std::vector<QString> next;
            for (ReportBand* g : groups) next.push_back(groupValue(g));
            int level = n;
            // The outermost group whose value changed decides, and all groups inside it start
            // again even with equal values. From (A, 1) to (B, 1) the level is 0: both footers
            // print, inner first, then both headers, outer first.
            for (int g = 0; g < n; ++g) if (next[size_t(g)] != current[size_t(g)]) { level = g; break; }
            if (level < n) {
                // The change is seen only on the first record of the new group, but the footers
                // belong to the old one. Stepping back lets them read its last record; the step
                // forward restores the position for the new headers.
                t->prior();
                printFooters(level);
                t->next();
                for (int g = level; g < n; ++g) printBand(groups[size_t(g)]);
            }
            current = std::move(next);
        }
        printFooters(0);
        for (ReportBand* f : footers) printBand(f);
    }

    // tpl must be set before startPage, which reads the page size and looks up bands. Data bands
    // run one after another in template order.
    void runPage(const ReportPage& p) {
        tpl = &p;
        titleDone = false;
        startPage();
        for (const auto& b : p.bands)
            if (b->kind == ReportBand::Kind::Data) printData(b.get());
        if (ReportBand* s = band(ReportBand::Kind::Summary)) printBand(s);
        endPage();
    }
};


bool Report::prepare(bool append) {
    if (pages_.empty()) return false;
    int total = 0;
    // The first pass only counts pages, so it is needed only where a text asks for the total.
    bool wantsTotal = false;
    for (const auto& p : pages_)
        for (const auto& b : p->bands)
            for (const auto& o : b->objects)
                wantsTotal = wantsTotal || o->text.contains(QLatin1String("TotalPages#"), Qt::CaseInsensitive) ||
                             o->printCondition.contains(QLatin1String("TotalPages#"), Qt::CaseInsensitive);
    ReportProgressScope status(progress.get(), ReportStage::Preparing);
    if (doublePass && wantsTotal) {
        // The pages of this pass are thrown away and only their number is kept, on the footing
        // that both passes break pages alike.
        Run first(*this, 0);
        first.status = &status;
        for (const auto& p : pages_) first.runPage(*p);
        total = int(first.out.size());
    }
    // A new Run counts pages from 1, also when appending, and total covers this preparation alone.
    Run run(*this, total);
    run.status = &status;
    for (const auto& p : pages_) run.runPage(*p);
    // The last chance to stop: nothing of a stopped preparation reaches the prepared pages.
    status.step(int(run.out.size()), int(run.out.size()));
    // Replaced only now, so an exception during either pass leaves the earlier prepared pages as
    // they were.
    if (!append) prepared_.clear();
    for (auto& p : run.out) prepared_.push_back(std::move(p));
    return true;
}
