#include "net/ErrorCodeTable.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "core/DurLogger.h"
#include "net/CertAccess.h"

namespace {

class CapturedLog : public ILogSink {
 public:
  void Post(SLogEntry e) override {
    std::lock_guard<std::mutex> g(mu);
    entries.push_back(std::move(e));
  }
  std::mutex mu;
  std::vector<SLogEntry> entries;
};

class CountingCert : public CertAccess {
 public:
  int RunCertIf() override { return 0; }
  void DropLogin() override { ++drops; }
  int SignAndEnvelopeData(std::string_view, std::string&) override { return -1; }
  int DecryptAndVerifyData(std::string_view, bool, std::string&) override { return -1; }
  int drops = 0;
};

class ErrorState : public ::testing::Test {
 protected:
  void SetUp() override {
    InitErrorState();
    LoadErrorCodeTable();
    g_durLogger.SetSink(log);
    SetCertAccess(&cert);
  }
  void TearDown() override {
    g_durLogger.SetSink(nullptr);
    SetCertAccess(nullptr);
  }
  std::shared_ptr<CapturedLog> log = std::make_shared<CapturedLog>();
  CountingCert cert;
};

}  // namespace

TEST(ErrorCodeTable, HoldsEachCodeOnceInAscendingOrderAndMapsEveryOne) {
  InitErrorState();
  LoadErrorCodeTable();
  EXPECT_EQ(ErrorCodeTable[0].code, 0);
  EXPECT_EQ(ErrorCodeTable[kErrorCodeCount - 1].code, 16029);
  for (int i = 1; i < kErrorCodeCount; ++i) EXPECT_LT(ErrorCodeTable[i - 1].code, ErrorCodeTable[i].code);
  for (const auto& e : ErrorCodeTable) EXPECT_EQ(GetErrorText(e.code), e.text) << e.code;
}

TEST(ErrorCodeTable, TextsOfTheGroups) {
  InitErrorState();
  LoadErrorCodeTable();
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {0, "성공"},
      {10001, "알 수 없는 오류가 발생했습니다."},
      {11003, "DUR미전송자료가 손상되었습니다. 시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
      {12001, "서버에 접속할 수 없습니다."},
      {12011, "전문 헤더에 에러 존재"},
      {13016,
       "처방구분이 올바르지 않습니다. ( AddMedicine / AddReport 시 prscType 이 durPrscSuga / durPrscJaeRyo 일 "
       "경우, 약가/원료를 제외한 경우)"},
      {13065, "점검에 해당하는 예외사유 데이타가 올바르지 않습니다."},
      {16003, "서버에서 실패 반환('1')"},
      {16006, "서버 통신 타임아웃(DUR설정 값 초과)"},
      {16029, "서비스가 원활하지 않아, 투약이력을 조회 할 수 없습니다."},
      {16030, "정의되지 않은 에러 코드 입니다. 16030"},
      {9999, "정의되지 않은 에러 코드 입니다. 9999"},
      {-1, "정의되지 않은 에러 코드 입니다. -1"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetErrorText(c.code), c.text) << c.code;
}

TEST(ErrorCodeTable, NothingIsKnownBeforeTheTableIsLoaded) {
  InitErrorState();
  EXPECT_EQ(g_lastErrorMsg, "****");
  EXPECT_EQ(GetErrorText(0), "정의되지 않은 에러 코드 입니다. 0");
}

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
      {16030, 0, "", 16030, "정의되지 않은 에러 코드 입니다. 16030", true, 16030, true, 0},
      {16003, 31000, "처방 오류", 31000, "처방 오류", true, 31000, false, 0},
      {16003, 32001, "인증 만료", 32001, "인증 만료", true, 32001, false, 1},
      {16003, 32004, "복호화 실패", 32004, "복호화 실패", true, 32004, false, 1},
      // A server code that is 0 or was no number: still a failure, with the server's text.
      {16003, 0, "알 수 없음", 16003, "알 수 없음", true, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code * 100000 + c.server);
    log->entries.clear();
    cert.drops = 0;
    svrError = c.server;
    g_svrErrorMsg = c.serverText;
    EXPECT_EQ(SetLastErrorMsg(c.code), c.returned);
    EXPECT_EQ(g_lastErrorMsg, c.lastText);
    EXPECT_EQ(cert.drops, c.drops);
    ASSERT_EQ(log->entries.size(), c.logged ? 1u : 0u);
    if (c.logged) {
      const SLogEntry& e = log->entries[0];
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
