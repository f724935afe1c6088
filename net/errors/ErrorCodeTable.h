#pragma once
// The program's error vocabulary: every operation reports an int code, 0 for success, and the table
// gives each code its text. SetLastErrorMsg records the outcome that the automation client reads
// through LastErrorMsg; after a server failure (code 16003) the server's own code and text stand in.
//
// The last-error state is written and read on the user-interface thread only. Texts are UTF-8.
#include <cstdint>
#include <string>

#include "net/errors/LoginHolder.h"

namespace net {

struct ErrorCodeEntry {
  int code;
  const char* text;
};

inline constexpr int kErrorCodeCount = 114;
extern const ErrorCodeEntry ErrorCodeTable[kErrorCodeCount];

// The last server error: field 0 (as a number) and field 1 of the last status '1' reply.
extern int svrError;
extern std::string g_svrErrorMsg;
// The text of the last outcome recorded by SetLastErrorMsg ("****" before the first).
extern std::string g_lastErrorMsg;

// Back to the start state: no server error, an empty map, "****".
void InitErrorState();
// Fills the map from the table (emptying it first).
void LoadErrorCodeTable();
// The code's text, or "정의되지 않은 에러 코드 입니다. <code>" for a code without an entry.
std::string GetErrorText(int code);
// Records the outcome and returns the code the automation client receives: for 16003 the server's
// code (16003 itself when the server's code is 0, so that a failure never reads as success); for 11003
// kStoreHeldText when the call found the store held. When the server refused the login (32001, 32004),
// the installed login holder forgets it.
int SetLastErrorMsg(int code);
// Records `code` with `text` in place of the table's (logged as SetLastErrorMsg logs it) and returns it.
int SetLastErrorText(int code, std::string text);

// The text of 16025 when the older result window was closed without sending its reasons: the table's
// names the standard window.
inline constexpr char kOlderWindowCancelledText[] = "점검결과창에서 사유전송을 취소했습니다.";

// Installs the login holder that SetLastErrorMsg tells (null: none): the certificate object, which
// net::SetCertAccess installs here. Set at start-up before any request runs and cleared only after
// every worker has ended.
void SetLoginHolder(LoginHolder* holder);

// The text of 11003 when the call found the store held by another program (a backup, a database
// browser, another session's program): the store is busy, not damaged, and the call may be made again.
// As the server's own text stands in for its failures, this stands in for the table's.
inline constexpr char kStoreHeldText[] =
    "DUR미전송자료를 다른 프로그램이 사용 중이어서 처리하지 못했습니다. 잠시 후 다시 시도하시기 바랍니다.";

// Where a call of the billing program begins: how many outcomes were recorded so far, and, for the 11003
// it may answer, how often the store had been found held (core::StoreHeldCount) when it began. Calls
// nest (a modal window serves other calls meanwhile): the end of one gives the outer call its mark back.
struct CallMark {
  uint64_t serial = 0;
  uint64_t outerHeld = 0;
};
CallMark BeginCall();
// The end of a call that answers no result code (a count, a mode): LastErrorMsg stays as it is.
void EndCall(const CallMark& mark);
// The end of a call that answered `code` (and began at `mark`): LastErrorMsg holds the text of that
// code: what the call recorded for this very code stays (for a server failure, the server's own text),
// anything else gives way to the code's own text (kStoreHeldText for an 11003 of a held store). Nothing
// is logged.
void KeepAnsweredCode(int code, const CallMark& mark);

}  // namespace net
