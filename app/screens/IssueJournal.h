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
    // For the number counter: the issuer's CNPJ. A later attempt first reads the counter and
    // leaves it when it already holds this number or a later one.
    QString CounterCNPJ;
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
    // Writes the entry (a new file when it has none yet); raises EIssueJournalError.
    void Store(TJournalEntry& entry) const;
    void Remove(const TJournalEntry& entry) const;

    // Sends the writes of every authorised entry, in order, removing each the backend takes;
    // firstAttempt sends the counter without reading it first. After an entry with a write
    // that got no good reply, the later entries wait for the next round. Gives the numbers
    // left unwritten.
    QList<int> SendWrites(TDB& db, bool firstAttempt = false) const;
    // Sends the writes of one entry only; true when none is left. unreachable tells whether
    // a write failed without a reply envelope (no connection, an error status).
    bool SendWrites(TDB& db, TJournalEntry& entry, bool firstAttempt, bool* unreachable = nullptr) const;

private:
    QString folder_;
};

// What the operator is told about an NFC-e authorised but not yet recorded on the backend.
QString UnrecordedNFCeMessage(int number);
