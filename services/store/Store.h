#pragma once

#include "platform/records/Error.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

namespace zpp::store {

// One connection to the application's store: an SQLite file, or a PostgreSQL database
// given as postgresql://user[:password]@host[:port]/dbname. Opening applies the schema
// migrations. A store is used from the thread that opened it.
class Store {
public:
    enum class Kind { SQLite, PostgreSQL };

    // Fails with an Error naming the file, or the host and port, when the store cannot be
    // opened, is not a database, or has a schema newer than this program knows.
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

    // Runs f inside a write transaction; any exception rolls it back and propagates.
    template <class F> auto InTransaction(F&& f) const {
        Transaction tx(*this);
        if constexpr (std::is_void_v<decltype(f())>) {
            f();
            tx.Commit();
        } else {
            auto result = f();
            tx.Commit();
            return result;
        }
    }

    // Dialect words for statements that differ between the stores.
    QString AutoId() const;

private:
    Store() = default;
    void OpenSQLite(const QString& path);
    void OpenPostgreSQL(const QString& url);
    void Migrate();
    [[noreturn]] void Fail(const QString& what, const QSqlQuery& query, const QString& sql) const;

    Kind m_kind = Kind::SQLite;
    QString m_location, m_display, m_connection;
    bool m_created = false;
};

using StorePtr = std::shared_ptr<Store>;

} // namespace zpp::store
