#pragma once
// The doctors' licence numbers that the look-up dialogs offer in their licence drop-down: the table
// DUR_DOCINFO of the main database, one row per licence number entered in a look-up. Plain functions
// without windows, so that the tray's commands and the look-up dialogs share them.
//
// Both work only on a main database that exists and is not empty (a missing or empty file gives an
// empty list and stores nothing), create the table when it is missing, and log a database failure as
// "SQLite DB Error : <code>" at level 2. Values are bound: a licence is stored exactly as typed.
#include <string>
#include <vector>

namespace shell {

// Appends every stored licence number to `list`, in the order the database returns them; on a failure
// the list keeps what it had.
void LoadDoctorLicences(std::vector<std::u16string>& list);
void LoadDoctorLicences(const std::string& dbPathUtf8, std::vector<std::u16string>& list);

// Stores a licence number unless it is empty or stored already.
void AddDoctorLicence(const std::u16string& licence);
void AddDoctorLicence(const std::string& dbPathUtf8, const std::u16string& licence);

}  // namespace shell
