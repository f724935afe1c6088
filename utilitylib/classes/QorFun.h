#pragma once
// QorFun: the stateless general utilities class (value conversion, text files, window effects,
// number and date formatting, the SQL template filler, separator-cut text, system names and
// folders, byte-counted Hangul text, rounding, disk figures, file copy, delete and search, INI
// files). The other classes of the library call it through its implicit instance.
#include <string>

#include "automation/AutomationObject.h"
#include "automation/DispatchMap.h"

namespace olvix {

using automation::DispatchArgs;
using automation::Variant;

// Dispatch ids of _QorFun, in the interface's order.
enum QorFunId : automation::DispId {
  kFunChg = 1,
  kFunFileWrite,
  kFunFileLoad,
  kFunMidWrite,
  kFunMidRead,
  kFunLockColorChange,
  kFunSleepX,
  kFunFormatX,
  kFunFileOpen,
  kFunSqlTwist,
  kFunTryGo,
  kFunWindowsClarity,
  kFunWindowsCornerRound,
  kFunMenuBarReflash,
  kFunStrCount,
  kFunStrSelect,
  kFunSysComName,
  kFunSysDir,
  kFunSysUserName,
  kFunSysWinVer,
  kFunSysWinDir,
  kFunGetPercent,
  kFunChkSwitch,
  kFunKoreanAmount,
  kFunErrSave,
  kFunGetReplacePercent,
  kFunStrLenHan,
  kFunStrLeftHan,
  kFunStrRightHan,
  kFunStrMidHan,
  kFunDateGetWeek,
  kFunNumRound,
  kFunDateLastDate,
  kFunFileSpace,
  kFunFileCopy,
  kFunFileDel,
  kFunFileFound,
  kFunFileSearch,
  kFunINIWrite,
  kFunINIRead,
};

class QorFun : public automation::AutomationObject {
 public:
  std::u16string ClassName() const override { return u"QorFun"; }
  static const automation::DispatchMap& Map();

 protected:
  const automation::DispatchMap& GetDispatchMap() const override { return Map(); }

 private:
  Variant Chg(DispatchArgs& a);
  Variant FileWrite(DispatchArgs& a);
  Variant FileLoad(DispatchArgs& a);
  Variant Nothing(DispatchArgs& a);
  Variant LockColorChange(DispatchArgs& a);
  Variant SleepX(DispatchArgs& a);
  Variant FormatX(DispatchArgs& a);
  Variant FileOpen(DispatchArgs& a);
  Variant SqlTwist(DispatchArgs& a);
  Variant TryGo(DispatchArgs& a);
  Variant WindowsClarity(DispatchArgs& a);
  Variant WindowsCornerRound(DispatchArgs& a);
  Variant MenuBarReflash(DispatchArgs& a);
  Variant StrCount(DispatchArgs& a);
  Variant StrSelect(DispatchArgs& a);
  Variant SysComName(DispatchArgs& a);
  Variant SysDir(DispatchArgs& a);
  Variant SysUserName(DispatchArgs& a);
  Variant SysWinVer(DispatchArgs& a);
  Variant SysWinDir(DispatchArgs& a);
  Variant GetPercent(DispatchArgs& a);
  Variant ChkSwitch(DispatchArgs& a);
  Variant KoreanAmount(DispatchArgs& a);
  Variant GetReplacePercent(DispatchArgs& a);
  Variant StrLenHan(DispatchArgs& a);
  Variant StrLeftHan(DispatchArgs& a);
  Variant StrRightHan(DispatchArgs& a);
  Variant StrMidHan(DispatchArgs& a);
  Variant DateGetWeek(DispatchArgs& a);
  Variant NumRound(DispatchArgs& a);
  Variant DateLastDate(DispatchArgs& a);
  Variant FileSpace(DispatchArgs& a);
  Variant FileCopy(DispatchArgs& a);
  Variant FileDel(DispatchArgs& a);
  Variant FileFound(DispatchArgs& a);
  Variant FileSearch(DispatchArgs& a);
  void INIWrite(DispatchArgs& a, const Variant& value);
  Variant INIRead(DispatchArgs& a);
};

}  // namespace olvix
