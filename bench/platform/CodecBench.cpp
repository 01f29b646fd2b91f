/*
 * Measures how fast text is converted between QString and the codec's ANSI and ASCII forms. Each
 * benchmark builds its input from the same 200-phrase sample before the timed loop, so only the
 * conversion is timed.
 */
#include "platform/Codec.h"

#include <benchmark/benchmark.h>

// A receipt-sized text of mixed Portuguese.
static QString sampleText() {
    QString s;
    for (int i = 0; i < 200; ++i) s += QStringLiteral("AÇÚCAR CRISTAL UNIÃO 1KG — pão de açúcar “promoção” ");
    return s;
}

static void BM_ToAnsi(benchmark::State& state) {
    const QString text = sampleText();
    for (auto _ : state) benchmark::DoNotOptimize(codec::toAnsi(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ToAnsi);

static void BM_FromAnsi(benchmark::State& state) {
    // The encoder makes the input once, untimed, so decoding works on bytes that toAnsi really
    // produces.
    const QByteArray bytes = codec::toAnsi(sampleText());
    for (auto _ : state) benchmark::DoNotOptimize(codec::fromAnsi(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_FromAnsi);

static void BM_ToAscii(benchmark::State& state) {
    const QString text = sampleText();
    for (auto _ : state) benchmark::DoNotOptimize(codec::toAscii(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ToAscii);
