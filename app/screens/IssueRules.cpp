/*
 * Decides which journalled try a taken number's document belongs to, and builds the backend writes
 * that follow an answer. The service's XML and a try's JSON are both reduced to TSaleFacts, which
 * FitOf compares one pair at a time and WhoseDocument weighs over all the tries given. The
 * builders fill a local record, serialise it at once into a TJournalWrite and leave the sending to
 * the journal. No state is kept between calls, and a document, try or counter that cannot be read
 * comes back as an empty optional.
 */
#include "app/screens/IssueRules.h"

#include "app/backend/DB.h"
#include "app/backend/DFeConfig.h"
#include "app/backend/LayoutEnums.h"
#include "app/backend/NFCe.h"
#include "app/backend/PreSaleNFCe.h"
#include "app/backend/Request.h"
#include "app/backend/Routes.h"
#include "app/screens/Utils.h"
#include "fiscal/util/TulkUtil.h"
#include "platform/json/Json.h"

#include <QXmlStreamReader>

#include <cmath>

namespace {

// Both amounts are rounded before they are compared, so the 0.005 only absorbs what binary
// fractions leave over.
bool SameMoney(double a, double b) { return std::abs(Round2(a) - Round2(b)) < 0.005; }

QString member(const Json& record, const char* name) {
    const Json* v = findMember(record, name);
    return v ? jsonAsText(*v) : QString();
}

// A number kept as JSON text is not converted: like a missing member, it reads as 0.
double number(const Json& record, const char* name) {
    const Json* v = findMember(record, name);
    return v && v->is_number() ? v->get<double>() : 0;
}

// The wall clock of a time stamp, its zone dropped: the store's tills and its service share one.
QDateTime wallClock(const QString& stamp) {
    // The first 19 characters end at the seconds, so "2024-05-01T10:20:30-03:00" reads as
    // 10:20:30. Text of another shape gives an invalid time, which FitOf takes as no evidence
    // either way.
    return QDateTime::fromString(stamp.left(19), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

double decimal(const QString& text) { return text.trimmed().toDouble(); }

// A document may name a product by its code or by its EAN.
bool sameProduct(const TSaleFacts::Item& a, const TSaleFacts::Item& b) {
    // An empty code matches nothing, otherwise two items that both lack an EAN would pass for the
    // same product.
    const auto named = [](const QString& code, const TSaleFacts::Item& item) {
        return !code.isEmpty() && (code == item.Code || code == item.EAN);
    };
    return named(a.Code, b) || named(a.EAN, b) || named(b.Code, a) || named(b.EAN, a);
}

// Items are compared position by position, so the same goods in another order do not match. The
// quantity tolerance is half a unit of the fourth decimal.
bool sameItems(const std::vector<TSaleFacts::Item>& a, const std::vector<TSaleFacts::Item>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!sameProduct(a[i], b[i]) || std::abs(a[i].Quantity - b[i].Quantity) > 0.00005 || !SameMoney(a[i].Price, b[i].Price))
            return false;
    return true;
}

// "SEM GTIN" and the like name no EAN.
QString ean(const QString& text) {
    const QString digits = text.trimmed();
    return !digits.isEmpty() && OnlyDigits(digits) == digits ? digits : QString();
}

bool samePayments(const std::vector<TSaleFacts::Payment>& a, const std::vector<TSaleFacts::Payment>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].Means != b[i].Means || !SameMoney(a[i].Value, b[i].Value)) return false;
    return true;
}

}  // namespace

// Walks the XML with a stack of open element names, so a text is recognised by its element and its
// parent together. Names are compared without their namespace prefix. The result is given only
// after the whole text was parsed: a truncated document is refused even if its items were already
// read.
std::optional<TSaleFacts> FactsOfDocument(const QByteArray& xml) {
    QXmlStreamReader r(xml);
    TSaleFacts facts;
    QStringList path;
    bool infNFe = false;
    TSaleFacts::Item item;
    TSaleFacts::Payment payment;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const QString name = r.name().toString();
            path << name;
            if (name == QLatin1String("infNFe")) infNFe = true;
            // Starts each product afresh, so that a field missing from this one is not inherited
            // from the one before; payments are reset likewise.
            if (name == QLatin1String("prod")) item = {};
            if (name == QLatin1String("detPag")) payment = {};
            continue;
        }
        if (r.isEndElement()) {
            const QString name = path.isEmpty() ? QString() : path.takeLast();
            if (name == QLatin1String("prod")) facts.Items.push_back(item);
            if (name == QLatin1String("detPag")) facts.Payments.push_back(payment);
            continue;
        }
        if (!r.isCharacters() || path.size() < 2) continue;
        const QString& name = path.last();
        const QString& parent = path[path.size() - 2];
        const QString value = r.text().toString();
        if (parent == QLatin1String("prod")) {
            if (name == QLatin1String("cProd")) item.Code = value.trimmed();
            else if (name == QLatin1String("cEAN")) item.EAN = ean(value);
            else if (name == QLatin1String("qCom")) item.Quantity = decimal(value);
            else if (name == QLatin1String("vUnCom")) item.Price = decimal(value);
        } else if (parent == QLatin1String("detPag")) {
            bool ok = false;
            if (name == QLatin1String("tPag")) payment.Means = CodigoParaFormaPagamento(ok, value.trimmed());
            else if (name == QLatin1String("vPag")) payment.Value = decimal(value);
        } else if (parent == QLatin1String("dest") && (name == QLatin1String("CPF") || name == QLatin1String("CNPJ"))) {
            // The parent matters here: the issuer's block of an NFC-e carries a CNPJ too, and that
            // must not be taken for the customer's.
            facts.Customer = OnlyDigits(value);
        } else if (parent == QLatin1String("ide") && name == QLatin1String("dhEmi")) {
            facts.Time = wallClock(value);
        } else if (parent == QLatin1String("ICMSTot") && name == QLatin1String("vNF")) {
            facts.Total = decimal(value);
        }
    }
    if (r.hasError() || !infNFe || facts.Items.empty()) return std::nullopt;
    return facts;
}

// Missing products or payments leave their list empty rather than failing. A try without products
// then fits no document, since FactsOfDocument gives none without items.
std::optional<TSaleFacts> FactsOfTry(const TJournalEntry& entry) {
    Json p;
    if (!parseJson(entry.Param.toUtf8(), p) || !p.is_object()) return std::nullopt;
    TSaleFacts facts;
    if (const Json* products = findMember(p, "products"); products && products->is_array())
        for (const Json& product : *products) {
            TSaleFacts::Item item{member(product, "id"), number(product, "ammount"), number(product, "price"),
                                  ean(member(product, "eAN"))};
            facts.Items.push_back(item);
            // Each line is rounded before it is added: two lines of 1.234 at 1.00 give 1.23 + 1.23
            // = 2.46, where rounding only the sum would give 2.47. FitOf does not compare this
            // total.
            facts.Total += Round2(item.Quantity * item.Price);
        }
    if (const Json* payments = findMember(p, "payment"); payments && payments->is_array())
        for (const Json& payment : *payments)
            facts.Payments.push_back(
                {enumInfo<TqznFormaPagamento>().ordinalOf(member(payment, "payment")), number(payment, "value")});
    if (const Json* customer = findMember(p, "customer"); customer && customer->is_object())
        facts.Customer = OnlyDigits(member(*customer, "corporateCode"));
    facts.Time = wallClock(entry.Time);
    facts.Total = Round2(facts.Total);
    return facts;
}

TFit FitOf(const TSaleFacts& document, const TSaleFacts& sale) {
    if (!sameItems(document.Items, sale.Items) || !samePayments(document.Payments, sale.Payments) ||
        document.Customer != sale.Customer)
        return TFit::No;
    // With either time unreadable, the matching contents alone decide and the fit is Yes.
    if (!document.Time.isValid() || !sale.Time.isValid() || document.Time >= sale.Time) return TFit::Yes;
    // Reached only when the document is stamped before the try. Against a try sent at 10:00:20, a
    // document of 10:00:00 is 20 seconds early and Uncertain; one of 09:59:49 is 31 seconds early
    // and No.
    return document.Time.secsTo(sale.Time) <= kClockSkewSeconds ? TFit::Uncertain : TFit::No;
}

THeldNumber WhoseDocument(const std::optional<TSaleFacts>& document, const std::vector<TJournalEntry>& tries,
                          std::optional<size_t> own) {
    THeldNumber held;
    // Without an own try this becomes one past the last index. No try can equal it, so a lone fit
    // is then reported as EarlierSale.
    const size_t ownIndex = own.value_or(tries.size());
    std::vector<size_t> order;
    if (ownIndex < tries.size()) order.push_back(ownIndex);
    for (size_t i = 0; i < tries.size(); ++i)
        if (i != ownIndex) order.push_back(i);
    if (!document) {
        // Nothing read tells: every try may hold it, and the operator decides.
        held.Fitting = order;
        held.Outcome = order.empty() ? THeldNumber::NoTry : THeldNumber::Undecided;
        return held;
    }
    bool uncertain = false;
    for (size_t i : order) {
        const std::optional<TSaleFacts> sale = FactsOfTry(tries[i]);
        // A try whose parameter cannot be parsed counts as not fitting, so it neither claims the
        // document nor makes the outcome undecided.
        const TFit fit = sale ? FitOf(*document, *sale) : TFit::No;
        if (fit == TFit::No) continue;
        held.Fitting.push_back(i);
        uncertain = uncertain || fit == TFit::Uncertain;
    }
    // A single certain fit is the only way to a sale being named. Two identical sales, or one fit
    // within the clock skew, go to the operator, because a wrong guess would record the document
    // under another sale.
    if (held.Fitting.empty()) held.Outcome = THeldNumber::NoTry;
    else if (held.Fitting.size() > 1 || uncertain) held.Outcome = THeldNumber::Undecided;
    else held.Outcome = held.Fitting.front() == ownIndex ? THeldNumber::ThisSale : THeldNumber::EarlierSale;
    return held;
}

// Every failure gives an empty result instead of a first number: a default of 1 would look like a
// valid number to the caller.
std::optional<TCounterRead> NumberAfterCounter(TResultSet& counter) {
    if (!counter.GetValidDataModel(QStringLiteral("dfeconfig")) || counter.Count() < 1) return std::nullopt;
    try {
        counter.First();
        TCounterRead read;
        read.RecordId = counter.FieldByName(QStringLiteral("id")).AsInteger();
        const int last = counter.FieldByName(QStringLiteral("nfce")).AsInteger();
        // The last value accepted is 999999998, which gives 999999999; a counter at 0 gives 1.
        if (last < 0 || last >= 999999999) return std::nullopt;  // no number of the layout follows it
        read.Number = last + 1;
        return read;
    } catch (const std::exception&) {
        // A field that raises while being read is treated like a reply that holds no counter.
        return std::nullopt;
    }
}

// A counter giving 120 with 123 settled yields 124; a counter already giving 130 stays at 130.
int NumberAfterSettled(int fromCounter, int settled) { return std::max(fromCounter, settled + 1); }

// The request holds the address of a local record, so the body must be built before returning. The
// fields listed are kept out of it, so that a PATCH of the NFC-e number does not carry unset
// values for the others. The CNPJ put in the write is what makes each attempt check the counter
// first.
TJournalWrite CounterWrite(const TJournalEntry& e) {
    TDFeConfig counter;
    counter.CNPJ = e.IssuerCNPJ;
    counter.NFCe = e.Number;
    TRequest counterRequest;
    counterRequest.Message = QStringLiteral("Gravando Numero de NFC-e");
    counterRequest.Data = {&counter};
    return {QStringLiteral("PATCH"),
            FormatRoute(Routes::PatchModel, {Routes::SupportTenant, "DFeConfig", QString::number(e.Sale.CounterRecordId)}),
            TDB::WriteBody(counterRequest, {QStringLiteral("id"), QStringLiteral("nfe"), QStringLiteral("mdfe")}),
            e.IssuerCNPJ, QString(), QString()};
}

std::optional<TJournalEntry> TakenNumberEntry(const TJournalEntry& taken) {
    // Record id 0 means unknown, and the PATCH route needs a real one.
    if (!taken.Sale.Known || taken.Sale.CounterRecordId == 0) return std::nullopt;
    TJournalEntry entry;
    entry.Tenant = taken.Tenant;
    entry.IssuerCNPJ = taken.IssuerCNPJ;
    entry.Number = taken.Number;
    entry.Time = taken.Time;
    // Marks the entry as having only writes left, which SendWrites requires before it sends them.
    // FileName stays empty, so Store gives this entry a file of its own instead of replacing that
    // of the taken one.
    entry.Authorised = true;
    entry.Sale = taken.Sale;
    entry.Writes.push_back(CounterWrite(taken));
    return entry;
}

std::vector<TJournalWrite> AuthorisationWrites(const TJournalEntry& e, int stat, const TDFeBasicResponse& reply,
                                               TDateTime date, const QString& hostUser) {
    std::vector<TJournalWrite> writes{CounterWrite(e)};

    TNFCe record;
    record.Number = e.Number;
    record.Date = date;
    record.Cashier = e.Tenant == QStringLiteral("brenvola") ? 2 : 1;
    record.Client = e.Sale.Client;
    record.Value = reply.Total;
    record.Key = reply.Key;
    record.Saler = e.Sale.Saler;
    // Any stat other than 100 and 101 is recorded as 3, so this must be called only once the
    // service has settled the NFC-e.
    record.Status = stat == 100 ? 1 : stat == 101 ? 2 : 3;
    record.Operation = QStringLiteral("S");
    record.Issuer = e.Sale.IssuerID;
    record.Protocol = reply.Protocol;
    TRequest nfceRequest;
    nfceRequest.Message = QStringLiteral("Gravando NFC-e");
    nfceRequest.Data = {&record};
    // The key and date let a later attempt find a record already posted. The date must be the one
    // put in the record, since the lookup reads the list of that day.
    writes.push_back({QStringLiteral("POST"), FormatRoute(Routes::PostNFCe, {e.Tenant}),
                      TDB::WriteBody(nfceRequest, {QStringLiteral("id")}), QString(), reply.Key,
                      toQDateTime(date).date().toString(QStringLiteral("yyyy-MM-dd"))});
    // An NFC-e that was cancelled or denied consumes no pre-sale.
    if (stat == 100)
        for (const QString& id : e.Sale.PreSales)
            writes.push_back(PreSaleWrite(e.Tenant, id.toInt(), e.Number, e.Sale.Saler, hostUser, date));
    return writes;
}

TJournalWrite PreSaleWrite(const QString& tenant, int preSaleId, int nfceNumber, int salerId, const QString& hostUser,
                           TDateTime date) {
    TPreSaleNFCe record;
    record.IdNFCe = nfceNumber;
    record.Date = date;
    record.User = hostUser;
    record.Saler = QString::number(salerId);
    TRequest request;
    request.Message = QStringLiteral("Atualizando Tabela BR_Prevenda");
    request.Data = {&record};
    QStringList ignore{QStringLiteral("id"), QStringLiteral("canceled")};
    // Without a known saler the field is left out, so that "0" is not written over what the
    // pre-sale holds.
    if (salerId == 0) ignore.insert(1, QStringLiteral("saler"));
    return {QStringLiteral("PATCH"), FormatRoute(Routes::PatchModel, {tenant, "PreSaleNFCe", QString::number(preSaleId)}),
            TDB::WriteBody(request, ignore), QString(), QString(), QString()};
}

// Authorised stays false, so the prepared update waits in the journal until the service's answer
// is known. Everything but the status and the justification is left out of the body, as the other
// fields of this record were never filled.
TJournalEntry CancellationEntry(const TDFeCancelParam& param, int number, int recordId, TDateTime now) {
    TCancelNFCe cancel;
    cancel.Status = 2;
    cancel.CancelJustify = param.Justify;
    TRequest request;
    request.Message = QStringLiteral("Tentando Atualizar");
    request.Data = {&cancel};
    TJournalEntry entry;
    entry.Tenant = param.Enterprise;
    entry.Number = number;
    entry.Param = param.ToJsonString();
    entry.Time = toQDateTime(now).toString(Qt::ISODate);
    entry.Cancellation = true;
    entry.Writes.push_back(
        {QStringLiteral("PATCH"), FormatRoute(Routes::PatchModel, {param.Enterprise, "nfce", QString::number(recordId)}),
         TDB::WriteBody(request, {QStringLiteral("id"), QStringLiteral("number"), QStringLiteral("date"),
                                  QStringLiteral("cashier"), QStringLiteral("client"), QStringLiteral("value"),
                                  QStringLiteral("key"), QStringLiteral("saler"), QStringLiteral("operation"),
                                  QStringLiteral("issuer"), QStringLiteral("protocol")}),
         QString(), QString(), QString()});
    return entry;
}

bool CancelledByService(int stat) { return stat == 135 || stat == 218; }

// Reads back what CancellationEntry stored through ToJsonString. If the text does not parse, key,
// protocol and justification stay unset; the tenant comes from the entry itself in either case.
TDFeCancelParam CancellationParam(const TJournalEntry& entry) {
    TDFeCancelParam param;
    Json p;
    if (parseJson(entry.Param.toUtf8(), p) && p.is_object()) {
        param.Key = member(p, "key");
        param.Protocol = member(p, "protocol");
        param.Justify = member(p, "justify");
    }
    param.Enterprise = entry.Tenant;
    return param;
}
