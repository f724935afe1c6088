/*
 * Implements QorFun, the utility object that clients reach through its dispatch map and other
 * classes reach through CallQorFun. Map builds one entry per member, once, with its dispatch id,
 * name, parameter types and result type. Each member converts its arguments from DispatchArgs and
 * usually passes them to one helper. Chg and FileLoad write into the caller's variable through
 * a.Ref(0). MidWrite, MidRead and ErrSave are bound to Nothing and return Empty. The arithmetic
 * members raise division-by-zero or overflow runtime errors instead of letting values wrap.
 */
#include "utilitylib/classes/QorFun.h"

#include <chrono>
#include <limits>
#include <thread>

#include "automation/RuntimeError.h"
#include "platform/text/Text.h"
#include "utilitylib/basic/AnsiBytes.h"
#include "utilitylib/basic/FileUtilities.h"
#include "utilitylib/basic/IniAccess.h"
#include "utilitylib/basic/KoreanAmount.h"
#include "utilitylib/basic/NumberRounding.h"
#include "utilitylib/basic/ShellOpen.h"
#include "utilitylib/basic/SystemInfo.h"
#include "utilitylib/basic/TextPieces.h"
#include "utilitylib/basic/VbConversion.h"
#include "utilitylib/basic/VbDate.h"
#include "utilitylib/basic/VbFormat.h"
#include "utilitylib/basic/WindowEffects.h"
#include "utilitylib/classes/OlvixEnums.h"
#include "utilitylib/classes/TrayForm.h"
#include "utilitylib/data/SqlTemplate.h"
#include "utilitylib/dispatch/OlvixMembers.h"

namespace olvix {
namespace {

using automation::Currency;
using automation::RaiseRuntimeError;
using automation::RuntimeErrorNumber;

constexpr VarType I2 = VarType::I2;
constexpr VarType I4 = VarType::I4;
constexpr VarType R8 = VarType::R8;
constexpr VarType Str = VarType::BStr;
constexpr VarType Any = VarType::Variant;
constexpr VarType Cy = VarType::Currency;
constexpr VarType None = VarType::Empty;

// This is the parameter spec that Chg and FileLoad use for the first argument, which they write
// into through a.Ref(0).
const ParamSpec kWriteBack{VarType::Variant, true};

}  // namespace

// Like the other maps, this one is a function-local static built on first use. INIWrite is the
// only property entry: its put goes to INIWrite(args, value), and no function is given for reading
// it.
const automation::DispatchMap& QorFun::Map() {
  static const automation::DispatchMap map = [] {
    automation::DispatchMap m;
    m.Add(MethodEntry<QorFun>(kFunChg, u"Chg", {kWriteBack, {I4}}, Any, &QorFun::Chg, 1));
    m.Add(
        MethodEntry<QorFun>(kFunFileWrite, u"FileWrite", {{Str}, {Str}, {Str}}, None, &QorFun::FileWrite, 1));
    m.Add(MethodEntry<QorFun>(kFunFileLoad, u"FileLoad", {kWriteBack, {Str}, {Str}}, VarType::Bool,
                              &QorFun::FileLoad, 1));
    m.Add(MethodEntry<QorFun>(kFunMidWrite, u"MidWrite", {{I4}, {Any}, {I4}}, Any, &QorFun::Nothing));
    m.Add(MethodEntry<QorFun>(kFunMidRead, u"MidRead", {{I4}, {Any}, {I4}}, Any, &QorFun::Nothing));
    m.Add(
        MethodEntry<QorFun>(kFunLockColorChange, u"LockColorChange", {{I4}}, None, &QorFun::LockColorChange));
    m.Add(MethodEntry<QorFun>(kFunSleepX, u"SleepX", {{I4}}, None, &QorFun::SleepX));
    m.Add(MethodEntry<QorFun>(kFunFormatX, u"FormatX", {{Any}, {I4}}, Any, &QorFun::FormatX));
    m.Add(MethodEntry<QorFun>(kFunFileOpen, u"FileOpen", {{Str}}, None, &QorFun::FileOpen));
    m.Add(MethodEntry<QorFun>(kFunSqlTwist, u"SqlTwist", {{Any}, {Str}}, Str, &QorFun::SqlTwist));
    m.Add(MethodEntry<QorFun>(kFunTryGo, u"TryGo", {}, None, &QorFun::TryGo));
    m.Add(MethodEntry<QorFun>(kFunWindowsClarity, u"WindowsClarity", {{I4}}, None, &QorFun::WindowsClarity));
    m.Add(MethodEntry<QorFun>(kFunWindowsCornerRound, u"WindowsCornerRound", {{I4}, {I4}, {I4}, {I4}}, None,
                              &QorFun::WindowsCornerRound));
    m.Add(MethodEntry<QorFun>(kFunMenuBarReflash, u"MenuBarReflash", {{I4}}, None, &QorFun::MenuBarReflash));
    m.Add(MethodEntry<QorFun>(kFunStrCount, u"StrCount", {{Str}, {Str}}, I4, &QorFun::StrCount));
    m.Add(MethodEntry<QorFun>(kFunStrSelect, u"strSelect", {{Str}, {Str}, {I4}}, Str, &QorFun::StrSelect));
    m.Add(MethodEntry<QorFun>(kFunSysComName, u"SysComName", {}, Str, &QorFun::SysComName));
    m.Add(MethodEntry<QorFun>(kFunSysDir, u"SysDir", {}, Str, &QorFun::SysDir));
    m.Add(MethodEntry<QorFun>(kFunSysUserName, u"SysUserName", {}, Str, &QorFun::SysUserName));
    m.Add(MethodEntry<QorFun>(kFunSysWinVer, u"SysWinVer", {}, Str, &QorFun::SysWinVer));
    m.Add(MethodEntry<QorFun>(kFunSysWinDir, u"SysWinDir", {}, Str, &QorFun::SysWinDir));
    m.Add(MethodEntry<QorFun>(kFunGetPercent, u"GetPercent", {{I4}, {I4}}, I4, &QorFun::GetPercent));
    m.Add(MethodEntry<QorFun>(kFunChkSwitch, u"ChkSwitch", {{I2}}, I2, &QorFun::ChkSwitch));
    m.Add(MethodEntry<QorFun>(kFunKoreanAmount, u"fun한글금액", {{Cy}}, Str, &QorFun::KoreanAmount));
    m.Add(MethodEntry<QorFun>(kFunErrSave, u"ErrSave", {{Str}}, Any, &QorFun::Nothing));
    m.Add(MethodEntry<QorFun>(kFunGetReplacePercent, u"GetReplacePercent", {{Cy}, {I4}}, Cy,
                              &QorFun::GetReplacePercent));
    m.Add(MethodEntry<QorFun>(kFunStrLenHan, u"StrLenHan", {{Str}}, I4, &QorFun::StrLenHan));
    m.Add(MethodEntry<QorFun>(kFunStrLeftHan, u"StrLeftHan", {{Str}, {I4}}, Str, &QorFun::StrLeftHan));
    m.Add(MethodEntry<QorFun>(kFunStrRightHan, u"StrRightHan", {{Str}, {I4}}, Str, &QorFun::StrRightHan));
    m.Add(MethodEntry<QorFun>(kFunStrMidHan, u"StrMidHan", {{Str}, {I4}, {Any}}, Str, &QorFun::StrMidHan, 1));
    m.Add(MethodEntry<QorFun>(kFunDateGetWeek, u"DateGetWeek", {{VarType::Date}}, Str, &QorFun::DateGetWeek));
    m.Add(MethodEntry<QorFun>(kFunNumRound, u"NumRound", {{R8}, {I2}, {I4}}, R8, &QorFun::NumRound));
    m.Add(MethodEntry<QorFun>(kFunDateLastDate, u"DateLastDate", {{Str}}, Str, &QorFun::DateLastDate));
    m.Add(MethodEntry<QorFun>(kFunFileSpace, u"FileSpace", {{Str}, {I4}}, I4, &QorFun::FileSpace));
    m.Add(MethodEntry<QorFun>(kFunFileCopy, u"FileCopy", {{Str}, {Str}, {VarType::Bool}}, I4,
                              &QorFun::FileCopy));
    m.Add(MethodEntry<QorFun>(kFunFileDel, u"FileDel", {{Str}}, Any, &QorFun::FileDel));
    m.Add(MethodEntry<QorFun>(kFunFileFound, u"FileFound", {{Str}}, Any, &QorFun::FileFound));
    m.Add(
        MethodEntry<QorFun>(kFunFileSearch, u"FileSearch", {{Str}, {Str}, {Any}}, Str, &QorFun::FileSearch));
    m.Add(PropertyEntry<QorFun>(kFunINIWrite, u"INIWrite", Str, {{Str}, {Str}, {Str}}, 0, nullptr,
                                &QorFun::INIWrite));
    m.Add(MethodEntry<QorFun>(kFunINIRead, u"INIRead", {{Str}, {Str}, {I4}, {Str}}, Any, &QorFun::INIRead));
    return m;
  }();
  return map;
}

// A blank argument is replaced in the caller's own variable before it is converted. It becomes ""
// for xStr and an I2 0 for any other section, including an unknown one. So Empty with xLng leaves
// the caller holding 0 and returns Long 0. xNum and xStr return PlainValue without converting to
// text.
Variant QorFun::Chg(DispatchArgs& a) {
  const int32_t section = a.I4(1);
  if (IsBlankValue(a[0]))
    a.Ref(0) = section == xStr ? Variant(std::u16string()) : Variant(int16_t{0});
  // A section outside xNum..xCur returns Empty, but the blank has already been replaced by then.
  switch (section) {
    case xLng:
      return ToLong(a[0]);
    case xDbl:
      return ToDouble(a[0]);
    case xCur:
      return ToCurrency(a[0]);
    case xNum:
    case xStr:
      return PlainValue(a[0]);
    default:
      return {};
  }
}

// The folder named by the third argument is made before the line is written, and a failure to make
// it is ignored.
Variant QorFun::FileWrite(DispatchArgs& a) {
  MakeFolderIgnoringFailure(a.BStr(2));
  WriteTextLine(a.BStr(0), a.BStr(1));
  return {};
}

// The file name has its blanks trimmed before loading, and the items go into the caller's
// variable. The member returns true whenever LoadItems returns without throwing.
Variant QorFun::FileLoad(DispatchArgs& a) {
  MakeFolderIgnoringFailure(a.BStr(2));
  LoadItems(plat::TrimBlanks16(a.BStr(1)), a.Ref(0));
  return true;
}

Variant QorFun::Nothing(DispatchArgs&) {
  return {};
}

// Per WindowEffects.h, this does nothing off the GUI thread or for an id that names no widget.
Variant QorFun::LockColorChange(DispatchArgs& a) {
  MarkLockedControls(a.I4(0));
  return {};
}

Variant QorFun::SleepX(DispatchArgs& a) {
  // A negative count would be an endless wait for the system call this stands for: none at all.
  if (a.I4(0) > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(a.I4(0)));
  return {};
}

// The two money patterns differ only in their last place, 0 against #. xDateStr lays digits out in
// the pattern 0000-00-00. Any other section returns Empty.
Variant QorFun::FormatX(DispatchArgs& a) {
  switch (a.I4(1)) {
    case xMoney_o:
      return FormatDigits(a[0], u"###,###,###,###,###,##0");
    case xMoney_x:
      return FormatDigits(a[0], u"###,###,###,###,###,###");
    case xDate:
      return FormatDate(a[0]);
    case xDateStr:
      return FormatDigits(a[0], u"0000-00-00");
    default:
      return {};
  }
}

Variant QorFun::FileOpen(DispatchArgs& a) {
  ShellOpen(a.BStr(0));
  return {};
}

Variant QorFun::SqlTwist(DispatchArgs& a) {
  return FillSqlTemplate(a[0], a.BStr(1));
}

Variant QorFun::TryGo(DispatchArgs&) {
  ShowTrayForm();
  return {};
}

Variant QorFun::WindowsClarity(DispatchArgs& a) {
  MakeTranslucent(a.I4(0));
  return {};
}

// The arguments go in the order window id, width, height, corner. Width and height are in twips,
// the corner in pixels.
Variant QorFun::WindowsCornerRound(DispatchArgs& a) {
  RoundCorners(a.I4(0), a.I4(1), a.I4(2), a.I4(3));
  return {};
}

Variant QorFun::MenuBarReflash(DispatchArgs& a) {
  RedrawMenuBar(a.I4(0));
  return {};
}

Variant QorFun::StrCount(DispatchArgs& a) {
  return PieceCount(a.BStr(0), a.BStr(1));
}

Variant QorFun::StrSelect(DispatchArgs& a) {
  return Piece(a.BStr(0), a.BStr(1), a.I4(2));
}

Variant QorFun::SysComName(DispatchArgs&) {
  return ComputerName();
}

Variant QorFun::SysDir(DispatchArgs&) {
  return SystemFolder();
}

Variant QorFun::SysUserName(DispatchArgs&) {
  return UserName();
}

Variant QorFun::SysWinVer(DispatchArgs&) {
  return SystemVersion();
}

Variant QorFun::SysWinDir(DispatchArgs&) {
  return WindowsFolder();
}

// The operands are widened to 64 bits, so min * 100 cannot overflow. The first argument is the
// divisor.
Variant QorFun::GetPercent(DispatchArgs& a) {
  const int64_t max = a.I4(0), min = a.I4(1);
  if (max == 0)
    RaiseRuntimeError(RuntimeErrorNumber::kDivisionByZero);
  // min / max * 100 rounded down, in whole numbers so that 29 of 100 is 29, not 28.999...
  const int64_t product = min * 100;
  int64_t quotient = product / max;
  // C++ division truncates toward zero, so when there is a remainder and the signs differ,
  // subtracting 1 gives the floor. For example, min -1 and max 3 give product -100; -100 / 3 is
  // -33, which becomes -34, the floor of -33.33.
  if (product % max != 0 && ((product < 0) != (max < 0)))
    --quotient;
  // The result must fit a Long. For example, max 1 and min 30000000 give 3000000000, which raises
  // overflow.
  if (quotient < std::numeric_limits<int32_t>::min() || quotient > std::numeric_limits<int32_t>::max())
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  return static_cast<int32_t>(quotient);
}

// (value + 1) & 1 maps even to 1 and odd to 0: 0 gives 1, 1 gives 0, -1 gives 0, -2 gives 1. In
// C++, value + 1 is computed as an int and would not overflow. The check for 32767 raises overflow
// because the sum does not fit a 16-bit Integer.
Variant QorFun::ChkSwitch(DispatchArgs& a) {
  const int16_t value = a.I2(0);
  if (value == std::numeric_limits<int16_t>::max())
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  return static_cast<int16_t>((value + 1) & 1);
}

Variant QorFun::KoreanAmount(DispatchArgs& a) {
  return KoreanAmountInWords(a[0].Cy());
}

// The currency's scaled 64-bit integer is multiplied by the Long and kept at the same scale, so
// the result is the amount times the count. For example, 2.5 and 3 give 7.5. An overflowing
// product raises overflow instead of wrapping.
Variant QorFun::GetReplacePercent(DispatchArgs& a) {
  int64_t product = 0;
  if (__builtin_mul_overflow(a[0].Cy().scaled, int64_t{a.I4(1)}, &product))
    RaiseRuntimeError(RuntimeErrorNumber::kOverflow);
  return Currency{product};
}

Variant QorFun::StrLenHan(DispatchArgs& a) {
  return AnsiLength(a.BStr(0));
}

Variant QorFun::StrLeftHan(DispatchArgs& a) {
  return AnsiLeft(a.BStr(0), a.I4(1));
}

Variant QorFun::StrRightHan(DispatchArgs& a) {
  return AnsiRight(a.BStr(0), a.I4(1));
}

// The length is left unset only when the third argument is missing. Any value that is present is
// converted with ToLong.
Variant QorFun::StrMidHan(DispatchArgs& a) {
  std::optional<int32_t> length;
  if (!a[2].IsMissing())
    length = ToLong(a[2]);
  return AnsiMid(a.BStr(0), a.I4(1), length);
}

Variant QorFun::DateGetWeek(DispatchArgs& a) {
  static const char16_t* const kNames[] = {u"일요일", u"월요일", u"화요일", u"수요일",
                                           u"목요일", u"금요일", u"토요일"};
  // The whole serial, time of day included, goes to both CivilOf and WeekdayOf, and WeekdayOf's
  // result indexes the seven names.
  const double serial = a[0].DateValue().days;
  // A value outside the calendar (no number, or beyond the years 100 to 9999) names no weekday.
  if (!CivilOf(serial))
    automation::RaiseRuntimeError(automation::RuntimeErrorNumber::kInvalidCall);
  return std::u16string(kNames[WeekdayOf(serial)]);
}

Variant QorFun::NumRound(DispatchArgs& a) {
  return RoundAtDigit(a.R8(0), a.I2(1), a.I4(2));
}

// Text that is shorter than 7 characters after trimming, or that ParseDateText rejects, gives "".
Variant QorFun::DateLastDate(DispatchArgs& a) {
  const std::u16string day = plat::TrimBlanks16(a.BStr(0));
  if (day.size() < 7 || !ParseDateText(day))
    return std::u16string();
  const auto number = [&](size_t from, size_t count) {
    int n = 0;
    for (size_t i = from; i < from + count && i < day.size() && day[i] >= u'0' && day[i] <= u'9'; ++i)
      n = n * 10 + (day[i] - u'0');
    return n;
  };
  // The year comes from the first four characters and the month from the two starting at index 5.
  // Each reading stops at the first non-digit, so a one-digit month followed by a separator still
  // reads as 2. Year 2023, month 2 gives DaysInMonth 28, returned as "28". A count below 10 would
  // be padded with a leading 0.
  return plat::Utf8ToUtf16(plat::FormatC("%02d", DaysInMonth(number(0, 4), number(5, 2))));
}

// Sections 0 to 2 are cast straight to DiskFigure, so that enumeration's first three numbers must
// match these. xTotalNumberofClusters and any out-of-range section give the total cluster count.
Variant QorFun::FileSpace(DispatchArgs& a) {
  const int32_t section = a.I4(1);
  const DiskFigure figure = section >= xSectorsPerCluster && section <= xNumberofFreeLlusters
                                ? static_cast<DiskFigure>(section)
                                : DiskFigure::kTotalClusters;
  return DiskSpaceFigure(plat::Utf16ToUtf8(a.BStr(0)), figure);
}

Variant QorFun::FileCopy(DispatchArgs& a) {
  return CopyFileTo(a.BStr(0), a.BStr(1), a.Bool(2));
}

Variant QorFun::FileDel(DispatchArgs& a) {
  return DeleteFileAt(a.BStr(0));
}

Variant QorFun::FileFound(DispatchArgs& a) {
  return FindFiles(a.BStr(0));
}

// A missing third argument becomes an empty extension. Any other value is converted to text.
Variant QorFun::FileSearch(DispatchArgs& a) {
  const std::u16string extension = a[2].IsMissing() ? std::u16string() : ToText(a[2]);
  return SearchFile(a.BStr(0), a.BStr(1), extension);
}

// The assigned value goes third to IniWrite, between the first two index arguments and the third.
void QorFun::INIWrite(DispatchArgs& a, const Variant& value) {
  IniWrite(a.BStr(0), a.BStr(1), value.BStr(), a.BStr(2));
}

Variant QorFun::INIRead(DispatchArgs& a) {
  return IniRead(a.BStr(0), a.BStr(1), a.I4(2), a.BStr(3));
}

}  // namespace olvix
