#pragma once
// The texts of the diagnosis page: the seven rows, their verdicts, and for every result code the
// explanation with its remedy (lines separated by CR LF). The sixth row, the installation's trust
// anchors, follows the five of the original page; its code is a set of findings (TrustAnchorCheck.h),
// each explained with its own remedy. The seventh, the notes beside the unsent store, has a code and a
// remedy for each problem of that file (UnsentNotesCheck.h).
#include <array>
#include <string>

namespace diag {

inline constexpr int kCheckRows = 7;
// The row whose finding opens the error list.
inline constexpr int kErrorLogRow = 4;
// The row of the trust anchors.
inline constexpr int kTrustAnchorRow = 5;
// The row of the unsent store's notes.
inline constexpr int kUnsentNotesRow = 6;

// Result codes of the rows.
enum CheckCode : int {
  kCheckOk = 0,
  kDurHostWrong = 1,
  kDurPortWrong = 2,
  kSyncHostWrong = 3,
  kSyncPortWrong = 4,
  kDurUnreachable = 5,
  kDurBrokerUnreachable = 6,
  kSyncUnreachable = 7,
  kSyncBrokerUnreachable = 8,
  kRecentErrors = 9,
};

struct CheckMessage {
  int nCode;
  std::u16string strText;
};

// One entry per code 0 to 9, in code order.
const std::array<CheckMessage, 10>& CheckMessageTable();
// The text of a code; empty for a code outside the table.
std::u16string CheckMessageText(int code);
// What a click on `row` shows for its code: the trust row's findings each with its remedy, the notes
// row its problem with its remedy, every other row the text of its code.
std::u16string CheckRowMessage(int row, int code);

// Column 0 of each row.
const std::array<std::u16string, kCheckRows>& CheckRowLabels();
// Column 1 of a row for a code: "정상" for 0; the error row "확인필요", every other row "실패" otherwise.
std::u16string CheckVerdict(int row, int code);

// Shown by a connect check whose host is digits and dots but no valid IPv4 address.
inline constexpr char16_t kInvalidHostMessage[] = u"invalid host ip given";

}  // namespace diag
