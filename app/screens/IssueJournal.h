#pragma once
// The NFC-e issues in flight and the backend writes that follow an authorisation, kept on disk
// beside the host's ini so that neither a lost reply nor a crash loses them: one file per
// NFC-e number, written whole to a temporary name, synced and renamed, readable by its owner
// only. Any process of the module reads the same folder.
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TDB;

// The journal cannot be written: nothing is sent that it would have to remember.
PDV_DECLARE_EXCEPTION(EIssueJournalError, Exception)

// One backend write, as built when the NFC-e was authorised.
struct TJournalWrite {
    QString Verb;  // "POST", "PATCH"
    QString Route;
    QByteArray Body;
    // For the number counter: the issuer's CNPJ. Every attempt first reads the counter and
    // leaves it when it already holds this number or a later one.
    QString CounterCNPJ;
    // For the NFC-e record: its access key and date ("yyyy-MM-dd"). An attempt after the first
    // looks the key up in the backend's list of that date and leaves a record already there; a
    // refusal as a duplicate (HTTP 409) counts as recorded too.
    QString RecordKey;
    QString RecordDate;
};

// What the sale knew besides the job's parameter, so that an NFC-e whose reply was lost can be
// recorded later as it would have been.
struct TJournalSale {
    int IssuerID = 0;
    int CounterRecordId = 0;
    int Client = 0;
    int Saler = 0;
    QStringList PreSales;
    // False for an entry an earlier version of the module wrote, which kept none of the above.
    bool Known = true;
};

struct TJournalEntry {
    QString FileName;  // inside the journal folder; given by Store
    QString Tenant;
    QString IssuerCNPJ;
    int Number = 0;
    QString Param;  // the job's parameter, JSON text
    QString Time;   // when the job was sent, ISO 8601
    // False while the service's answer is unknown; true once the NFC-e was authorised,
    // cancelled or denied and only Writes are left.
    bool Authorised = false;
    // The writes follow the cancellation of the NFC-e, not its issue. While the service's
    // answer is unknown, Param is the cancellation's and Writes the update it leads to.
    bool Cancellation = false;
    // The service said the number is taken without naming the document that holds it: only the
    // operator can settle it.
    bool TakenUnnamed = false;
    TJournalSale Sale;
    std::vector<TJournalWrite> Writes;
};

class IssueJournal {
public:
    // The folder "NFCeJournal" beside the host's ini, through the path mapping.
    IssueJournal();
    explicit IssueJournal(const QString& folder) : folder_(folder) {}

    const QString& Folder() const { return folder_; }
    // Every entry, oldest first; unreadable files are skipped.
    std::vector<TJournalEntry> Entries() const;
    // The issue of this number whose answer is still unknown, if any.
    std::optional<TJournalEntry> InFlight(const QString& tenant, const QString& issuerCNPJ, int number) const;
    // Every such issue, oldest first (several sales may have tried the number).
    std::vector<TJournalEntry> InFlightEntries(const QString& tenant, const QString& issuerCNPJ, int number) const;
    // Writes the entry (a new file when it has none yet); raises EIssueJournalError.
    void Store(TJournalEntry& entry) const;
    void Remove(const TJournalEntry& entry) const;
    // Removes an entry the operator settled, keeping it, with why, in the folder's log.
    void Discard(const TJournalEntry& entry, const QString& why) const;
    // The log of what was discarded, one line each.
    QString LogFile() const;

    // Sends the writes of every authorised entry, in order, removing each the backend takes.
    // An entry the backend does not take stays for the next round; the later ones go all the
    // same. Gives the entries left unwritten.
    std::vector<TJournalEntry> SendWrites(TDB& db) const;
    // Sends the writes of one entry only; true when none is left. firstAttempt: the writes were
    // never sent, so the record is not looked up first.
    bool SendWrites(TDB& db, TJournalEntry& entry, bool firstAttempt) const;
    // Stores a new authorised entry and sends its writes at once; true when none is left. A
    // journal that cannot be written raises EIssueJournalError after the writes went once.
    bool Keep(TDB& db, TJournalEntry& entry, bool firstAttempt = true) const;

    // Whether the backend's list of NFC-e of the date holds the key, or a record numbered so
    // for the issuer when the key is empty; read under the list limit, since a busy day's list
    // is far beyond that of a single reply. unreachable: the list could not be read.
    struct TIssuerOf {
        QString CNPJ;
        int ID = 0;  // 0: unknown
    };
    static bool Recorded(TDB& db, const QString& tenant, const QString& date, const QString& key, int number,
                         const TIssuerOf& issuer, bool& unreachable);

private:
    QString folder_;
};

// What the operator is told about an NFC-e authorised, or cancelled, but not yet recorded on
// the backend.
QString UnrecordedNFCeMessage(int number);
QString UnrecordedCancellationMessage(int number);
QString UnrecordedMessage(const TJournalEntry& entry);

// Sends what the journal holds for the backend and warns about each NFC-e left unwritten.
void SendJournalWrites(TDB& db);
// Asks the service again about each cancellation whose answer was lost, then sends what the
// journal holds for the backend (SendJournalWrites). ask runs the cancellation's job and gives
// its stat; a job that fails leaves the cancellation for the next start.
void SettleJournal(TDB& db, const std::function<int(const TJournalEntry&)>& ask);
// Keeps the entry's writes and sends them (IssueJournal::Keep), warning about what is left or
// about a journal that cannot keep them; true when the backend took them all.
bool KeepJournalWrites(TDB& db, TJournalEntry& entry, bool firstAttempt = true);
