#pragma once
// The drug search over the local drug database "medi.db" (table tbjbd40) of the program folder, and
// the check of a drug code before its page opens. No widgets: the two search dialogs show what these
// answer.
//
// A search finds the drugs whose code begins with the text or whose name contains it. The text is a
// bound value and its LIKE patterns escape '%', '_' and '\', so every character the user types means
// itself. The database is opened read-only and closed at the end of every search.
#include <string>
#include <string_view>
#include <vector>

#include "results/standard/DrugItems.h"

namespace dialogs {

// The drug database of the program folder.
std::string MediDbPath();

struct DrugSearchOutcome {
  enum Status {
    kDone,        // every hit appended
    kNoDatabase,  // there is no drug database
    kDbError,     // the database failed: `errorCode` and `errorMessage`; the hits read before stay
  };
  Status status = kDone;
  int errorCode = 0;
  std::string errorMessage;  // UTF-8
};

// Appends the hits (code, name, ingredient code; the fourth text empty) in the order SQLite returns
// them, each distinct row once.
DrugSearchOutcome SearchDrugs(const std::string& dbPath, std::u16string_view text,
                              std::vector<results::CDrugItem>& hits);

// "오류코드 : %d\n오류메세지 : %s" of a failed search.
std::u16string DrugDbErrorText(const DrugSearchOutcome& outcome);

// A drug code typed or chosen for the page, trimmed at both ends.
enum class DrugCodeCheck {
  kOk,
  kEmpty,        // "선택하거나 입력한 약품코드가 없습니다."
  kWrongLength,  // not exactly 9 characters
};
inline constexpr size_t kDrugCodeLength = 9;
DrugCodeCheck CheckDrugCode(std::u16string_view typed, std::u16string& code);
// The refusal text of a check, or "" for kOk.
std::u16string DrugCodeRefusal(DrugCodeCheck check);

}  // namespace dialogs
