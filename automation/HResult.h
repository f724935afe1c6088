#pragma once
// Result codes of the automation layer, with the values that automation clients know from Windows,
// so that a billing program reading a failure sees the number it would have seen there.
#include <cstdint>
#include <string>

namespace automation {

using HRESULT = int32_t;

constexpr HRESULT MakeHr(uint32_t value) {
  return static_cast<HRESULT>(value);
}

constexpr HRESULT kOk = 0;
constexpr HRESULT kFalse = 1;                                // S_FALSE: success, answer "no"
constexpr HRESULT kFail = MakeHr(0x80004005);                // E_FAIL
constexpr HRESULT kUnexpected = MakeHr(0x8000FFFF);          // E_UNEXPECTED
constexpr HRESULT kOutOfMemory = MakeHr(0x8007000E);         // E_OUTOFMEMORY
constexpr HRESULT kInvalidArg = MakeHr(0x80070057);          // E_INVALIDARG
constexpr HRESULT kAccessDenied = MakeHr(0x80070005);        // E_ACCESSDENIED
constexpr HRESULT kMemberNotFound = MakeHr(0x80020003);      // DISP_E_MEMBERNOTFOUND
constexpr HRESULT kParamNotFound = MakeHr(0x80020004);       // DISP_E_PARAMNOTFOUND
constexpr HRESULT kTypeMismatch = MakeHr(0x80020005);        // DISP_E_TYPEMISMATCH
constexpr HRESULT kUnknownName = MakeHr(0x80020006);         // DISP_E_UNKNOWNNAME
constexpr HRESULT kBadVarType = MakeHr(0x80020008);          // DISP_E_BADVARTYPE
constexpr HRESULT kException = MakeHr(0x80020009);           // DISP_E_EXCEPTION
constexpr HRESULT kOverflow = MakeHr(0x8002000A);            // DISP_E_OVERFLOW
constexpr HRESULT kBadIndex = MakeHr(0x8002000B);            // DISP_E_BADINDEX
constexpr HRESULT kBadParamCount = MakeHr(0x8002000E);       // DISP_E_BADPARAMCOUNT
constexpr HRESULT kParamNotOptional = MakeHr(0x8002000F);    // DISP_E_PARAMNOTOPTIONAL
constexpr HRESULT kClassNotRegistered = MakeHr(0x80040154);  // REGDB_E_CLASSNOTREG
constexpr HRESULT kDisconnected = MakeHr(0x80010108);        // RPC_E_DISCONNECTED
constexpr HRESULT kServerUnavailable = MakeHr(0x800706BA);   // RPC_S_SERVER_UNAVAILABLE
constexpr HRESULT kCallTimedOut = MakeHr(0x8001011F);        // RPC_E_TIMEOUT: no answer within the time-out
constexpr HRESULT kNoConnection = MakeHr(0x80040200);        // CONNECT_E_NOCONNECTION
constexpr HRESULT kSelfRegClass = MakeHr(0x80040201);        // SELFREG_E_CLASS
constexpr HRESULT kDllNotFound = MakeHr(0x800401F8);         // CO_E_DLLNOTFOUND
constexpr HRESULT kErrorInDll = MakeHr(0x800401F9);          // CO_E_ERRORINDLL
// Codes of the "control" facility that arrive inside an exception (scode of kException).
constexpr HRESULT kSetNotSupported = MakeHr(0x800A017F);  // property is read-only (error 383)
constexpr HRESULT kObjectNotSet = MakeHr(0x800A005B);     // missing object reference (error 91)

constexpr bool Failed(HRESULT hr) {
  return hr < 0;
}
constexpr bool Succeeded(HRESULT hr) {
  return hr >= 0;
}

// "0x80020009" — how codes are written in logs and messages.
std::string HrText(HRESULT hr);

}  // namespace automation
