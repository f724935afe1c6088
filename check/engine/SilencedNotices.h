#pragma once
// The drugs whose safety-letter notices (row kinds "I" and "J") the user silenced for today: DUR_EXP_MDS
// of the main database, which the result windows and InsertExMedi write. One check run reads the table
// once, when its first such notice comes up, and keeps the day's drugs for the rest of the run; rows of
// other days are no longer valid and are deleted then. A main database that another connection holds
// is waited for at most core::CDurDb::CallWaitMs; past that the table counts as unreadable.
#include <optional>
#include <set>
#include <string>

namespace check {

class SilencedNotices {
 public:
  // Whether the drug's notices are silenced on `today` ("%Y%m%d"); nothing when the table cannot be
  // read (the notice is then to be shown).
  std::optional<bool> IsSilenced(const std::string& drugCode, const std::string& today);
  // Why the table could not be read, once: the database error still to be logged, or nothing (also
  // when the main database did not open or the table could not be looked for or made: both log their
  // failure themselves).
  std::string TakeError();

 private:
  void Load(const std::string& today);

  bool m_loaded = false;
  bool m_readable = false;
  std::string m_day;
  std::set<std::string> m_drugs;
  std::string m_error;  // a database error not yet handed out
};

}  // namespace check
