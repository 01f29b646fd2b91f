#pragma once
#include <nlohmann/json.hpp>

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace sandbox {

using Json = nlohmann::ordered_json;

class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sandbox's SQLite store. Values are bound as parameters, never spliced into the SQL.
// One connection per object; calls on one object are serialised, and several objects
// (the server's and a test's) may share one file.
class SandboxDb {
public:
    // Opens (and creates when missing) "sandbox.db" in the data folder, with the schema.
    explicit SandboxDb(const std::string& dataDir);
    ~SandboxDb();
    SandboxDb(const SandboxDb&) = delete;
    SandboxDb& operator=(const SandboxDb&) = delete;

    // Runs one statement; each row comes back as an object keyed by the column names, in
    // column order (integers, reals, texts and nulls as JSON values).
    std::vector<Json> query(const std::string& sql, const std::vector<Json>& params = {});
    // Runs one statement and gives the number of rows it changed.
    int exec(const std::string& sql, const std::vector<Json>& params = {});
    // Runs several statements without parameters (schema, scripts).
    void script(const std::string& sql);
    long long lastInsertId();

    // Sandbox settings (table "settings"); empty text when the key is missing.
    std::string setting(const std::string& key);
    void setSetting(const std::string& key, const std::string& value);

    // Runs fn inside one transaction: all of its changes are committed or none.
    template <typename Fn>
    auto transaction(Fn&& fn) {
        std::lock_guard lock(txMutex_);
        script("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                script("COMMIT");
            } else {
                auto result = fn();
                script("COMMIT");
                return result;
            }
        } catch (...) {
            try { script("ROLLBACK"); } catch (...) {}
            throw;
        }
    }

    static std::string fileName(const std::string& dataDir);

private:
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    std::recursive_mutex txMutex_;
};

}  // namespace sandbox
