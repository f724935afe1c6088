/*
 * Maps each run-time error number to its caller-facing text and raises it as an
 * AutomationException carrying the control-facility code.
 */
#include "automation/RuntimeError.h"

#include "automation/ErrorInfo.h"

namespace automation {

std::u16string RuntimeErrorText(RuntimeErrorNumber number) {
  switch (number) {
    case RuntimeErrorNumber::kInvalidCall:
      return u"프로시저 호출 또는 인수가 잘못되었습니다.";
    case RuntimeErrorNumber::kOverflow:
      return u"오버플로";
    case RuntimeErrorNumber::kSubscriptOutOfRange:
      return u"아래 첨자 사용이 잘못되었습니다.";
    case RuntimeErrorNumber::kDivisionByZero:
      return u"0으로 나누었습니다.";
    case RuntimeErrorNumber::kTypeMismatch:
      return u"형식이 일치하지 않습니다.";
    case RuntimeErrorNumber::kFileNotFound:
      return u"파일이 없습니다.";
    case RuntimeErrorNumber::kPathFileAccess:
      return u"경로/파일 액세스 오류입니다.";
    case RuntimeErrorNumber::kObjectNotSet:
      return u"개체 변수 또는 With 블록 변수가 설정되어 있지 않습니다.";
  }
  // Reached only by a number outside the enumerators, such as one cast from an integer; it gets
  // the general fallback text.
  return u"응용 프로그램 정의 오류 또는 개체 정의 오류입니다.";
}

void RaiseRuntimeError(RuntimeErrorNumber number) {
  // For example, error 13 becomes code 0x800A000D with the text for 13.
  throw AutomationException(RuntimeErrorCode(number), RuntimeErrorText(number));
}

}  // namespace automation
