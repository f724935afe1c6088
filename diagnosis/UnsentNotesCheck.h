#pragma once
// The check of the notes beside the resident program's unsent store, "tarvenix-withdrawn.db" in the
// installation's folder: what the store could not take while another program held it (a stored check
// withdrawn, cancelled, renumbered or sent), which the resident program applies later and then removes.
// A notes file it cannot read holds back the stored checks it may withdraw (they are not sent until it
// can be read); one it cannot write makes the calls that need a note fail. The file is looked at from
// outside, as a file, by what it must be for the program to read it: a file of this user's, readable, a
// database file, as long as the database it holds.
#include <string>

#include "diagnosis/DiagSettings.h"

namespace diag {

inline constexpr char kUnsentNotesFile[] = "tarvenix-withdrawn.db";

// What is wrong with the notes file; the row's code is its number (kCheckOk for none).
enum class NotesProblem : int {
  kNone = 0,
  kNotAFile = 1,     // a folder or another kind of file in its place
  kNotReadable = 2,  // this user may not read it
  kOtherOwner = 3,   // another user's: the program may read it but not note into it
  kDamaged = 4,      // no database file
  kCutShort = 5,     // shorter than the database it holds
};

// The problem of the notes file in `installFolder` (kNone also when there is no such file, the usual
// case).
NotesProblem FindUnsentNotesProblem(const std::string& installFolder);

// The notes row: the code of the installation's notes file.
int CheckUnsentNotes(const CDiagSettings& settings);

}  // namespace diag
