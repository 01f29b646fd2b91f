/*
 * Keeps on disk what an issue or a cancellation still has to write to the backend, one JSON file
 * per entry, and sends it until nothing is left. Keep stores an entry before its writes go out;
 * each write taken is struck from it, and the file goes with the last one. Entries not yet
 * authorised are held back from sending: an issue in flight is looked up by tenant, issuer and
 * number, and an open cancellation is put to the service by SettleJournal.
 */
#include "app/screens/IssueJournal.h"

#include "app/backend/BackendSettings.h"
#include "app/backend/DB.h"
#include "app/screens/IssueRules.h"
#include "platform/DateTime.h"
#include "app/backend/Routes.h"
#include "app/plugin/module/Config.h"
#include "platform/Paths.h"
#include "platform/json/Json.h"
#include "platform/json/JsonWriter.h"
#include "platform/ui/Prompter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kSuffix = QStringLiteral(".json");

// Reads errno, so it has to be called right after the call that failed, before any other can
// change it.
EIssueJournalError failure(const QString& what, const QString& path) {
    return EIssueJournalError(QStringLiteral("Não foi possível gravar o diário de emissões (%1): %2 (%3)")
                                  .arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

std::string text(const QString& s) { return s.toStdString(); }
// A member that is missing or of another type reads as empty text, so the caller has to check what
// it cannot do without.
QString text(const Json& record, const char* name) {
    const Json* v = findMember(record, name);
    return v && v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString();
}

int integer(const Json& record, const char* name) {
    const Json* v = findMember(record, name);
    return v && v->is_number_integer() ? v->get<int>() : 0;
}

// These member names are the format that fromJson reads back: renaming one on a single side loses
// its value from entries already on disk. FileName is left out, as Entries takes it from the
// directory.
Json toJson(const TJournalEntry& e) {
    Json writes = Json::array();
    for (const TJournalWrite& w : e.Writes)
        writes.push_back(Json{{"verb", text(w.Verb)},
                              {"route", text(w.Route)},
                              {"body", w.Body.toStdString()},
                              {"counterCNPJ", text(w.CounterCNPJ)},
                              {"recordKey", text(w.RecordKey)},
                              {"recordDate", text(w.RecordDate)}});
    Json preSales = Json::array();
    for (const QString& id : e.Sale.PreSales) preSales.push_back(text(id));
    const Json sale{{"issuerId", e.Sale.IssuerID}, {"counterRecordId", e.Sale.CounterRecordId},
                    {"client", e.Sale.Client},     {"saler", e.Sale.Saler},
                    {"preSales", std::move(preSales)}};
    return Json{{"tenant", text(e.Tenant)},     {"issuer", text(e.IssuerCNPJ)},   {"number", e.Number},
                {"param", text(e.Param)},       {"time", text(e.Time)},           {"authorised", e.Authorised},
                {"cancellation", e.Cancellation}, {"takenUnnamed", e.TakenUnnamed}, {"sale", sale},
                {"writes", std::move(writes)}};
}

// A record write of an earlier version of the module kept no key beside it: its body names it.
void recordOfBody(TJournalWrite& w) {
    Json body;
    // Only a POST to a route ending in "/nfce" carries a record. The first element of "data" gives
    // the key, and the first ten characters of its date the day to search later.
    if (w.Verb != QLatin1String("POST") || !w.Route.endsWith(QLatin1String("/nfce")) || !parseJson(w.Body, body)) return;
    const Json* data = findMember(body, "data");
    if (!data || !data->is_array() || data->empty()) return;
    w.RecordKey = text(data->front(), "key");
    w.RecordDate = text(data->front(), "date").left(10);
}

std::optional<TJournalEntry> fromJson(const Json& r) {
    const Json* number = findMember(r, "number");
    const Json* authorised = findMember(r, "authorised");
    const Json* writes = findMember(r, "writes");
    // Number, authorised flag and list of writes are required, since the entry can be neither
    // matched nor settled without them. The other members fall back to empty, zero or false.
    if (!r.is_object() || !number || !number->is_number_integer() || !authorised || !authorised->is_boolean() ||
        !writes || !writes->is_array())
        return std::nullopt;
    TJournalEntry e;
    e.Tenant = text(r, "tenant");
    e.IssuerCNPJ = text(r, "issuer");
    e.Number = number->get<int>();
    e.Param = text(r, "param");
    e.Time = text(r, "time");
    e.Authorised = authorised->get<bool>();
    const Json* cancellation = findMember(r, "cancellation");
    e.Cancellation = cancellation && cancellation->is_boolean() && cancellation->get<bool>();
    const Json* unnamed = findMember(r, "takenUnnamed");
    e.TakenUnnamed = unnamed && unnamed->is_boolean() && unnamed->get<bool>();
    const Json* sale = findMember(r, "sale");
    e.Sale.Known = sale && sale->is_object();
    if (e.Sale.Known) {
        e.Sale.IssuerID = integer(*sale, "issuerId");
        e.Sale.CounterRecordId = integer(*sale, "counterRecordId");
        e.Sale.Client = integer(*sale, "client");
        e.Sale.Saler = integer(*sale, "saler");
        if (const Json* ids = findMember(*sale, "preSales"); ids && ids->is_array())
            for (const Json& id : *ids)
                if (id.is_string()) e.Sale.PreSales << QString::fromStdString(id.get<std::string>());
    }
    for (const Json& w : *writes) {
        // One malformed write refuses the whole entry, so it is never sent in part; its file stays
        // in the folder.
        if (!w.is_object()) return std::nullopt;
        TJournalWrite write{text(w, "verb"), text(w, "route"), text(w, "body").toUtf8(), text(w, "counterCNPJ"),
                            text(w, "recordKey"), text(w, "recordDate")};
        // The test is whether the member exists, not whether it is empty: a write stored with an
        // empty key is one that has no record to look for.
        if (!findMember(w, "recordKey")) recordOfBody(write);
        e.Writes.push_back(std::move(write));
    }
    return e;
}

// Unique across the processes sharing the folder, and in order of creation within each.
QString newFileName() {
    // The time comes first and is padded to 14 digits, so sorting by name sorts by time. The
    // process id separates two processes in the same millisecond, and the sequence, 42 as
    // "000042", two entries of one process.
    static std::atomic<int> sequence{0};
    return QStringLiteral("%1-%2-%3")
               .arg(QDateTime::currentMSecsSinceEpoch(), 14, 10, QLatin1Char('0'))
               .arg(::getpid())
               .arg(sequence++, 6, 10, QLatin1Char('0')) +
           kSuffix;
}

void writeAll(int fd, const QByteArray& bytes, const QString& path) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from done, and a signal that
        // interrupts it only causes a retry.
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw failure(QStringLiteral("escrita"), path);
        done += n;
    }
}

// The record is on disk whole or not at all: the rename only follows the sync.
void writeDurably(const QString& folder, const QString& name, const QByteArray& bytes) {
    if (!QDir().mkpath(folder)) throw failure(QStringLiteral("pasta"), folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString final = folder + u'/' + name;
    // The temporary file lies in the same folder because rename replaces a file in one step only
    // within a file system. A reader finds the previous record or the new one, never half of one.
    const QString temporary = final + QStringLiteral(".tmp");
    const QByteArray tmp = QFile::encodeName(temporary);
    // The mode given here applies only to a file being created; the fchmod below sets it on a
    // leftover temporary file too.
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw failure(QStringLiteral("arquivo"), temporary);
    try {
        ::fchmod(fd, 0600);
        writeAll(fd, bytes, temporary);
        if (::fsync(fd) != 0) throw failure(QStringLiteral("sincronização"), temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.constData());
        throw;
    }
    ::close(fd);
    if (::rename(tmp.constData(), QFile::encodeName(final).constData()) != 0) {
        // Built before the unlink, which may change errno.
        const auto error = failure(QStringLiteral("renomeação"), final);
        ::unlink(tmp.constData());
        throw error;
    }
    // Syncing the folder makes the rename itself last through a power cut. A failure here is not
    // raised, as the record already stands under its final name.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// The backend already holds this number (or a later one) as the issuer's counter.
bool counterReached(TDB& db, const QString& cnpj, int number, bool& unreachable) {
    TResultSet rs(db.Get(FormatRoute(Routes::DFeConfig, {cnpj})));
    // Without a usable reply the counter is unknown, which is not the same as behind: the flag
    // makes SendWrites hold the write back instead of sending it.
    if (!rs.GetValidDataModel(QStringLiteral("dfeconfig")) || rs.Count() < 1) {
        unreachable = true;
        return false;
    }
    rs.First();
    // With 120 held by the backend, an entry for 118 or 120 needs no write, and one for 121 does.
    return rs.FieldByName(QStringLiteral("nfce")).AsInteger() >= number;
}

}  // namespace

IssueJournal::IssueJournal() {
    // The folder lies beside the configuration file, so processes using the same configuration
    // share one journal.
    folder_ = QFileInfo(mapWindowsPath(ConfigFileName)).absolutePath() + QStringLiteral("/NFCeJournal");
}

std::vector<TJournalEntry> IssueJournal::Entries() const {
    std::vector<TJournalEntry> entries;
    const QDir dir(folder_);
    // The pattern leaves out the ".tmp" files of interrupted writes and the log of discarded
    // entries, which share the folder. Sorting by name gives the oldest first.
    for (const QString& name : dir.entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        // A file that cannot be opened or parsed is passed over and left in place, so one damaged
        // entry does not hold up the others.
        if (!f.open(QIODevice::ReadOnly)) continue;
        Json record;
        if (!parseJson(f.readAll(), record)) continue;
        if (auto e = fromJson(record)) {
            // With its name known, Store rewrites this same file and Remove finds it.
            e->FileName = name;
            entries.push_back(std::move(*e));
        }
    }
    return entries;
}

std::optional<TJournalEntry> IssueJournal::InFlight(const QString& tenant, const QString& issuerCNPJ,
                                                    int number) const {
    std::vector<TJournalEntry> found = InFlightEntries(tenant, issuerCNPJ, number);
    if (found.empty()) return std::nullopt;
    // Entries come in the order of their names, so this is the earliest when several match.
    return std::move(found.front());
}

std::vector<TJournalEntry> IssueJournal::InFlightEntries(const QString& tenant, const QString& issuerCNPJ,
                                                         int number) const {
    std::vector<TJournalEntry> found;
    // Neither authorised nor a cancellation: an issue whose outcome the journal does not hold yet.
    for (TJournalEntry& e : Entries())
        if (!e.Authorised && !e.Cancellation && e.Number == number && e.Tenant == tenant && e.IssuerCNPJ == issuerCNPJ)
            found.push_back(std::move(e));
    return found;
}

void IssueJournal::Store(TJournalEntry& entry) const {
    // The first Store names the entry and later ones replace that file, so an entry never has two.
    if (entry.FileName.isEmpty()) entry.FileName = newFileName();
    writeDurably(folder_, entry.FileName, writeJson(toJson(entry)));
}

void IssueJournal::Remove(const TJournalEntry& entry) const {
    if (!entry.FileName.isEmpty()) QFile::remove(folder_ + u'/' + entry.FileName);
}

bool IssueJournal::SendWrites(TDB& db, TJournalEntry& entry, bool firstAttempt) const {
    // The index moves only past a write that is kept; one that is taken is erased and the next
    // slides into its place. With A, B and C, where A is kept and B taken, C is found at index 1.
    size_t i = 0;
    while (i < entry.Writes.size()) {
        const TJournalWrite& w = entry.Writes[i];
        bool lost = false;
        // The counter never goes back, whoever moved it on; a record goes once.
        bool taken = !w.CounterCNPJ.isEmpty() && counterReached(db, w.CounterCNPJ, entry.Number, lost);
        // On a repeat, an earlier POST may have been recorded although its answer was lost, so the
        // day's list is searched for the key first. A first attempt has nothing to look for and
        // skips the query.
        if (!taken && !lost && !firstAttempt && !w.RecordKey.isEmpty())
            taken = Recorded(db, entry.Tenant, w.RecordDate, w.RecordKey, 0, {}, lost);
        // When lost is set, the backend could not say whether it already has this write, so it is
        // not sent and waits for the next round.
        if (!taken && !lost) {
            int status = 0;
            const auto reply = db.SendWrite(w.Verb.toLatin1().constData(), w.Route, w.Body, &status);
            // A conflict (409) on a write with a record key means that the record is already
            // there, so it counts as taken. Without a key it is a refusal like any other.
            const bool duplicate = !w.RecordKey.isEmpty() && status == 409;
            taken = duplicate || (reply && reply->Success);
        }
        if (!taken) {  // it keeps its place; the next ones are independent of it
            ++i;
            continue;
        }
        // Each write taken leaves the journal at once, so a crash never sends it twice. Should
        // the rewrite fail, the old record only sends it once more.
        entry.Writes.erase(entry.Writes.begin() + static_cast<std::ptrdiff_t>(i));
        if (entry.Writes.empty()) {
            Remove(entry);
        } else {
            try {
                Store(entry);
            } catch (const EIssueJournalError&) {
            }
        }
    }
    return entry.Writes.empty();
}

std::vector<TJournalEntry> IssueJournal::SendWrites(TDB& db) const {
    std::vector<TJournalEntry> left;
    for (TJournalEntry& e : Entries()) {
        // The outcome is still open, and sending now could record a sale or a cancellation that
        // never happened.
        if (!e.Authorised) continue;
        if (SendWrites(db, e, false)) continue;
        left.push_back(std::move(e));
    }
    return left;
}

QString IssueJournal::LogFile() const { return folder_ + QStringLiteral("/removidas.log"); }

// The entry is appended to the log and synced before its file is removed, so a crash in between
// leaves it in both places rather than in neither. If the log cannot be written, this raises and
// the entry stays in the journal.
void IssueJournal::Discard(const TJournalEntry& entry, const QString& why) const {
    if (!QDir().mkpath(folder_)) throw failure(QStringLiteral("pasta"), folder_);
    const QByteArray name = QFile::encodeName(LogFile());
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw failure(QStringLiteral("arquivo"), LogFile());
    try {
        writeAll(fd, toQDateTime(Now()).toString(Qt::ISODate).toUtf8() + ' ' + why.toUtf8() + ' ' +
                         writeJson(toJson(entry)) + '\n',
                 LogFile());
        if (::fsync(fd) != 0) throw failure(QStringLiteral("sincronização"), LogFile());
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    Remove(entry);
}

bool IssueJournal::Keep(TDB& db, TJournalEntry& entry, bool firstAttempt) const {
    // Stored before anything is sent, so that a crash during the sending leaves the writes on disk
    // for a later round.
    try {
        Store(entry);
    } catch (const EIssueJournalError&) {
        // Nothing keeps the writes: they go once, and the caller tells why they may not be repeated.
        SendWrites(db, entry, firstAttempt);
        throw;
    }
    return SendWrites(db, entry, firstAttempt);
}

// Looks for an NFC-e in the list of one day, by its key when given, otherwise by number and
// issuer. The flag unreachable is only ever set, never cleared, so the caller passes it in as
// false; a result of false means "not there" only while the flag stays so.
bool IssueJournal::Recorded(TDB& db, const QString& tenant, const QString& date, const QString& key, int number,
                            const TIssuerOf& issuer, bool& unreachable) {
    JsonPtr reply;
    {
        TListReplyLimit scope(db, ReplyLimits().List);
        reply = db.Get(FormatRoute(Routes::ViewNFCe, {tenant, date, date}));
    }
    const Json* success = reply ? findMember(*reply, "success") : nullptr;
    const Json* data = reply ? findMember(*reply, "data") : nullptr;
    // A reply without a "data" array, or with "success" false, says nothing about the NFC-e. A
    // missing "success" is accepted.
    if (!data || !data->is_array() || (success && success->is_boolean() && !success->get<bool>())) {
        unreachable = true;
        return false;
    }
    for (const Json& row : *data) {
        if (!row.is_object()) continue;
        // With a key given, the key alone decides and number and issuer are not looked at.
        if (!key.isEmpty()) {
            if (const Json* k = findMember(row, "key"); k && jsonAsText(*k) == key) return true;
            continue;
        }
        const Json* n = findMember(row, "number");
        if (!n || !n->is_number_integer() || n->get<int>() != number) continue;
        // The access key names its issuer's CNPJ; a row without one, the issuer's id if any.
        const Json* k = findMember(row, "key");
        const QString rowKey = k ? jsonAsText(*k) : QString();
        // In the 44-digit access key the CNPJ follows two digits of state and four of year and
        // month, so it starts at index 6. A key of another issuer rules the row out even though
        // the number matches.
        if (rowKey.size() == 44) {
            if (rowKey.mid(6, 14) == issuer.CNPJ) return true;
            continue;
        }
        const Json* id = findMember(row, "issuer");
        // When either side lacks an issuer id, the matching number is enough and the row counts as
        // found.
        if (!id || !id->is_number_integer() || issuer.ID == 0 || id->get<int>() == issuer.ID) return true;
    }
    return false;
}

QString UnrecordedNFCeMessage(int number) {
    return QStringLiteral("NFC-e %1 autorizada, mas não gravada no servidor: será gravada novamente").arg(number);
}

QString UnrecordedCancellationMessage(int number) {
    return QStringLiteral("NFC-e %1 cancelada, mas não gravada no servidor: será gravada novamente").arg(number);
}

QString UnrecordedMessage(const TJournalEntry& entry) {
    if (entry.Cancellation) return UnrecordedCancellationMessage(entry.Number);
    // No job: the entry only moves the counter past a number the service holds for no sale of ours.
    if (entry.Param.isEmpty())
        return QStringLiteral("O número de NFC-e %1 não foi gravado no servidor: será gravado novamente").arg(entry.Number);
    return UnrecordedNFCeMessage(entry.Number);
}

bool KeepJournalWrites(TDB& db, TJournalEntry& entry, bool firstAttempt) {
    try {
        if (IssueJournal().Keep(db, entry, firstAttempt)) return true;
        ui::warning(UnrecordedMessage(entry));
    } catch (const EIssueJournalError& e) {
        ui::warning(e.message());
    }
    // After a failed Store, Keep has still sent the writes once, so what is left in the entry
    // gives the answer, not the exception.
    return entry.Writes.empty();
}

// Asks the service about each cancellation still open, then sends the writes of every authorised
// entry, issues included. The order matters: a cancellation confirmed here has its writes sent in
// the same run.
void SettleJournal(TDB& db, const std::function<int(const TJournalEntry&)>& ask) {
    const IssueJournal journal;
    for (TJournalEntry& e : journal.Entries()) {
        if (e.Authorised || !e.Cancellation) continue;
        int stat = 0;
        try {
            stat = ask(e);
        } catch (const std::exception& failed) {
            ui::warning(QStringLiteral("O cancelamento da NFC-e %1 não foi confirmado pelo serviço (%2): será "
                                       "verificado novamente na próxima abertura.")
                            .arg(e.Number)
                            .arg(ui::exceptionMessage(failed)));
            // The entry stays on disk unauthorised, so the sending below passes it by and the next
            // settling asks again.
            continue;
        }
        if (!CancelledByService(stat)) {
            // The service holds it as it was: the cancellation asked for did not happen.
            ui::guarded([&] { journal.Discard(e, QStringLiteral("cancelamento não registrado pelo serviço")); });
            ui::warning(QStringLiteral("O cancelamento da NFC-e %1 não foi registrado pelo serviço (código %2): "
                                       "ela continua autorizada.")
                            .arg(e.Number)
                            .arg(stat));
            continue;
        }
        // Kept as done; the round below sends its update, and warns once if it is left.
        e.Authorised = true;
        // SendJournalWrites reads the entries from disk again, so the new state counts only once
        // stored. If storing fails, the file still says open and the service is asked again next
        // time.
        ui::guarded([&] { journal.Store(e); });
    }
    SendJournalWrites(db);
}

void SendJournalWrites(TDB& db) {
    for (const TJournalEntry& e : IssueJournal().SendWrites(db)) ui::warning(UnrecordedMessage(e));
}
