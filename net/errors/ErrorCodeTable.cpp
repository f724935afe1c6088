/*
 * Maps int result codes to texts and keeps the last recorded outcome for the automation client.
 * Nested calls are bracketed by BeginCall and EndCall or KeepAnsweredCode. These use a serial,
 * bumped on every record, to see whether a call recorded anything. They also use a snapshot of
 * core::StoreHeldCount to tell a busy store from a damaged one. InitErrorState empties the map, so
 * LoadErrorCodeTable must follow it before GetErrorText returns table texts.
 */
#include "net/errors/ErrorCodeTable.h"

#include <atomic>
#include <map>
#include <utility>

#include "core/codes/ResultCodes.h"
#include "core/logs/DurLogger.h"
#include "core/store/DurDb.h"
#include "platform/text/Text.h"

using namespace core;

namespace net {

// The array's size is fixed by kErrorCodeCount. LoadErrorCodeTable uses emplace, so for a code
// listed twice the first text wins.
const ErrorCodeEntry ErrorCodeTable[kErrorCodeCount] = {
    {0, "성공"},
    {10001, "알 수 없는 오류가 발생했습니다."},
    {11000, "DB 파일 이름 정보를 읽어올 수 없습니다"},
    {11001, "DUR환경파일이 손상되었습니다. 시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
    {11002, "DUR기준자료가 손상되었습니다. 시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
    {11003, "DUR미전송자료가 손상되었습니다. 시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
    {12001, "서버에 접속할 수 없습니다."},
    {12002, "인증서가 취소되었습니다."},
    {12003, "메모리가 부족합니다."},
    {12004, "인증서 모듈 생성실패"},
    {12005, "동기화 수행중"},
    {12006, "현재 미전송건이 전송중입니다."},
    {12007, "쓰레드 생성 실패"},
    {12008, "쓰레드 재시작 실패"},
    {12009, "송신시 처방 정보 암호화가 실패 하였습니다."},
    {12010, "수신한 점검결과 정보 복호화가 실패 하였습니다."},
    {12011, "전문 헤더에 에러 존재"},
    {13000, "수진자주민등록번호가 숫자로된 13자리가 아닌 경우 발생"},
    {13001, "요양기관기호가 올바르지 않습니다."},
    {13002, "처방전 교부번호가 올바르지 않습니다."},
    {13003, "의료인면허번호가 올바르지 않습니다."},
    {13004, "수진자 보험구분이 올바르지 않습니다."},
    {13005, "진료과목이 올바르지 않습니다."},
    {13006, "주상병이 올바르지 않습니다."},
    {13007, "수진자 성명이 올바르지 않습니다."},
    {13008, "약품코드가 올바르지 않습니다."},
    {13009, "약품명이 올바르지 않습니다."},
    {13010, "성분명코드가 올바르지 않습니다."},
    {13011, "성분명이 올바르지 않습니다."},
    {13012, "보험청구 구분이 올바르지 않습니다."},
    {13013, "예외사유코드/취소 사유가 올바르지 않습니다."},
    {13014, "예외사유가 200바이트(한글100자,영문200자)를 초과하였습니다."},
    {13015, "분류유형코드가 잘못되었으니 청구SW업체에 문의하시기 바랍니다."},
    {13016,
     "처방구분이 올바르지 않습니다. ( AddMedicine / AddReport 시 prscType 이 durPrscSuga / durPrscJaeRyo 일 "
     "경우, 약가/원료를 제외한 경우)"},
    {13017, "점검요청 시 처방내역과 처방완료 시 처방내역이 올바르지 않습니다."},
    {13018, "예외사유가 입력되지 않았습니다."},
    {13019, "처방조제구분이 올바르지 않습니다."},
    {13020, "수신자전화번호가 올바르지 않습니다."},
    {13021, "수신자임부여부가 올바르지 않습니다."},
    {13022, "처방일자가 올바르지 않습니다."},
    {13023, "처방시간이 올바르지 않습니다."},
    {13024, "처방기관이 올바르지 않습니다."},
    {13025, "처방기관전화번호가 올바르지 않습니다."},
    {13026, "처방기관팩스번호가 올바르지 않습니다."},
    {13027, "처방면허종별구분 오류"},
    {13028, "처방의료인성명 오류"},
    {13029, "처방특정기호 오류"},
    {13030, "처방조제유형구분코드 오류"},
    {13031, "처방조제참고사항 오류"},
    {13032, "처방주사제처방내역 오류"},
    {13033, "처방전사용일수 오류"},
    {13034, "처방용법이 올바르지 않습니다."},
    {13035, "조제일자가 올바르지 않습니다."},
    {13036, "조제시간 오류"},
    {13037, "조제기관기호 오류"},
    {13038, "조제기관명 오류"},
    {13039, "조제기관전화번호 오류"},
    {13040, "약사면허번호 오류"},
    {13041, "약사성명 오류"},
    {13042, "조제기타내용 오류"},
    {13043, "청구소프트웨어업체코드 오류"},
    {13044, "원외(1)/원내(2)/원내PRN(3)/원외PRN(4) 코드 오류"},
    {13045, "처방용법 (영어40,한글20)문자 초과"},
    {13046, "청구소프트웨어업체 S/W인증코드 오류"},
    {13047, "(처방전내) 점검결과에 올 수 없는 사유코드입니다."},
    {13048, "사유내용이 존재하지 않습니다."},
    {13049, "보험청구코드가 약국판매약(조제기관용)입니다."},
    {13050, "처방조제유형코드가 약국직접조제(조제기관용)입니다."},
    {13051, "처방조제유형코드가 약국판매약(조제기관용)입니다."},
    {13052, "수진자보험자구분코드로 사용할 수 없는 코드입니다."},
    {13053, "진료과목 코드 길이가 2자리가 아니거나, 숫자가 아닙니다."},
    {13054, "절대금기 항목이 존재하여 처방전을 완료할 수 없습니다."},
    {13055, "인증번호 길이가 5자리가 아니거나, 숫자가 아닙니다."},
    {13056, "알러지/부작용 정보가 없습니다."},
    {13057, "처방/조제 관리번호가 올바르지 않습니다."},
    {13058, "산모명이 올바르지 않습니다."},
    {13059, "산모 생년월일이 올바르지 않습니다."},
    {13060, "신생아 성별이 올바르지 않습니다."},
    {13061, "신생아 생년월일이 올바르지 않습니다."},
    {13062, "신생아 출생시간이 올바르지 않습니다."},
    {13063, "점검코드가 올바르지 않습니다."},
    {13064, "예외사유내용이 올바르지 않습니다."},
    {13065, "점검에 해당하는 예외사유 데이타가 올바르지 않습니다."},
    {16000, "기준DB동기화/미전송내역 송신 요청 시작함"},
    {16001,
     "기준자료동기화 또는 미전송내역을 사용자가 전송할 수 없도록 설정되어 있습니다. 청구SW업체에게 "
     "문의하시기 바랍니다."},
    {16002, "공인인증 없이 기준DB동기화/미전송내역 송신 요청함"},
    {16003, "서버에서 실패 반환('1')"},
    {16004, "서버 서비스 불가 상태('3')"},
    {16005, "서버의 잡코드 오류 등 프로토콜 오류"},
    {16006, "서버 통신 타임아웃(DUR설정 값 초과)"},
    {16007, "처방조제기관기호 설정 안됨(IQUVACLlient 인터페이스 AdminCode 프로퍼티에 설정)"},
    {16008, "취소요청시 취소할 처방전이 미전송DB에 저장되어 있어 취소가 안됩니다."},
    {16009, "점검할 약품이 없습니다."},
    {16010, "시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
    {16011, "수신 JOB CODE 오류"},
    {16012, "수신 점검결과 그룹갯수 오류"},
    {16013, "시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
    {16014, "압축해제 파일수가 0 입니다"},
    {16015, "시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
    {16016, "시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
    {16017, "시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
    {16018, "시스템 관리자 또는 청구SW업체에 문의하시기 바랍니다."},
    {16019, "사유 등록을 할수 없습니다."},
    {16020, "지원하지 않는 기능입니다."},
    {16021, "절대금기 약품이 있습니다."},
    {16022, "도움말 파일이 손상되었습니다. DUR 콜센터로 문의하시기 바랍니다."},
    {16023, "사유 전송 완료"},
    {16024, "이미 인증서 로그인 창이 실행 중입니다."},
    {16025, "표준결과창에서 사유전송을 취소했습니다."},
    {16026, "압축해제시 오류"},
    {16027, "파일교체시 오류발생"},
    {16028, "서비스가 원활하지 않아, 취소할 수 없습니다."},
    {16029, "서비스가 원활하지 않아, 투약이력을 조회 할 수 없습니다."},
    {16030, "서비스가 원활하지 않아, 알러지/부작용 정보를 조회 할 수 없습니다."},
};

int svrError = 0;
std::string g_svrErrorMsg;
std::string g_lastErrorMsg = "****";

namespace {
// The code whose text g_lastErrorMsg holds, and how often it was recorded.
int g_lastErrorCode = 0;
// Bumped on every record, so comparing it with a CallMark's serial shows whether anything was
// recorded since the call began.
uint64_t g_lastErrorSerial = 0;
// core::StoreHeldCount when the call under way began.
uint64_t g_heldAtCall = 0;
// Read with one atomic load in SetLastErrorMsg, so the pointer used cannot change between test and
// call.
std::atomic<LoginHolder*> g_loginHolder{nullptr};
}  // namespace

namespace {

std::map<int, std::string>& ErrorMap() {
  // Function-local static, built on first use, so it exists whichever static initialiser first
  // calls GetErrorText.
  static std::map<int, std::string> map;
  return map;
}

// The text of `code` as the call under way answers it.
std::string AnsweredText(int code) {
  // If the held count has moved since the call began, the store was found held during this call,
  // and the busy text replaces the damaged-data text.
  if (code == core::rc::kLocalDbError && core::StoreHeldCount() != g_heldAtCall)
    return kStoreHeldText;
  return GetErrorText(code);
}

}  // namespace

void InitErrorState() {
  svrError = 0;
  g_svrErrorMsg.clear();
  ErrorMap().clear();
  g_lastErrorMsg = "****";
  g_lastErrorCode = 0;
  // The serial is bumped even here, so a mark taken before a reset does not look untouched.
  ++g_lastErrorSerial;
  g_heldAtCall = core::StoreHeldCount();
}

void LoadErrorCodeTable() {
  auto& map = ErrorMap();
  map.clear();
  for (const auto& e : ErrorCodeTable)
    map.emplace(e.code, e.text);
}

std::string GetErrorText(int code) {
  const auto& map = ErrorMap();
  // Before LoadErrorCodeTable, or after InitErrorState, every code, including 0, falls through to
  // the undefined-code text.
  auto it = map.find(code);
  if (it != map.end())
    return it->second;
  return plat::FormatC("정의되지 않은 에러 코드 입니다. %d", code);
}

int SetLastErrorMsg(int code) {
  if (code == core::rc::kServerFailure) {
    g_lastErrorMsg = g_svrErrorMsg;
    g_durLogger.Log(g_lastErrorMsg, nullptr, LOG_ERROR, svrError);
    // Only the login refusals tell the holder; other server codes are just recorded.
    if (svrError == core::rc::kLoginRefused || svrError == core::rc::kLoginOutdated) {
      if (LoginHolder* holder = g_loginHolder.load())
        holder->DropLogin();
    }
    // A server code that is 0 or no number must not read as success.
    g_lastErrorCode = svrError != 0 ? svrError : core::rc::kServerFailure;
    ++g_lastErrorSerial;
    return g_lastErrorCode;
  }
  // Every other code goes through SetLastErrorText, which logs it under "Finish" unless it is 0 or
  // kReasonSent.
  return SetLastErrorText(code, AnsweredText(code));
}

int SetLastErrorText(int code, std::string text) {
  g_lastErrorMsg = std::move(text);
  g_lastErrorCode = code;
  ++g_lastErrorSerial;
  if (code != 0 && code != core::rc::kReasonSent)
    g_durLogger.Log(g_lastErrorMsg, "Finish", LOG_ERROR, code);
  return code;
}

CallMark BeginCall() {
  const CallMark mark{g_lastErrorSerial, g_heldAtCall};
  // The outer call's held snapshot is saved in the mark and replaced by the current count. EndCall
  // puts it back, so a nested call cannot change what the outer call compares against.
  g_heldAtCall = core::StoreHeldCount();
  return mark;
}

void EndCall(const CallMark& mark) {
  g_heldAtCall = mark.outerHeld;
}

void SetLoginHolder(LoginHolder* holder) {
  g_loginHolder.store(holder);
}

void KeepAnsweredCode(int code, const CallMark& mark) {
  // The text is replaced if nothing was recorded since the mark or if the last record was for
  // another code. For example, a call began at serial 7, recorded a server failure with server
  // code 5 (serial 8) and answered 5. Serial and code both match, so the server's text stays.
  if (g_lastErrorSerial == mark.serial || g_lastErrorCode != code) {
    g_lastErrorMsg = AnsweredText(code);
    g_lastErrorCode = code;
    ++g_lastErrorSerial;
  }
  EndCall(mark);
}

}  // namespace net
