/*
 * Keeps the server's state in SQLite behind one connection and one mutex. Open sets the connection
 * up and creates missing tables before it hands out the object. After that the public methods lock
 * m_mutex, and those that write also begin a Transaction, run bound Statements and commit last.
 * When a step fails they return early, and the destructors finalize the statements, roll back and
 * unlock, in that order. The private helpers take no lock and count on their caller's.
 */
#include "ServerState.h"

#include <sqlite3.h>

#include <filesystem>

namespace contentserver {
namespace {

constexpr int kSchemaVersion = 2;

// Runs each time a database is opened, so it has to leave existing data alone. An older file gains
// the tables it lacks, but a column added here to an existing table would not reach it.
// install_records and fleet_reports do not refer to devices, so they outlive a replacement of the
// content lists.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS contents(
    position INTEGER PRIMARY KEY, name TEXT NOT NULL, fullname TEXT NOT NULL, ver TEXT NOT NULL,
    file TEXT NOT NULL, install INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS devices(serial TEXT PRIMARY KEY, position INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS device_contents(
    serial TEXT NOT NULL REFERENCES devices(serial) ON DELETE CASCADE, position INTEGER NOT NULL,
    name TEXT NOT NULL, install INTEGER NOT NULL, PRIMARY KEY(serial, position));
CREATE TABLE IF NOT EXISTS install_records(
    serial TEXT PRIMARY KEY, records TEXT NOT NULL, reported_at TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS fleet_reports(
    id INTEGER PRIMARY KEY, serial TEXT NOT NULL, received INTEGER NOT NULL, body TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS fleet_reports_by_device ON fleet_reports(serial, id);
PRAGMA user_version = 2;
)sql";

// One prepared statement; its text and parameters never come from a request unbound.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : m_db(db) { sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1. SQLITE_TRANSIENT makes SQLite copy the bytes at once, which
    // ContentLists needs: it binds a temporary string that is gone before Next runs.
    Statement& Bind(int index, const std::string& text)
    {
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& Bind(int index, std::int64_t value)
    {
        sqlite3_bind_int64(m_stmt, index, value);
        return *this;
    }
    // Runs a statement that returns no rows; false with error set when it fails.
    bool Run(std::string& error)
    {
        const int rc = m_stmt ? sqlite3_step(m_stmt) : SQLITE_ERROR;
        // Resetting here, whatever the result, lets one Statement insert row after row. The old
        // bindings stay, so callers bind the full set again.
        sqlite3_reset(m_stmt);
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        return true;
    }
    // False at the end of the rows, and also when the statement could not be prepared or stepped;
    // Open uses the latter to tell that a file is no database.
    bool Next() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
    // Makes the statement ready to run again with new parameters.
    void Reset() { sqlite3_reset(m_stmt); }
    std::string Text(int column) const
    {
        // The text is fetched before its size because fetching may convert the value, and the size
        // has to be that of the converted text. NULL becomes an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Rolls back unless committed, so that an error half-way leaves the state as it was.
class Transaction {
public:
    // IMMEDIATE takes the write lock now and not at the first write, so another process cannot
    // change what SaveDeviceList reads before it writes. The busy timeout set in Open bounds the
    // wait.
    explicit Transaction(sqlite3* db)
        : m_db(db), m_begun(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
    {
    }
    ~Transaction()
    {
        if (m_begun && !m_done) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Commit(std::string& error)
    {
        if (!m_begun) {
            error = "cannot begin a transaction";
            return false;
        }
        // A failed COMMIT leaves m_done false, so the destructor still rolls back.
        m_done = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!m_done) {
            error = sqlite3_errmsg(m_db);
        }
        return m_done;
    }

private:
    sqlite3* m_db;
    bool m_begun;
    bool m_done = false;
};

}  // namespace

std::unique_ptr<ServerState> ServerState::Open(const std::string& location, std::string& error)
{
    const bool memory = location == ":memory:";
    if (!memory) {
        std::error_code ec;
        const std::filesystem::path parent = std::filesystem::path(location).parent_path();
        if (!parent.empty()) {
            // The error code keeps a failure from throwing. It is not looked at, as opening the
            // database then fails with a message of its own.
            std::filesystem::create_directories(parent, ec);
        }
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(location.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Takes over db before rc is checked: SQLite usually gives a handle even when opening fails,
    // and the destructor has to close it on the early returns too.
    std::unique_ptr<ServerState> state(new ServerState(db));
    auto fail = [&](const std::string& why) {
        error = "cannot open the state " + location + ": " + why;
        return nullptr;
    };
    if (rc != SQLITE_OK) {
        return fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    // A second server on the same file waits for the other's short writes instead of failing.
    sqlite3_busy_timeout(db, 5000);
    std::string why;
    // Stays -1 when the query gives no row. A new file answers 0 and passes both checks, as do 1
    // and 2, while 3 is refused before the schema is touched.
    int version = -1;
    {
        Statement query(db, "PRAGMA user_version");
        if (query.Next()) {
            version = static_cast<int>(query.Int(0));
        }
    }
    if (version < 0) {
        return fail(std::string(sqlite3_errmsg(db)) + " (is it an SQLite database?)");
    }
    if (version > kSchemaVersion) {
        return fail("written by a newer server (schema " + std::to_string(version) + ")");
    }
    // WAL keeps readers and the one writer out of each other's way; a full sync makes every
    // committed change survive a crash of the machine too.
    if (!memory && !state->Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", why)) {
        return fail(why);
    }
    // SQLite keeps the foreign key setting per connection, not in the file, so it is made on each
    // open. Without it the REFERENCES and ON DELETE CASCADE in kSchema have no effect.
    if (!state->Execute("PRAGMA foreign_keys=ON;", why) || !state->Execute(kSchema, why)) {
        return fail(why);
    }
    return state;
}

ServerState::ServerState(sqlite3* db) : m_db(db) {}

ServerState::~ServerState()
{
    sqlite3_close_v2(m_db);
}

// Takes no lock: SaveContentLists already holds it, and in Open nobody else has the object yet.
// SQLite allocates message, so sqlite3_free has to release it.
bool ServerState::Execute(const char* sql, std::string& error) const
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error = message ? message : sqlite3_errmsg(m_db);
        sqlite3_free(message);
        return false;
    }
    return true;
}

// The source row in meta is the sign that lists were saved. SaveDeviceList does not write it, so a
// database holding nothing but single device lists still gives nullopt.
std::optional<ServerState::StoredLists> ServerState::ContentLists() const
{
    std::lock_guard lock(m_mutex);
    StoredLists stored;
    bool saved = false;
    {
        Statement meta(m_db, "SELECT key, value FROM meta");
        while (meta.Next()) {
            const std::string key = meta.Text(0);
            if (key == "source") {
                stored.source = meta.Text(1);
                saved = true;
            } else if (key == "launcher_ver") {
                stored.lists.launcherVer = meta.Text(1);
            } else if (key == "launcher_file") {
                stored.lists.launcherFile = meta.Text(1);
            }
        }
    }
    if (!saved) {
        return std::nullopt;
    }
    Statement contents(m_db, "SELECT name, fullname, ver, file, install FROM contents ORDER BY position");
    while (contents.Next()) {
        stored.lists.contents.push_back(
            {contents.Text(0), contents.Text(1), contents.Text(2), contents.Text(3), contents.Int(4) != 0});
    }
    Statement devices(m_db, "SELECT serial FROM devices ORDER BY position");
    Statement selection(m_db, "SELECT name, install FROM device_contents WHERE serial = ?1 ORDER BY position");
    while (devices.Next()) {
        std::vector<Catalogue::Selection> list;
        selection.Bind(1, devices.Text(0));
        while (selection.Next()) {
            list.push_back({selection.Text(0), selection.Int(1) != 0});
        }
        stored.lists.devices.emplace_back(devices.Text(0), std::move(list));
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so the
        // next device's serial could not be bound without this.
        selection.Reset();
    }
    return stored;
}

// The caller holds the lock and the transaction. The devices row goes in first because
// device_contents refers to it. For a known serial DO NOTHING keeps the old position, so the
// device stays in its place while its entries are deleted and numbered again from 0.
bool ServerState::WriteDeviceList(const std::string& serialNumber, int position,
                                  const std::vector<Catalogue::Selection>& selection, std::string& error)
{
    Statement device(m_db, "INSERT INTO devices(serial, position) VALUES(?1, ?2) "
                           "ON CONFLICT(serial) DO NOTHING");
    Statement clear(m_db, "DELETE FROM device_contents WHERE serial = ?1");
    if (!device.Bind(1, serialNumber).Bind(2, position).Run(error) || !clear.Bind(1, serialNumber).Run(error)) {
        return false;
    }
    Statement add(m_db, "INSERT INTO device_contents(serial, position, name, install) VALUES(?1, ?2, ?3, ?4)");
    for (std::size_t i = 0; i < selection.size(); ++i) {
        if (!add.Bind(1, serialNumber)
                 .Bind(2, static_cast<std::int64_t>(i))
                 .Bind(3, selection[i].name)
                 .Bind(4, selection[i].install ? 1 : 0)
                 .Run(error)) {
            return false;
        }
    }
    return true;
}

// List order is kept through the index: the third content gets position 2, and ContentLists sorts
// by it. A serial that occurs twice in lists.devices ends up with its first position and its last
// selection.
bool ServerState::SaveContentLists(const Catalogue::Lists& lists, const std::string& source, std::string& error)
{
    std::lock_guard lock(m_mutex);
    Transaction transaction(m_db);
    if (!Execute("DELETE FROM device_contents; DELETE FROM devices; DELETE FROM contents;", error)) {
        return false;
    }
    Statement meta(m_db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)");
    if (!meta.Bind(1, std::string("source")).Bind(2, source).Run(error) ||
        !meta.Bind(1, std::string("launcher_ver")).Bind(2, lists.launcherVer).Run(error) ||
        !meta.Bind(1, std::string("launcher_file")).Bind(2, lists.launcherFile).Run(error)) {
        return false;
    }
    Statement content(m_db, "INSERT INTO contents(position, name, fullname, ver, file, install) "
                            "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    for (std::size_t i = 0; i < lists.contents.size(); ++i) {
        const Catalogue::Content& c = lists.contents[i];
        if (!content.Bind(1, static_cast<std::int64_t>(i))
                 .Bind(2, c.name)
                 .Bind(3, c.fullname)
                 .Bind(4, c.ver)
                 .Bind(5, c.file)
                 .Bind(6, c.install ? 1 : 0)
                 .Run(error)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < lists.devices.size(); ++i) {
        if (!WriteDeviceList(lists.devices[i].first, static_cast<int>(i), lists.devices[i].second, error)) {
            return false;
        }
    }
    return transaction.Commit(error);
}

bool ServerState::SaveDeviceList(const std::string& serialNumber, const std::vector<Catalogue::Selection>& selection,
                                 std::string& error)
{
    std::lock_guard lock(m_mutex);
    Transaction transaction(m_db);
    // The next place at the end: stored positions 0, 1 and 2 give 3, and an empty table, where MAX
    // is NULL, gives 0. WriteDeviceList ignores it for a serial already stored.
    std::int64_t position = 0;
    {
        Statement next(m_db, "SELECT COALESCE(MAX(position) + 1, 0) FROM devices");
        if (next.Next()) {
            position = next.Int(0);
        }
    }
    return WriteDeviceList(serialNumber, static_cast<int>(position), selection, error) && transaction.Commit(error);
}

// Keeps one row per serial, so a new report replaces the earlier one together with its UTC time.
// The serial need not be in devices.
bool ServerState::SaveInstallRecords(const std::string& serialNumber, const std::string& records, std::string& error)
{
    std::lock_guard lock(m_mutex);
    Transaction transaction(m_db);
    Statement save(m_db, "INSERT OR REPLACE INTO install_records(serial, records, reported_at) "
                         "VALUES(?1, ?2, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))");
    return save.Bind(1, serialNumber).Bind(2, records).Run(error) && transaction.Commit(error);
}

std::optional<std::string> ServerState::InstallRecords(const std::string& serialNumber) const
{
    std::lock_guard lock(m_mutex);
    Statement query(m_db, "SELECT records FROM install_records WHERE serial = ?1");
    query.Bind(1, serialNumber);
    if (!query.Next()) {
        return std::nullopt;
    }
    return query.Text(0);
}

bool ServerState::SaveFleetReports(const std::vector<FleetReport>& reports, std::string& error)
{
    std::lock_guard lock(m_mutex);
    Transaction transaction(m_db);
    Statement add(m_db, "INSERT INTO fleet_reports(serial, received, body) VALUES(?1, ?2, ?3)");
    for (const FleetReport& report : reports) {
        if (!add.Bind(1, report.serial).Bind(2, report.received).Bind(3, report.body).Run(error)) {
            return false;
        }
    }
    // Rows are numbered in the order they arrive, so a device's newest are its highest ids.
    Statement trim(m_db, "DELETE FROM fleet_reports WHERE serial = ?1 AND id <= "
                         "(SELECT id FROM fleet_reports WHERE serial = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2)");
    // OFFSET skips the 50 newest rows, so the subquery gives the 51st id and that row goes with
    // the older ones: of ids 1 to 53 for one device, 4 to 53 stay. With 50 rows or fewer it gives
    // NULL, which matches nothing. A serial that occurs twice in the batch is trimmed again to no
    // effect.
    for (const FleetReport& report : reports) {
        if (!trim.Bind(1, report.serial).Bind(2, static_cast<std::int64_t>(kMaxFleetReports)).Run(error)) {
            return false;
        }
    }
    return transaction.Commit(error);
}

std::vector<ServerState::FleetReport> ServerState::LatestFleetReports() const
{
    std::lock_guard lock(m_mutex);
    std::vector<FleetReport> latest;
    // Picks by id, not by received, so the last report to arrive wins even if its time is earlier.
    Statement query(m_db, "SELECT serial, received, body FROM fleet_reports WHERE id IN "
                          "(SELECT MAX(id) FROM fleet_reports GROUP BY serial) ORDER BY serial");
    while (query.Next()) {
        latest.push_back({query.Text(0), query.Int(1), query.Text(2)});
    }
    return latest;
}

std::vector<ServerState::FleetReport> ServerState::FleetReports(const std::string& serialNumber) const
{
    std::lock_guard lock(m_mutex);
    std::vector<FleetReport> reports;
    Statement query(m_db, "SELECT serial, received, body FROM fleet_reports WHERE serial = ?1 ORDER BY id DESC");
    query.Bind(1, serialNumber);
    while (query.Next()) {
        reports.push_back({query.Text(0), query.Int(1), query.Text(2)});
    }
    return reports;
}

}  // namespace contentserver
