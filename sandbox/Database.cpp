/*
 * Keeps the sandbox's data in one SQLite file and turns rows into JSON objects and back into bound
 * parameters. The constructor opens the file, creates the tables that do not exist yet and
 * upgrades an older store, so the other methods can count on the schema. Reads and writes both go
 * through query, which exec and the settings methods build on, while script takes parameterless
 * SQL such as the schema and the transaction commands. These methods take the same recursive mutex
 * around the shared connection, and SQLite failures in them surface as DatabaseError.
 */
#include "sandbox/Database.h"

#include <sqlite3.h>

#include <filesystem>

namespace sandbox {

namespace {

// Runs at every open, so each statement has to be harmless on a store that already holds data. IF
// NOT EXISTS also means an existing table keeps its old columns: a column added here needs its own
// ALTER TABLE step in the constructor, as nfce.tenant has.
const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS tenant (name TEXT PRIMARY KEY);
CREATE TABLE IF NOT EXISTS issuer (
  id INTEGER PRIMARY KEY, corporateCode TEXT NOT NULL UNIQUE, ie TEXT, name TEXT, trade TEXT,
  phone TEXT, zipCode INTEGER, street TEXT, number TEXT, complement TEXT, neighborhood TEXT,
  codeCity INTEGER, city TEXT, state TEXT, crt INTEGER);
CREATE TABLE IF NOT EXISTS product (
  id INTEGER PRIMARY KEY, barcode TEXT, description TEXT, ncm TEXT, cfop TEXT, unity TEXT,
  price REAL, cest TEXT, cst TEXT, icms REAL, origin INTEGER);
CREATE TABLE IF NOT EXISTS saler (id INTEGER PRIMARY KEY, name TEXT, socialCode TEXT, storySaler TEXT);
CREATE TABLE IF NOT EXISTS presale (
  id INTEGER PRIMARY KEY, date TEXT, salerCode INTEGER, customerCode INTEGER,
  customerCpfCnpj TEXT, customerName TEXT, idNFCe INTEGER, user TEXT, saler TEXT,
  consumedDate TEXT, canceled TEXT DEFAULT 'N');
CREATE TABLE IF NOT EXISTS presaleitem (
  seq INTEGER PRIMARY KEY, presaleId INTEGER NOT NULL, productId INTEGER, description TEXT,
  unity TEXT, amount REAL, price REAL);
CREATE TABLE IF NOT EXISTS customernfce (
  id INTEGER PRIMARY KEY, cpfcnpj TEXT NOT NULL DEFAULT '', ie TEXT DEFAULT '', name TEXT DEFAULT '',
  phone TEXT DEFAULT '', street TEXT DEFAULT '', number TEXT DEFAULT '', complement TEXT DEFAULT '',
  neighborhood TEXT DEFAULT '', city TEXT DEFAULT '', email TEXT DEFAULT '', cityCode INTEGER DEFAULT 0,
  zipCode TEXT DEFAULT '', state TEXT DEFAULT '');
CREATE TABLE IF NOT EXISTS customer (
  id INTEGER PRIMARY KEY, cpfcnpj TEXT, rgIe TEXT, name TEXT, phone TEXT, street TEXT, number TEXT,
  complement TEXT, neighborhood TEXT, city TEXT, email TEXT, zipCode TEXT, state TEXT);
CREATE TABLE IF NOT EXISTS city (id INTEGER PRIMARY KEY, name TEXT, uf TEXT);
CREATE TABLE IF NOT EXISTS creditcardflag (id INTEGER PRIMARY KEY, code TEXT, name TEXT, enable TEXT);
CREATE TABLE IF NOT EXISTS creditcardissuer (
  id INTEGER PRIMARY KEY, code TEXT, name TEXT, corporateCode TEXT, enable TEXT);
CREATE TABLE IF NOT EXISTS dfeconfig (
  id INTEGER PRIMARY KEY, cnpj TEXT NOT NULL UNIQUE, nfe INTEGER DEFAULT 0, nfce INTEGER DEFAULT 0,
  mdfe INTEGER DEFAULT 0);
CREATE TABLE IF NOT EXISTS nfce (
  id INTEGER PRIMARY KEY, number INTEGER DEFAULT 0, date TEXT DEFAULT '', cashier INTEGER DEFAULT 0,
  client INTEGER DEFAULT 0, value REAL DEFAULT 0, key TEXT DEFAULT '', saler INTEGER DEFAULT 0,
  status INTEGER DEFAULT 0, operation TEXT DEFAULT '', issuer INTEGER DEFAULT 0, protocol TEXT DEFAULT '',
  cancelKey TEXT DEFAULT '', cancelProtocol TEXT DEFAULT '', cancelJustify TEXT DEFAULT '',
  tenant TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS request_log (
  id INTEGER PRIMARY KEY, server TEXT, verb TEXT, route TEXT, nc TEXT, body TEXT, status INTEGER,
  reply TEXT, at TEXT DEFAULT (strftime('%Y-%m-%dT%H:%M:%f', 'now')));
CREATE TABLE IF NOT EXISTS backend_fault (
  id INTEGER PRIMARY KEY, verb TEXT, route TEXT NOT NULL, status INTEGER, body TEXT,
  contentType TEXT, delayMs INTEGER DEFAULT 0, dropConnection INTEGER DEFAULT 0,
  remaining INTEGER DEFAULT -1);
CREATE TABLE IF NOT EXISTS dfe_document (
  key TEXT PRIMARY KEY, cnpj TEXT NOT NULL, series INTEGER, number INTEGER, status INTEGER,
  protocol TEXT, total REAL, month TEXT, enterprise TEXT, issued TEXT, customer TEXT,
  cancelProtocol TEXT, cancelJustify TEXT, file TEXT);
CREATE UNIQUE INDEX IF NOT EXISTS dfe_document_number ON dfe_document (cnpj, series, number);
CREATE TABLE IF NOT EXISTS outbox (
  id INTEGER PRIMARY KEY, key TEXT, address TEXT, month INTEGER, year INTEGER, enterprise TEXT,
  at TEXT DEFAULT (strftime('%Y-%m-%dT%H:%M:%f', 'now')));
CREATE TABLE IF NOT EXISTS dfe_fault (
  id INTEGER PRIMARY KEY, proc TEXT NOT NULL, kind TEXT NOT NULL, delayMs INTEGER DEFAULT 0,
  remaining INTEGER DEFAULT 1);
)SQL";

// Binds the values to the ? marks in order. SQLite counts parameters from 1, so params[0] goes to
// parameter 1.
void bindAll(sqlite3_stmt* st, const std::vector<Json>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
        const int n = int(i) + 1;
        const Json& v = params[i];
        // The order of the tests matters: is_number() is also true for integers, so the integer
        // case must come first or ids and counters would be bound as reals.
        if (v.is_null()) sqlite3_bind_null(st, n);
        else if (v.is_boolean()) sqlite3_bind_int(st, n, v.get<bool>() ? 1 : 0);
        else if (v.is_number_integer()) sqlite3_bind_int64(st, n, v.get<long long>());
        else if (v.is_number()) sqlite3_bind_double(st, n, v.get<double>());
        else if (v.is_string()) {
            // The reference spares a copy of the text, and the explicit length keeps a zero byte
            // inside it from cutting it short.
            const auto& s = v.get_ref<const std::string&>();
            sqlite3_bind_text(st, n, s.data(), int(s.size()), SQLITE_TRANSIENT);
        } else {
            // Objects and arrays are stored as their JSON text. That text is a local, gone before
            // the statement runs, so SQLite must take its own copy (SQLITE_TRANSIENT).
            const std::string s = v.dump();
            sqlite3_bind_text(st, n, s.data(), int(s.size()), SQLITE_TRANSIENT);
        }
    }
}

}  // namespace

// Static, so the path can be worked out from the data folder without opening the store.
std::string SandboxDb::fileName(const std::string& dataDir) {
    return (std::filesystem::path(dataDir) / "sandbox.db").string();
}

SandboxDb::SandboxDb(const std::string& dataDir) {
    std::filesystem::create_directories(dataDir);
    // SQLite usually hands back a connection even when opening fails. It carries the error text,
    // so the message is copied before the handle is closed.
    if (sqlite3_open_v2(fileName(dataDir).c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        const std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DatabaseError("cannot open the sandbox database: " + msg);
    }
    sqlite3_busy_timeout(db_, 10000);
    // WAL lets a test read while the server writes; FULL keeps every commit on disk.
    script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    script(kSchema);
    // A store made before records knew their tenant gets the column; a tenant records an NFC-e once.
    if (query("SELECT 1 FROM pragma_table_info('nfce') WHERE name = 'tenant'").empty())
        script("ALTER TABLE nfce ADD COLUMN tenant TEXT NOT NULL DEFAULT ''");
    // Stands apart from kSchema because an older nfce table has no tenant column until the step
    // above. Rows with an empty key, the column's default, are outside the index, so a tenant may
    // have many of them.
    script("CREATE UNIQUE INDEX IF NOT EXISTS nfce_tenant_key ON nfce (tenant, key) WHERE key <> ''");
}

SandboxDb::~SandboxDb() { sqlite3_close(db_); }

// Stops at the first statement that fails; the ones before it stay applied unless a transaction is
// open.
void SandboxDb::script(const std::string& sql) {
    std::lock_guard lock(mutex_);
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The text belongs to SQLite and is freed next, so it is copied first.
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DatabaseError(msg);
    }
}

// Only the first statement in the text is prepared; SQL after it is ignored, so several statements
// belong in script.
std::vector<Json> SandboxDb::query(const std::string& sql, const std::vector<Json>& params) {
    std::lock_guard lock(mutex_);
    sqlite3_stmt* st = nullptr;
    // A failed prepare leaves no statement behind, so there is nothing to finalise here.
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw DatabaseError(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    bindAll(st, params);
    std::vector<Json> rows;
    // Writes pass through this loop too: an INSERT without RETURNING reaches SQLITE_DONE on the
    // first step and gives an empty list.
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) {
            std::string msg = sqlite3_errmsg(db_);
            sqlite3_finalize(st);
            throw DatabaseError(msg);
        }
        // The type is read per value, not per column, so one column may be text in one row and
        // null in the next. Two result columns of the same name collapse into one member holding
        // the later value; give them aliases in joins.
        Json row = Json::object();
        const int n = sqlite3_column_count(st);
        for (int c = 0; c < n; ++c) {
            const char* name = sqlite3_column_name(st, c);
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: row[name] = (long long)sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: row[name] = sqlite3_column_double(st, c); break;
            case SQLITE_NULL: row[name] = nullptr; break;
            default:
                row[name] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                        size_t(sqlite3_column_bytes(st, c)));
            }
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
}

// The lock spans both calls, so no other thread using this object can change the count in between;
// query locks again, which is why the mutex is recursive. The count means something only after an
// INSERT, UPDATE or DELETE.
int SandboxDb::exec(const std::string& sql, const std::vector<Json>& params) {
    std::lock_guard lock(mutex_);
    query(sql, params);
    return sqlite3_changes(db_);
}

// Gives the last insert on this connection, whichever thread made it.
long long SandboxDb::lastInsertId() {
    std::lock_guard lock(mutex_);
    return sqlite3_last_insert_rowid(db_);
}

// A key stored with an empty text looks the same as a missing one.
std::string SandboxDb::setting(const std::string& key) {
    auto rows = query("SELECT value FROM settings WHERE key = ?", {key});
    return rows.empty() ? std::string() : rows[0]["value"].get<std::string>();
}

// Inserts or overwrites in one statement, so a key has one row; excluded.value is the value the
// INSERT brought.
void SandboxDb::setSetting(const std::string& key, const std::string& value) {
    exec("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
         {key, value});
}

}  // namespace sandbox
