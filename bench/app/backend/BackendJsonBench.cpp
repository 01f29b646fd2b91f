// The JSON work of one 200-item sale: writing the "CreateNFCe" job, reading a 200-record
// backend reply through the result set, and the ignore-list rewrite of a write.
#include "app/backend/DB.h"
#include "app/backend/DFeClasses.h"
#include "app/backend/NFCe.h"

#include <benchmark/benchmark.h>

namespace {

// Builds the sale that gets serialised, with the requested number of items and one card payment.
// The payment stays at 1234.56 whatever the items add up to, so the result suits timing and not
// checks of totals. Customer and NatureOperation are created but keep their default contents.
std::unique_ptr<TDFeParam> sale(int items) {
    auto p = std::make_unique<TDFeParam>();
    p->Number = 1234;
    p->Enterprise = QStringLiteral("loja");
    p->Issuer = std::make_unique<TDFeIssuer>();
    p->Issuer->Name = QStringLiteral("MERCADO SÃO JOÃO LTDA");
    p->Customer = std::make_unique<TDFeCustomer>();
    p->NatureOperation = std::make_unique<TDFeNatureOperation>();
    for (int i = 0; i < items; ++i) {
        auto item = std::make_unique<TDFeProduct>();
        item->Id = i;
        item->EAN = QStringLiteral("7891000100103");
        item->Name = QStringLiteral("AÇÚCAR CRISTAL 1KG/UN Nº %1").arg(i);
        item->NCM = QStringLiteral("17019900");
        item->CFOP = QStringLiteral("5102");
        item->Unity = QStringLiteral("UN");
        // Quantity and price vary with the index, so the items are not copies of one another: item
        // 4 gets quantity 1 + 4 % 3 = 2 and price 8.99.
        item->Ammount = 1 + i % 3;
        item->Price = 4.99 + i;
        item->CST = QStringLiteral("00");
        item->ICMS = 18;
        p->Products.push_back(std::move(item));
    }
    auto pay = std::make_unique<TPaymentForm>();
    pay->Payment = fpCartaoCredito;
    pay->Value = 1234.56;
    p->Payment.push_back(std::move(pay));
    return p;
}

// The sale is built once, outside the timed loop. Each pass pays for a new job and two
// serialisations: the parameter to text, then the job holding that text to bytes. The job is never
// executed, so host and port are just more data to write.
void BM_WriteCreateNFCeJob(benchmark::State& state) {
    const auto param = sale(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TJobRequest job;
        job.Host = QStringLiteral("127.0.0.1");
        job.Port = 9000;
        job.Module->Name = QStringLiteral("nfce");
        job.Module->Proc = QStringLiteral("CreateNFCe");
        job.Module->Param = param->ToJsonString();
        QByteArray body = job.ToJsonBytes();
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_WriteCreateNFCeJob)->Arg(200);

QByteArray reply(int records) {
    QByteArray r = "{\"success\":true,\"code\":200,\"message\":\"\",\"count\":" + QByteArray::number(records) +
                   ",\"offset\":0,\"limit\":0,\"datatype\":\"viewdfeproduct\",\"data\":[";
    for (int i = 0; i < records; ++i) {
        // The comma goes before each record except the first, so the array stays valid JSON for
        // one record and for none.
        if (i) r += ',';
        r += "{\"id\":" + QByteArray::number(i) +
             ",\"barcode\":\"7891000100103\",\"description\":\"A\\u00C7\\u00DACAR CRISTAL 1KG\",\"ncm\":\"17019900\","
             "\"cfop\":\"5102\",\"unity\":\"UN\",\"price\":\"4.99\",\"cest\":\"\",\"cst\":\"00\",\"icms\":18,\"origin\":0}";
    }
    return r + "]}";
}

void BM_ReadBackendReply(benchmark::State& state) {
    const QString body = QString::fromLatin1(reply(static_cast<int>(state.range(0))));
    TDB db(QStringLiteral("http://127.0.0.1:8000"), QStringLiteral("admin"), QStringLiteral("x"), QStringLiteral("Korvane"));
    for (auto _ : state) {
        TResultSet rs(db.ParseResponse(body));
        double total = 0;
        for (rs.First(); !rs.Eof(); rs.Next()) {
            // The price arrives as quoted text, so AsFloat includes a conversion from string; 200
            // records add up to about 998.
            total += rs.FieldByName(QStringLiteral("price")).AsFloat();
            benchmark::DoNotOptimize(rs.FieldByName(QStringLiteral("description")).AsString());
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadBackendReply)->Arg(200);

void BM_WriteWithIgnoreList(benchmark::State& state) {
    TNFCe nfce;
    nfce.Key = QStringLiteral("35181112345678000195650010000000151000000150");
    nfce.Value = 1234.56;
    TRequest req;
    req.Message = QStringLiteral("Gravando NFC-e");
    // The request is given the address of a local, so nfce is declared first and outlives req.
    // Both the serialisation and the removal of "id" are inside the timed loop.
    req.Data = {&nfce};
    for (auto _ : state) {
        QString body = TDB::RemoveIgnoredAttributes(req.ToJsonString(), {QStringLiteral("id")});
        benchmark::DoNotOptimize(body);
    }
}
BENCHMARK(BM_WriteWithIgnoreList);

}  // namespace
