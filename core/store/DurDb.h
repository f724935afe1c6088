#pragma once
// The connection of the main database "tarvenix.db". Each operation makes one, opens it, runs its
// statements and closes it; a connection is never kept between operations or shared between threads.
// The four cursors belong to the connection and are used by convention: DUR_PRSC rows, DUR_MEDI rows,
// DUR_RESULT rows, DUR_EXP_MDS rows.
#include <cstdint>
#include <string>

#include "core/store/CppSQLite3.h"

namespace core {

class CDurDb : public CppSQLite3DB {
 public:
  static constexpr int kBusyTimeoutMs = 60000;
  // The wait for the database that another connection holds, inside a call the billing program waits
  // for (a check, a reason report, a cancellation): far longer than any write of the program's own
  // takes, and short enough that a database held for long (by a backup, a database browser) leaves the
  // call answering within seconds, with what it could do without the database.
  static constexpr int kCallWaitMs = 3000;
  // The wait of those calls: kCallWaitMs unless the program set another at its start.
  static int CallWaitMs();
  static void SetCallWaitMs(int milliseconds);

  // While one lives, connections made on its thread without a wait of their own wait CallWaitMs, as
  // inside a call of the billing program; a member that uses the stores through code that makes its own
  // connections sets one, and so does a window the user works in on the user-interface thread. One
  // made with a wait of its own sets that instead (0: not at all, for a store known to be held). A
  // scope inside another stands until it ends; the outer one's wait holds again after it.
  class CallWaitScope {
   public:
    CallWaitScope();
    explicit CallWaitScope(int waitMs);
    ~CallWaitScope();
    CallWaitScope(const CallWaitScope&) = delete;
    CallWaitScope& operator=(const CallWaitScope&) = delete;

   private:
    int m_previous;
  };
  // The wait of a connection made without one: that of the innermost CallWaitScope, else
  // kBusyTimeoutMs.
  static int DefaultWaitMs();

  explicit CDurDb(int busyTimeoutMs = DefaultWaitMs());
  ~CDurDb() override;

  // Opens (creating when missing) the database; a failure is logged at level 2 and gives false.
  bool Open(const std::string& pathUtf8);
  // Opens the main database of the settings.
  bool Open();
  // Finalises the cursors and closes the handle; harmless when not open.
  void Close();

  CppSQLite3Query& PrscQuery() { return m_queries[0]; }
  CppSQLite3Query& MediQuery() { return m_queries[1]; }
  CppSQLite3Query& ResultQuery() { return m_queries[2]; }
  CppSQLite3Query& ExpMdsQuery() { return m_queries[3]; }

 private:
  CppSQLite3Query m_queries[4];
};

// Puts the main database in the journal mode the program keeps it in, the rollback journal ("delete"),
// whatever mode another program left it in (a database browser switched to WAL by hand). The mode can be
// changed only while no other connection has the database open; otherwise it stays as it is for now,
// and the program works in it too. The mode in effect afterwards ("delete", "wal", ...); empty (logged)
// when it cannot be read.
std::string SetStoreJournalMode(CppSQLite3DB& db);

// One transaction on a connection: rolled back when it goes out of scope without Commit, so a write
// made of several statements is stored whole or not at all.
class DbTransaction {
 public:
  explicit DbTransaction(CppSQLite3DB& db);  // raises CppSQLite3Exception when it cannot begin
  ~DbTransaction();
  DbTransaction(const DbTransaction&) = delete;
  DbTransaction& operator=(const DbTransaction&) = delete;

  void Commit();  // raises CppSQLite3Exception when the commit fails (then rolled back)

 private:
  CppSQLite3DB& m_db;
  bool m_done = false;
};

// Logs a caught database exception the way every store operation does: its message, level 2, no
// source, code 0; for a database held by another program past the wait, a second line says so, and the
// time is counted (StoreHeldCount).
void LogDbException(const CppSQLite3Exception& e);

// How many times this thread found a database of the store (tarvenix.db, its notes) held by another
// program past the wait. A call that then answers 11003 says that the store is busy, not damaged; the
// start knows that its work on the store waits for that program.
uint64_t StoreHeldCount();
// Counts one more such time (LogDbException does for the database layer's busy errors).
void CountStoreHeld();

}  // namespace core
