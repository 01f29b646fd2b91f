// Reading an NFC-e into the model against parsing the same text into a libxml2 DOM.
// Goals: our reader costs no more than the DOM parse on every shape and size, and is linear
// in the number of items (compare the /10, /100 and /1000 runs). The first argument is the
// number of items (0: the shared NFC-e as it is); the second is 1 for a compact document,
// without the indentation between tags, as the tax authorities give authorised NFC-e out.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <QFile>
#include <stdexcept>

#include "fiscal/model/qznNFe.h"
#include "fiscal/reader/TNFeR.h"
#include "fiscal/util/qznAuxiliar.h"

namespace {

QByteArray sharedNfce() {
    QFile f(QStringLiteral(PDV_TEST_DATA_DIR "/nfe/documents/nfce-4.00-production.xml"));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing shared NFC-e");
    return f.readAll();
}

// The shared NFC-e with its items replaced by `count` copies of its first item.
QByteArray nfceWithItems(int count) {
    const QByteArray doc = sharedNfce();
    const qsizetype first = doc.indexOf("<det nItem=");
    const qsizetype lastEnd = doc.lastIndexOf("</det>") + 6;
    const qsizetype firstEnd = doc.indexOf("</det>", first) + 6;
    QByteArray item = doc.mid(first, firstEnd - first);
    item = item.mid(item.indexOf('>') + 1);
    QByteArray items;
    for (int i = 1; i <= count; ++i)
        items += "<det nItem=\"" + QByteArray::number(i) + "\">" + item + "\n            ";
    return doc.left(first) + items + doc.mid(lastEnd);
}

// The document without the blanks and line breaks between its tags.
QByteArray compact(const QByteArray& doc) {
    QByteArray out;
    out.reserve(doc.size());
    for (qsizetype i = 0; i < doc.size(); ++i) {
        if (doc[i] == '>') {
            qsizetype j = i + 1;
            while (j < doc.size() && (doc[j] == ' ' || doc[j] == '\n' || doc[j] == '\r' || doc[j] == '\t')) ++j;
            if (j < doc.size() && doc[j] == '<') {
                out += '>';
                i = j - 1;
                continue;
            }
        }
        out += doc[i];
    }
    return out;
}

QByteArray input(const benchmark::State& state) {
    const QByteArray doc = state.range(0) == 0 ? sharedNfce() : nfceWithItems(int(state.range(0)));
    return state.range(1) ? compact(doc) : doc;
}

void BM_LibXml2Dom(benchmark::State& state) {
    const QByteArray text = input(state);
    for (auto _ : state) {
        xmlDocPtr doc = xmlReadMemory(text.constData(), int(text.size()), "nfe.xml", nullptr, XML_PARSE_NONET);
        benchmark::DoNotOptimize(doc);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_LerXml(benchmark::State& state) {
    const QByteArray text = input(state);
    for (auto _ : state) {
        TNFe nfe;
        TNFeR reader(nfe);
        reader.Leitor.Arquivo = text;
        benchmark::DoNotOptimize(reader.LerXml());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// A field of the given size whose every decoded reference starts the next one: decoding
// must stay linear in the text (compare the runs).
void BM_DecodificarEntidades(benchmark::State& state) {
    QString text = QStringLiteral("&#x26;");
    while (text.size() < state.range(0)) text += QStringLiteral("#x26;");
    for (auto _ : state) benchmark::DoNotOptimize(DecodificarEntidadesXML(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}

}  // namespace

BENCHMARK(BM_DecodificarEntidades)->Arg(64 * 1024)->Arg(512 * 1024);

// Indented as the shared NFC-e is, and compact.
#define SHAPES ArgNames({"items", "compact"})->Args({0, 0})->Args({10, 0})->Args({100, 0})->Args({1000, 0}) \
    ->Args({0, 1})->Args({30, 1})->Args({300, 1})->Args({1000, 1})
BENCHMARK(BM_LibXml2Dom)->SHAPES;
BENCHMARK(BM_LerXml)->SHAPES;
