/*
 * Checks the error-code table and the last-error state built on it. The ErrorState fixture runs
 * InitErrorState and then LoadErrorCodeTable, sends g_durLogger into a recording sink and installs
 * m_cert as certificate access, so SetLastErrorMsg's log entries and certificate drops can be read
 * back. The plain tests load the table themselves. They hold the rows to fixed code groups and to
 * one-line texts that fit CP949 and carry the documented wording, and they check GetErrorText's
 * fallback text for unknown codes and for a table that was never loaded.
 */
#include "net/errors/ErrorCodeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "net/certificates/CertAccess.h"
#include "platform/text/Text.h"
#include "tests/support/fakes/FakeCert.h"
#include "tests/support/fakes/RecordingLogSink.h"

using namespace core;
using namespace net;

namespace {

// Init must come before Load, because Init alone leaves every code reading the undefined text.
// TearDown detaches the sink and m_cert because both die with the fixture while the logger and
// certificate access are global.
class ErrorState : public ::testing::Test {
 protected:
  void SetUp() override {
    InitErrorState();
    LoadErrorCodeTable();
    g_durLogger.SetSink(m_log);
    SetCertAccess(&m_cert);
  }
  void TearDown() override {
    g_durLogger.SetSink(nullptr);
    SetCertAccess(nullptr);
  }
  std::shared_ptr<tvxtest::RecordingSink> m_log = std::make_shared<tvxtest::RecordingSink>();
  tvxtest::FakeCert m_cert;
};

}  // namespace

// The table's own rules, row by row: success first, then every code of the groups the service numbers
// its codes in, each once and in ascending order, each with a text the user can be shown (one line, all
// of it representable in the code page the log files and the wire use) that the lookup gives back.
TEST(ErrorCodeTable, EveryCodeHasItsTextInTableOrder) {
  // Inclusive ranges; success is the one-code group {0, 0}.
  static constexpr struct {
    int first, last;
  } groups[] = {{0, 0}, {10001, 10001}, {11000, 11003}, {12001, 12011}, {13000, 13065}, {16000, 16030}};
  // Sums the group sizes at compile time: 1 + 1 + 4 + 11 + 66 + 31 = 114, so the assert below pins
  // kErrorCodeCount to 114.
  constexpr int groupCodes = [] {
    int n = 0;
    for (const auto& g : groups)
      n += g.last - g.first + 1;
    return n;
  }();
  // Ascending, inside the groups and as many rows as the groups hold codes: no code is missing.
  static_assert(groupCodes == kErrorCodeCount);
  auto inAGroup = [](int code) {
    return std::any_of(std::begin(groups), std::end(groups),
                       [code](const auto& g) { return code >= g.first && code <= g.last; });
  };
  // A plain test without the fixture, so it loads the table itself.
  InitErrorState();
  LoadErrorCodeTable();
  for (int i = 0; i < kErrorCodeCount; ++i) {
    const ErrorCodeEntry& e = ErrorCodeTable[i];
    SCOPED_TRACE(e.code);
    if (i > 0) {
      // Strictly less, so a repeated code fails as well as one out of order.
      EXPECT_LT(ErrorCodeTable[i - 1].code, e.code);
    }
    EXPECT_TRUE(inAGroup(e.code));
    const std::string text = e.text;
    EXPECT_FALSE(text.empty());
    // One line: neither CR nor LF anywhere in the text.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    // A character CP949 cannot hold would come back changed, so equality means the whole text fits
    // that code page.
    EXPECT_EQ(plat::Cp949ToUtf8(plat::Utf8ToCp949(text)), text);
    // A lookup that found another row or fell back to the undefined text fails here.
    EXPECT_EQ(GetErrorText(e.code), text);
  }
}

// The rows the program and its callers rely on, with the texts the service documents for them.
TEST(ErrorCodeTable, TheKeyRowsReadAsTheServiceDocumentsThem) {
  // Codes come from the named constants, so renumbering a constant is caught; 16030 is the end of
  // the last group.
  const struct {
    int code;
    const char* text;
  } keyRows[] = {
      {0, "성공"},
      {core::rc::kUnknownFailure, "알 수 없는 오류가 발생했습니다."},
      {core::rc::kLocalDbError,
       "DUR미전송자료가 손상되었습니다. 시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
      {core::rc::kConnectFailed, "서버에 접속할 수 없습니다."},
      {core::rc::kNotLoggedIn, "인증서가 취소되었습니다."},
      {core::rc::kStepRunning, "동기화 수행중"},
      {core::rc::kSendRunning, "현재 미전송건이 전송중입니다."},
      {core::rc::kThreadCreateFailed, "쓰레드 생성 실패"},
      {core::rc::kThreadResumeFailed, "쓰레드 재시작 실패"},
      {core::rc::kBadAdminCode, "요양기관기호가 올바르지 않습니다."},
      {core::rc::kSyncStarted, "기준DB동기화/미전송내역 송신 요청 시작함"},
      {core::rc::kServerFailure, "서버에서 실패 반환('1')"},
      {core::rc::kTimeout, "서버 통신 타임아웃(DUR설정 값 초과)"},
      {core::rc::kEmptyPackage, "압축해제 파일수가 0 입니다"},
      {core::rc::kReasonSent, "사유 전송 완료"},
      {core::rc::kLoginRunning, "이미 인증서 로그인 창이 실행 중입니다."},
      {core::rc::kUnzipFailed, "압축해제시 오류"},
      {core::rc::kReplaceFailed, "파일교체시 오류발생"},
      {16030, "서비스가 원활하지 않아, 알러지/부작용 정보를 조회 할 수 없습니다."},
  };
  InitErrorState();
  LoadErrorCodeTable();
  for (const auto& row : keyRows)
    EXPECT_EQ(GetErrorText(row.code), row.text) << row.code;
}

// Every code the program names has a text of its own; Cancel's answer and the server's codes it acts on
// have none.
TEST(ErrorCodeTable, EveryNamedCodeHasAnEntry) {
  // The check below reads only the code column of ErrorCodeTable and calls no loader first.
  const int named[] = {core::rc::kUnknownFailure,      core::rc::kRefDbError,
                       core::rc::kLocalDbError,        core::rc::kNoEndpoint,
                       core::rc::kConnectFailed,       core::rc::kNotLoggedIn,
                       core::rc::kNoCertModule,        core::rc::kStepRunning,
                       core::rc::kSendRunning,         core::rc::kThreadCreateFailed,
                       core::rc::kThreadResumeFailed,  core::rc::kSignFailed,
                       core::rc::kOpenFailed,          core::rc::kMalformedFailure,
                       core::rc::kBadAdminCode,        core::rc::kSyncStarted,
                       core::rc::kServerFailure,       core::rc::kServiceUnavailable,
                       core::rc::kProtocolError,       core::rc::kTimeout,
                       core::rc::kEmptyPackage,        core::rc::kBadPackageHash,
                       core::rc::kBadPackageOffer,     core::rc::kNoPackageFile,
                       core::rc::kReasonSent,          core::rc::kLoginRunning,
                       core::rc::kUnzipFailed,         core::rc::kReplaceFailed,
                       core::rc::kEmptyReason,         core::rc::kBadResidentNo,
                       core::rc::kMedicineCount,       core::rc::kMissingReason,
                       core::rc::kBadPrescriptionDate, core::rc::kBadDispensingDate,
                       core::rc::kClass03Issuer,       core::rc::kClass04Issuer,
                       core::rc::kUserMayNot,          core::rc::kNoMedicine,
                       core::rc::kNotSentMessage,      core::rc::kItemCount,
                       core::rc::kMissingObject,       core::rc::kNotProvided,
                       core::rc::kForbiddenFinding,    core::rc::kHelpDamaged,
                       core::rc::kReasonsCancelled,    core::rc::kCannotCancel,
                       core::rc::kMediHistoryUnsent,   core::rc::kAllergyUnsent,
                       core::rc::kBadReasonText};
  auto inTable = [](int code) {
    return std::any_of(std::begin(ErrorCodeTable), std::end(ErrorCodeTable),
                       [code](const ErrorCodeEntry& e) { return e.code == code; });
  };
  for (int code : named)
    EXPECT_TRUE(inTable(code)) << code;
  // Named codes that must have no row at all.
  for (int code : {core::rc::kUndefinedCancel, core::rc::kLoginRefused, core::rc::kLoginOutdated,
                   core::rc::kAliveRefused, core::rc::kNotStoredAtServer})
    EXPECT_FALSE(inTable(code)) << code;
}

TEST(ErrorCodeTable, CodesWithoutAnEntryReadTheUndefinedText) {
  InitErrorState();
  LoadErrorCodeTable();
  // Codes around the groups, plus a negative one. The text is the fixed prefix followed by
  // std::to_string of the code, so 0x10000 reads as 65536.
  for (int code : {16031, 9999, -1, 10000, 0x10000})
    EXPECT_EQ(GetErrorText(code), "정의되지 않은 에러 코드 입니다. " + std::to_string(code));
}

TEST(ErrorCodeTable, NothingIsKnownBeforeTheTableIsLoaded) {
  InitErrorState();
  // Init alone sets the marker text and leaves even code 0, which the table holds, reading the
  // undefined text.
  EXPECT_EQ(g_lastErrorMsg, "****");
  EXPECT_EQ(GetErrorText(0), "정의되지 않은 에러 코드 입니다. 0");
}

// As the cases show, 0 and 16023 are kept without logging. Other codes, known or not, log their
// text with source Finish. 16003 returns the server's code and text and logs without a source, and
// server codes 32001 and 32004 also drop the certificate once.
TEST_F(ErrorState, SetLastErrorMsgRecordsReturnsAndLogs) {
  const struct {
    int code;
    int server;
    const char* serverText;
    int returned;
    const char* lastText;
    bool logged;
    int logCode;
    bool hasSource;
    int drops;
  } cases[] = {
      {0, 0, "", 0, "성공", false, 0, false, 0},
      {16023, 0, "", 16023, "사유 전송 완료", false, 0, false, 0},
      {12001, 0, "", 12001, "서버에 접속할 수 없습니다.", true, 12001, true, 0},
      {16031, 0, "", 16031, "정의되지 않은 에러 코드 입니다. 16031", true, 16031, true, 0},
      {16003, 31000, "처방 오류", 31000, "처방 오류", true, 31000, false, 0},
      {16003, 32001, "인증 만료", 32001, "인증 만료", true, 32001, false, 1},
      {16003, 32004, "복호화 실패", 32004, "복호화 실패", true, 32004, false, 1},
      // A server code that is 0 or was no number: still a failure, with the server's text.
      {16003, 0, "알 수 없음", 16003, "알 수 없음", true, 0, false, 0},
  };
  for (const auto& c : cases) {
    // One trace number per case, code * 100000 + server: 16003 with 32001 gives 1600332001, still
    // inside a 32-bit int.
    SCOPED_TRACE(c.code * 100000 + c.server);
    // The server code, server text, log and drop count outlive each call, so every case resets
    // them first; otherwise one case's reply would leak into the next.
    m_log->entries.clear();
    m_cert.drops = 0;
    svrError = c.server;
    g_svrErrorMsg = c.serverText;
    EXPECT_EQ(SetLastErrorMsg(c.code), c.returned);
    EXPECT_EQ(g_lastErrorMsg, c.lastText);
    EXPECT_EQ(m_cert.drops, c.drops);
    // ASSERT, not EXPECT, so entries[0] is never read from an empty log.
    ASSERT_EQ(m_log->entries.size(), c.logged ? 1u : 0u);
    if (c.logged) {
      const SLogEntry& e = m_log->entries[0];
      EXPECT_EQ(e.level, LOG_ERROR);
      EXPECT_EQ(e.message, c.lastText);
      EXPECT_EQ(e.code, c.logCode);
      EXPECT_EQ(e.hasSource, c.hasSource);
      if (c.hasSource) {
        EXPECT_EQ(e.source, "Finish");
      }
    }
  }
}
