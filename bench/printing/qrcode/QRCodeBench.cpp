// Encoding the receipt's consultation text and a near-capacity text, ours against libqrencode.
#include "printing/qrcode/QRCodeSymbol.h"

#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts every allocation of the process, to show that encoding again allocates nothing.
static std::atomic<long long> gAllocations{0};
void* operator new(std::size_t n) {
    ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

// An NFC-e consultation text of the second QR-code layout (contingency form), 190 characters.
QString receiptText(QChar last) {
    QString t = QStringLiteral(
        "https://www.sefaz.rs.gov.br/NFCE/NFCE-COM.aspx?p=28170800156225000131650110000151349562040824|2|1|02|60.90|"
        "797a4759685578312f5859597a6b7357422b6650523351633530633d|1|4615A93BB0D7C4E780F8D30EE77EDD5BA55C7D6");
    t += last;
    return t;
}

// 2,900 bytes in UTF-8 (with the three-byte mark in front, 2,903: version 40).
QString longText(QChar last) {
    QString t;
    for (int i = 0; t.toUtf8().size() < 2899; ++i) t += QStringLiteral("Item %1 AÇÚCAR CRISTAL 1KG R$ 4,59; ").arg(i);
    while (t.toUtf8().size() > 2899) t.chop(1);
    while (t.toUtf8().size() < 2899) t += u'x';
    t += last;
    return t;
}

// Two texts that differ in the last character, so that every write encodes.
void runOurs(benchmark::State& state, const QString& a, const QString& b) {
    TQRCodeSymbol symbol;
    symbol.setEncoding(qrUTF8NoBOM);
    symbol.setQuietZone(1);
    symbol.setData(a);
    symbol.setData(b);  // warm-up: every buffer has grown
    const long long before = gAllocations.load();
    bool flip = false;
    for (auto _ : state) {
        symbol.setData(flip ? b : a);
        flip = !flip;
        benchmark::DoNotOptimize(symbol.IsBlack(10, 10));
    }
    const long long allocations = gAllocations.load() - before;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["side"] = symbol.Rows() - 2;
    if (allocations != 0) state.SkipWithError("encoding allocated after warm-up");
}

void runLibqrencode(benchmark::State& state, const QString& a, const QString& b) {
    // the same bytes as ours: the three-byte mark, then UTF-8, one byte segment
    const QByteArray ba = "\xEF\xBB\xBF" + a.toUtf8(), bb = "\xEF\xBB\xBF" + b.toUtf8();
    bool flip = false;
    int side = 0;
    for (auto _ : state) {
        const QByteArray& d = flip ? bb : ba;
        flip = !flip;
        QRcode* code = QRcode_encodeData(static_cast<int>(d.size()), reinterpret_cast<const unsigned char*>(d.data()),
                                         0, QR_ECLEVEL_L);
        if (!code) {
            state.SkipWithError("libqrencode failed");
            break;
        }
        side = code->width;
        benchmark::DoNotOptimize(code->data[10]);
        QRcode_free(code);
    }
    state.counters["side"] = side;
}

void BM_Ours_Receipt(benchmark::State& s) { runOurs(s, receiptText('A'), receiptText('B')); }
void BM_Libqrencode_Receipt(benchmark::State& s) { runLibqrencode(s, receiptText('A'), receiptText('B')); }
void BM_Ours_2900Bytes(benchmark::State& s) { runOurs(s, longText('A'), longText('B')); }
void BM_Libqrencode_2900Bytes(benchmark::State& s) { runLibqrencode(s, longText('A'), longText('B')); }

}  // namespace

BENCHMARK(BM_Ours_Receipt);
BENCHMARK(BM_Libqrencode_Receipt);
BENCHMARK(BM_Ours_2900Bytes);
BENCHMARK(BM_Libqrencode_2900Bytes);
