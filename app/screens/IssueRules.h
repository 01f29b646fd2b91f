#pragma once
// What each answer to an NFC-e issue, or a cancellation, means for the journal, the number and
// the backend, decided apart from the screens that ask and show: no window, no request here.
#include "app/backend/DFeClasses.h"
#include "app/screens/IssueJournal.h"
#include "platform/DateTime.h"

class TResultSet;

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What tells one sale from another: its items, quantities and prices, its payments, its
// customer, and when it was sent or, for a document, emitted (the wall clock of the store).
struct TSaleFacts {
    struct Item {
        QString Code;  // the product's code; a document's, or a try's product id
        double Quantity = 0;
        double Price = 0;
        QString EAN;  // empty when it has none
        bool operator==(const Item&) const = default;
    };
    struct Payment {
        int Means = -1;  // a TqznFormaPagamento
        double Value = 0;
        bool operator==(const Payment&) const = default;
    };
    std::vector<Item> Items;
    std::vector<Payment> Payments;
    QString Customer;  // CPF or CNPJ digits; empty for none
    QDateTime Time;
    double Total = 0;
};

// The facts of the service's NFC-e XML; none when it is no NFC-e the facts can be read from.
std::optional<TSaleFacts> FactsOfDocument(const QByteArray& xml);
// The facts of a try the journal holds: its job's parameter and the time it was sent.
std::optional<TSaleFacts> FactsOfTry(const TJournalEntry& entry);
// Whether the document can be the one the try issued: the same items, payments and customer,
// and not emitted before the try was sent. The service stamps the document by its own clock and
// the journal the try by the till's: a document stamped a little before the try (within
// kClockSkewSeconds) may be the try's own on a clock that runs behind, and only the operator
// can tell.
enum class TFit { No, Uncertain, Yes };
constexpr int kClockSkewSeconds = 30;
TFit FitOf(const TSaleFacts& document, const TSaleFacts& sale);

// The service says the number is taken and names the document that holds it.
struct THeldNumber {
    enum Kind {
        ThisSale,     // this sale's own earlier try issued it
        EarlierSale,  // another try of the journal issued it: it is recorded as that sale built it
        Undecided,    // several tries fit it alike: the operator says which, shown the document
        NoTry,        // no try of the journal issued it: every try of the number issued nothing
    } Outcome = NoTry;
    // The tries that fit the document, as indexes of the tries given, this sale's first; a lone
    // try whose fit is uncertain is left to the operator too.
    std::vector<size_t> Fitting;
};
// tries: every try of the number whose answer is unknown; own: the index of this sale's own
// earlier try, if any. A document that cannot be read fits no try of another sale, and only
// the operator can tell whether it is this sale's.
THeldNumber WhoseDocument(const std::optional<TSaleFacts>& document, const std::vector<TJournalEntry>& tries,
                          std::optional<size_t> own);

// The number the issuer's counter gives (its "nfce" + 1) and the counter's record id; none when
// the reply holds no counter that reads as one (a failed read, a reply of another kind, garbage).
struct TCounterRead {
    int Number = 0;
    int RecordId = 0;
};
std::optional<TCounterRead> NumberAfterCounter(TResultSet& counter);
// The sale's number after an operator said that `settled` was not issued by a sale.
int NumberAfterSettled(int fromCounter, int settled);

// The counter's write of the entry's number; it never moves the counter back.
TJournalWrite CounterWrite(const TJournalEntry& entry);
// A number the service holds though no sale of this till issued it (the operator said so): an
// entry whose only write moves the counter past it, so that no later sale, here or at another
// till, after a restart too, is numbered with it and asks again. None for an entry that does not
// know the counter's record.
std::optional<TJournalEntry> TakenNumberEntry(const TJournalEntry& taken);

// The backend writes of the entry's NFC-e as the service answered with the stat: the counter,
// the record and, when authorised, the consumed pre-sales.
std::vector<TJournalWrite> AuthorisationWrites(const TJournalEntry& entry, int stat, const TDFeBasicResponse& reply,
                                               TDateTime date, const QString& hostUser);
// The pre-sale's consumption as a backend write.
TJournalWrite PreSaleWrite(const QString& tenant, int preSaleId, int nfceNumber, int salerId, const QString& hostUser,
                           TDateTime date);

// A cancellation, kept before its job leaves: the job's parameter and the backend's update of
// the record with the id, to be sent once the service has it cancelled.
TJournalEntry CancellationEntry(const TDFeCancelParam& param, int number, int recordId, TDateTime now);
// Whether the stat says the service holds the NFC-e cancelled (218: cancelled before, as when
// the reply to an earlier cancellation was lost). Any other stat settles the try as not done.
bool CancelledByService(int stat);
// The cancellation's parameter as the entry keeps it, to ask the service again.
TDFeCancelParam CancellationParam(const TJournalEntry& entry);
