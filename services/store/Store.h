#pragma once

#include "platform/records/Error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

// libpq's connection, as libpq-fe.h declares it.
typedef struct pg_conn PGconn;

namespace zpp::store {

// A failure of the store itself rather than of the data: what kind it is decides whether a
// transaction may be run again or the connection opened anew.
class StoreError : public Error {
public:
    enum class Kind {
        Statement,      // anything else: a constraint, a bad statement
        Busy,           // SQLite: another connection held the write lock past the busy timeout
        Conflict,       // PostgreSQL: serialization failure or deadlock; the transaction was undone
        ConnectionLost, // PostgreSQL: the server went away
        Full,           // SQLite: the disk (or the store's page limit) is full
        ReadOnly,       // SQLite: the file cannot be written
        LockTimeout,    // PostgreSQL: rows another user holds stayed locked past the lock limit
        TimedOut,       // PostgreSQL: a statement ran past the statement limit
        NoAnswer,       // PostgreSQL: the server did not answer in time; the connection was cut
        PasswordNeeded, // PostgreSQL: the server asks the user's password and none was given
        LogInRefused,   // PostgreSQL: the server refused the user's log-in (a wrong password, mostly)
    };
    StoreError(QString description, Kind kind, QString nativeCode, bool atBegin, bool inDoubt = false)
        : Error(std::move(description)), m_kind(kind), m_code(std::move(nativeCode)), m_atBegin(atBegin),
          m_inDoubt(inDoubt) {}
    bool OutcomeUnknown() const noexcept override { return m_inDoubt; }
    Kind ErrorKind() const { return m_kind; }
    // SQLSTATE on PostgreSQL, the SQLite result code on SQLite.
    const QString& NativeCode() const { return m_code; }
    // True when the statement that failed was the one starting a transaction.
    bool AtBegin() const { return m_atBegin; }

private:
    Kind m_kind;
    QString m_code;
    bool m_atBegin;
    bool m_inDoubt = false;
};

// One connection to the application's store: an SQLite file, or a PostgreSQL database
// given as postgresql://user[:password]@host[:port]/dbname. Opening applies the schema
// migrations. A store is used from the thread that opened it. A PostgreSQL connection that
// the server dropped is opened again for the next statement outside a transaction.
class Store {
public:
    enum class Kind { SQLite, PostgreSQL };

    // Fails with an Error naming the file, or the host and port, when the store cannot be
    // opened, is not a database, or has a schema newer than this program knows. A PostgreSQL
    // server that wants a password, or refuses the one given, fails with a StoreError of kind
    // PasswordNeeded or LogInRefused (libpq's password file and PGPASSWORD count as given).
    static std::shared_ptr<Store> Open(const QString& location);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    Kind StoreKind() const { return m_kind; }
    bool IsSQLite() const { return m_kind == Kind::SQLite; }
    const QString& Location() const { return m_location; }
    // The location without a password, for messages.
    const QString& DisplayName() const { return m_display; }
    QSqlDatabase Db() const { return QSqlDatabase::database(m_connection, false); }
    // libpq's connection behind a PostgreSQL store, nullptr for SQLite. It changes when the
    // connection is opened anew, so ask for it before each use.
    PGconn* PgConnection() const;
    // Who this connection writes as in the record of entry changes (EntryChanges.h): the server
    // process on PostgreSQL (it changes when the connection is opened anew), a token of this
    // connection on SQLite.
    QString WriterId() const;
    int SchemaVersion() const;
    // True when this open created the store's schema from nothing.
    bool WasCreated() const { return m_created; }

    // Prepares and runs a statement with its values bound in order.
    QSqlQuery Exec(const QString& sql, const QVariantList& binds = {}) const;
    // A prepared statement to run many times with Run.
    QSqlQuery Prepare(const QString& sql) const;
    void Run(QSqlQuery& query, const QVariantList& binds) const;
    // The first column of the first row, or an invalid QVariant when there is no row.
    QVariant Scalar(const QString& sql, const QVariantList& binds = {}) const;

    // A write transaction. SQLite takes the write lock at its start (BEGIN IMMEDIATE), so a
    // transaction that reads before it writes cannot fail half-way on a busy store.
    class Transaction {
    public:
        explicit Transaction(const Store& store);
        ~Transaction();
        void Commit();

    private:
        const Store& m_store;
        bool m_open = true;
    };

    // Runs f inside a write transaction; any exception rolls it back and propagates. A
    // transaction the server undid for a deadlock or a serialization failure, or one that could
    // not start on a busy SQLite store, runs once more from the start, so f must leave nothing
    // behind it outside the store that a second run would trip over.
    template <class F> auto InTransaction(F&& f) const {
        for (int attempt = 1;; ++attempt) {
            try {
                Transaction tx(*this);
                if constexpr (std::is_void_v<decltype(f())>) {
                    f();
                    tx.Commit();
                    return;
                } else {
                    auto result = f();
                    tx.Commit();
                    return result;
                }
            } catch (const StoreError& e) {
                if (attempt > 1 || !MayRunAgain(e))
                    throw;
                ++m_retries;
                PauseBeforeRetry();
            }
        }
    }
    // Called just before each COMMIT: a seam for tests that lose the server at that moment.
    void SetBeforeCommit(std::function<void()> hook) { m_beforeCommit = std::move(hook); }
    // How often a transaction was run again, and the connection opened anew, since the store opened.
    int Retries() const { return m_retries; }
    int Reconnects() const { return m_reconnects; }

    // Before a read through the connection's own handle, which Qt's reconnect on a failed
    // statement does not cover: a PostgreSQL connection the server dropped is opened again
    // (outside a transaction). A server still away fails with a ConnectionLost StoreError.
    void Revive() const;

    // The limits of a lock wait and of one statement, from the store's settings ("Store",
    // "LockTimeoutSeconds" and "StatementTimeoutSeconds"; 10 and 60 when unset). On SQLite the
    // lock limit bounds the busy wait of both tries of a transaction together.
    int LockTimeoutSeconds() const { return m_lockSeconds; }
    int StatementTimeoutSeconds() const { return m_statementSeconds; }
    // Reads the limits again and applies them to the open connection.
    void ApplyTimeLimits();
    // A statement with no time limit for the duration (a long read the user can cancel).
    class Unlimited {
    public:
        explicit Unlimited(const Store& store);
        ~Unlimited();

    private:
        const Store& m_store;
    };
    // How long the program waits for the server's answer to one statement before it cuts the
    // connection: the statement limit and a little more, so a server that keeps its own limit
    // answers first. The driver itself would wait as long as a stalled server or network lasts.
    int AnswerLimitMs() const;
    // A call into the driver that waits for the server (a statement, rows read from a query):
    // only such a wait is cut when no answer comes. A query kept open between calls, read or not,
    // is not waiting. The store marks its own calls; code that reads rows of a query it keeps
    // (a lookup's page) marks the reading. Calls nest; used from the store's thread only.
    class Call {
    public:
        explicit Call(const Store& store);
        ~Call();
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        const Store& m_store;
    };

    // Dialect words for statements that differ between the stores.
    QString AutoId() const;

private:
    class Watchdog;
    Store();
    void OpenSQLite(const QString& path);
    void OpenPostgreSQL(const QString& url);
    // Fails with PasswordNeeded or LogInRefused when the server will not let the user in.
    void CheckLogIn(const QString& location, const QString& host, int port, const QString& dbName,
                    const QString& user) const;
    void Migrate();
    void SetUpConnection() const;
    [[noreturn]] void Fail(const QString& what, const QSqlQuery& query, const QString& sql) const;
    QString ConnectionLostText() const;
    // After a failed statement outside a transaction: true when the server had dropped the
    // connection and it is open again, so the statement may run once more.
    bool Reconnected(const QSqlError& error) const;
    // Whether the connection answers a trivial statement; opening it anew (false: the server
    // is still away).
    bool Alive() const;
    bool Reopen() const;
    // Whether the watchdog cut the connection under the statement that failed last.
    bool CutForNoAnswer() const;
    static bool MayRunAgain(const StoreError& e);
    // A few milliseconds, so the transaction that won a deadlock takes its locks before this one
    // comes back for them and the two do not meet crosswise again.
    static void PauseBeforeRetry();

    Kind m_kind = Kind::SQLite;
    QString m_location, m_display, m_connection;
    bool m_created = false;
    QString m_writerToken; // SQLite: WriterId()
    mutable int m_transactionDepth = 0;
    mutable int m_retries = 0, m_reconnects = 0;
    int m_lockSeconds = 10, m_statementSeconds = 60;
    std::function<void()> m_beforeCommit;
    std::unique_ptr<Watchdog> m_watchdog;
    mutable int m_callDepth = 0;
    // Set when the last statement failed because the watchdog cut the connection under it.
    mutable bool m_noAnswer = false;
};

using StorePtr = std::shared_ptr<Store>;

} // namespace zpp::store
