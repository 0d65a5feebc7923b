// One database access layer for both stores: SQLite (one file, the default)
// and PostgreSQL (shared by several servers). A request runs in exactly one
// transaction on a pooled session: what the caller was told succeeded is
// committed, what failed left nothing behind.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace soci {
class session;
class connection_pool;
}  // namespace soci

namespace zp::store {

class GroupCommit;
struct CatalogueMemo;

enum class Backend { sqlite, postgresql };

struct DatabaseOptions {
  std::string url;  // "sqlite:FILE" or "postgresql://...[#schema=NAME]"
  std::size_t sessions = 4;    // pooled sessions; one per worker is enough (SQLite writes have one more of their own)
  std::chrono::milliseconds busyTimeout{5000};  // SQLite: wait this long for the write lock
  // SQLite: flush on every commit, so what a counter was told is committed
  // survives a power loss too; false keeps it across a crash of the server only.
  bool durable = true;
};

// Thrown by the layer for a failure the request cannot recover from; the
// service turns it into an error reply. Never crosses a stub.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Database {
 public:
  // Opens the store and applies every schema migration it lacks.
  static std::unique_ptr<Database> open(const DatabaseOptions& options);
  ~Database();

  Backend backend() const { return backend_; }
  int schemaVersion() const { return version_; }
  // What a SELECT appends to lock the rows it reads until the transaction
  // ends: " FOR UPDATE" where the store has row locks; nothing on SQLite,
  // whose write transactions hold the whole store from their start.
  const char* rowLock() const { return backend_ == Backend::postgresql ? " FOR UPDATE" : ""; }

  enum class Intent { read, write };
  // Runs fn(session) inside one transaction: commits when fn returns, rolls
  // back when it throws (and rethrows); returns once the commit is durable.
  // Reads run on pooled sessions and never wait for a write. On SQLite every
  // write goes through one writer connection with group commit
  // (group_commit.h): fn runs in a savepoint of a transaction it may share
  // with writes that queued meanwhile, and is flushed with them.
  void transact(Intent intent, const std::function<void(soci::session&)>& fn);

  // Bumps on every write or read that committed; tests use it to see that a
  // refused request wrote nothing.
  unsigned long long commits() const { return commits_; }
  // SQLite: flushes that committed writes (fewer than the writes when they
  // were grouped); 0 on PostgreSQL.
  unsigned long long flushes() const;
  // Catalogue queries answered from memory, and the rows it holds (rows.h).
  unsigned long long catalogueAnswers() const;
  std::size_t catalogueRowsKept() const;

 private:
  Database() = default;
  // A pooled PostgreSQL connection the store has dropped (a restart, a
  // fail-over, an administrator ending it) is opened again; false when the
  // connection is not a dropped one. Throws StoreError when the store
  // cannot be reached.
  bool reopenIfDropped(soci::session& sql);
  DatabaseOptions options_;
  Backend backend_ = Backend::sqlite;
  int version_ = 0;
  std::size_t size_ = 0;
  std::unique_ptr<soci::connection_pool> pool_;
  std::unique_ptr<soci::session> writer_;  // SQLite: the one connection that writes
  std::unique_ptr<GroupCommit> group_;
  std::shared_ptr<CatalogueMemo> catalogue_;
  std::atomic<unsigned long long> commits_{0};
};

// "postgresql://user:password@host:port/dbname?key=value&..." as the
// key=value form the database driver reads (it does not take addresses).
std::string postgresConninfo(const std::string& url);

// The clock every server sharing the store goes by, in seconds since 1970:
// what a server stores as a time that another server may later compare
// (a lease's end, a kept reply's age, a session's last use, a lock's end) and
// what it compares such a time with. Several servers on one PostgreSQL store
// may run on machines whose clocks differ; the store's clock is one for all.
// - In the caller's transaction: on PostgreSQL the start of the transaction
//   by the database server's clock (one statement; the same value all through
//   the transaction); on SQLite, whose one file all its servers share on one
//   machine, that machine's clock, without a statement.
long long storeClock(soci::session& sql);
// - Outside a transaction: the same in a transaction of its own on
//   PostgreSQL, this machine's clock on SQLite (no transaction).
long long storeClock(Database& db);

// Reads the next value of a named sequence inside the caller's transaction:
// unique and increasing; gap-free on SQLite only (on PostgreSQL a value drawn
// by a transaction that rolled back is skipped).
long long nextSequence(soci::session& sql, const std::string& name);

}  // namespace zp::store
