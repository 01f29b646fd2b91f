// The journal's files: what is written, how, and what a reader skips.
#include "app/screens/IssueJournal.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Entries from entry() share tenant, issuer and time and differ by number and authorised flag, so
// a lookup that tells two of them apart does so by those alone.
class IssueJournalTest : public testsupport::TempDirTest {
protected:
    // The fixture only names the folder and does not create it, so the 0700 checked later is the
    // journal's own doing.
    QString folder() const { return path(QStringLiteral("journal")); }
    static TJournalEntry entry(int number, bool authorised = false) {
        TJournalEntry e;
        e.Tenant = QStringLiteral("lojademo");
        e.IssuerCNPJ = QStringLiteral("12345678000195");
        e.Number = number;
        // JSON text with a non-ASCII letter and escaped quotes. For 121 it reads
        // {"number":121,"obs":"Ç \"x\""}, and it must come back unchanged after being stored
        // inside another JSON text.
        e.Param = QStringLiteral("{\"number\":%1,\"obs\":\"Ç \\\"x\\\"\"}").arg(number);
        e.Time = QStringLiteral("2026-03-10T12:00:00");
        e.Authorised = authorised;
        return e;
    }
    // Gives 0 when the path cannot be read, so a missing file fails a comparison with 0600 or
    // 0700. The mask drops the file type bits.
    static mode_t mode(const QString& p) {
        struct stat st {};
        return ::stat(QFile::encodeName(p).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
};

}  // namespace

TEST_F(IssueJournalTest, KeepsEntriesInOrderReadableByTheOwnerOnly) {
    const IssueJournal journal(folder());
    TJournalEntry first = entry(121);
    TJournalEntry second = entry(122, true);
    // One write carries a counter's CNPJ, the other a record key and date, so both shapes are read
    // back. The second body holds the UTF-8 bytes of Ç, which must return byte for byte.
    second.Writes = {{QStringLiteral("PATCH"), QStringLiteral("/system/1008/suporte/DFeConfig/1"), "{\"a\":1}",
                      QStringLiteral("12345678000195"), {}, {}},
                     {QStringLiteral("POST"), QStringLiteral("/system/1007/lojademo/nfce"), "{\"b\":\"\xC3\x87\"}", {},
                      QStringLiteral("35260312345678000195650010000001221000000010"), QStringLiteral("2026-03-10")}};
    second.Cancellation = true;
    // The single numbers all differ, so swapped fields would show: issuer 1, counter record 7,
    // client 3, salesperson 2, then the pre-sales 4 and 5.
    second.Sale = {1, 7, 3, 2, {QStringLiteral("4"), QStringLiteral("5")}};
    journal.Store(first);
    journal.Store(second);

    EXPECT_EQ(mode(folder()), 0700u);
    const QStringList files = QDir(folder()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2);  // no temporary copy left
    for (const QString& f : files) EXPECT_EQ(mode(folder() + u'/' + f), 0600u) << f.toStdString();

    const auto read = journal.Entries();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Number, 121);
    EXPECT_FALSE(read[0].Authorised);
    EXPECT_EQ(read[0].Param, first.Param);
    EXPECT_EQ(read[1].Writes.size(), 2u);
    EXPECT_EQ(read[1].Writes[0].CounterCNPJ, QStringLiteral("12345678000195"));
    EXPECT_EQ(read[1].Writes[1].Body, QByteArray("{\"b\":\"\xC3\x87\"}"));
    EXPECT_EQ(read[1].Writes[1].RecordKey, second.Writes[1].RecordKey);
    EXPECT_EQ(read[1].Writes[1].RecordDate, QStringLiteral("2026-03-10"));
    EXPECT_FALSE(read[0].Cancellation);
    EXPECT_TRUE(read[1].Cancellation);
    EXPECT_EQ(read[1].Sale.CounterRecordId, 7);
    EXPECT_EQ(read[1].Sale.Client, 3);
    EXPECT_EQ(read[1].Sale.Saler, 2);
    EXPECT_EQ(read[1].Sale.IssuerID, 1);
    EXPECT_EQ(read[1].Sale.PreSales, QStringList({QStringLiteral("4"), QStringLiteral("5")}));

    // Only an issue whose answer is unknown is in flight, and only for its own tenant and issuer;
    // a cancellation whose answer is unknown is none.
    TJournalEntry cancelling = entry(121);
    cancelling.Cancellation = true;
    // Same tenant, issuer and number as the first entry, yet kept apart from it: the lookup still
    // finds one issue, and removing this one leaves 121 in flight.
    journal.Store(cancelling);
    EXPECT_EQ(journal.InFlightEntries(QStringLiteral("lojademo"), QStringLiteral("12345678000195"), 121).size(), 1u);
    journal.Remove(cancelling);
    EXPECT_TRUE(journal.InFlight(QStringLiteral("lojademo"), QStringLiteral("12345678000195"), 121));
    // 122 is not in flight because it is stored as authorised, and it is a cancellation besides.
    EXPECT_FALSE(journal.InFlight(QStringLiteral("lojademo"), QStringLiteral("12345678000195"), 122));
    EXPECT_FALSE(journal.InFlight(QStringLiteral("outra"), QStringLiteral("12345678000195"), 121));
    EXPECT_FALSE(journal.InFlight(QStringLiteral("lojademo"), QStringLiteral("11111111000191"), 121));

    // Rewriting keeps the file; removing drops it.
    first.Authorised = true;
    // Storing the same object again replaces its file, so the count stays at 2, and the flag now
    // takes 121 out of flight.
    journal.Store(first);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 2);
    EXPECT_FALSE(journal.InFlight(QStringLiteral("lojademo"), QStringLiteral("12345678000195"), 121));
    journal.Remove(first);
    journal.Remove(second);
    EXPECT_TRUE(journal.Entries().empty());
}

TEST_F(IssueJournalTest, SkipsWhatAWriterLeftHalfDone) {
    const IssueJournal journal(folder());
    TJournalEntry kept = entry(121);
    journal.Store(kept);
    // A crash before the rename leaves a temporary copy; damage leaves text that is no record.
    writeFile(QStringLiteral("journal/") + kept.FileName + QStringLiteral(".tmp"), "{\"number\":9");
    writeFile(QStringLiteral("journal/0-1-2.json"), "{\"number\":");
    // Unlike the truncated text above, this parses as JSON but is an array where a record is an
    // object. Both are skipped without raising and without hiding the good entry.
    writeFile(QStringLiteral("journal/0-1-3.json"), "[1,2]");
    const auto read = journal.Entries();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].Number, 121);
}

TEST_F(IssueJournalTest, AFolderThatCannotBeWrittenRaises) {
    // A plain file stands where the parent folder would be, so creating the folder fails whatever
    // rights the user running the test has.
    writeFile(QStringLiteral("file"), "x");
    TJournalEntry e = entry(121);
    EXPECT_THROW(IssueJournal(path(QStringLiteral("file/journal"))).Store(e), EIssueJournalError);
}

// An entry the operator settled leaves the folder for its log, whole, with why: one line each,
// readable by the owner only. The mark of a number taken without a document named stays on disk.
TEST_F(IssueJournalTest, ADiscardedEntryIsKeptInTheLog) {
    const IssueJournal journal(folder());
    TJournalEntry e = entry(121);
    e.TakenUnnamed = true;
    journal.Store(e);
    ASSERT_EQ(journal.Entries().size(), 1u);
    EXPECT_TRUE(journal.Entries()[0].TakenUnnamed);
    // Takes the entry out of the folder and adds it to the log in one call. The second Discard
    // below must append, not overwrite.
    journal.Discard(e, QStringLiteral("o operador confirmou"));
    TJournalEntry other = entry(122);
    journal.Store(other);
    journal.Discard(other, QStringLiteral("outra"));
    EXPECT_TRUE(journal.Entries().empty());
    EXPECT_EQ(mode(journal.LogFile()), 0600u);
    QFile log(journal.LogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Two lines, each ended by a newline, split into three parts.
    ASSERT_EQ(lines.size(), 3);  // the last one empty
    // The reason comes first, then a space and the entry's JSON on the same line.
    EXPECT_TRUE(lines[0].contains("o operador confirmou {")) << lines[0].constData();
    EXPECT_TRUE(lines[0].contains("\"number\":121"));
    EXPECT_TRUE(lines[0].contains("\"takenUnnamed\":true"));
    EXPECT_TRUE(lines[1].contains("\"number\":122"));
}
