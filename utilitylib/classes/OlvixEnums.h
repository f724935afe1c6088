#pragma once
// The enumerations of the Olvix type library for C++ callers: every member a 32-bit constant,
// spelled as the type library spells it. Colours are colour references (blue in the high byte,
// red in the low byte).
#include <cstdint>

namespace olvix {

enum CellConstant : int32_t {
  xNormal = 0,
  xChk = 1,
  xCombo = 2,
};

enum COLORCONS : int32_t {
  COLOR_WHITE = 16777215,
  COLOR_BLACK = 8388608,  // 0x800000: a dark blue, not black
  COLOR_LIGHT_RED = 12632319,
  COLOR_LIGHT_YELLOW = 12648447,
  COLOR_LIGHT_ORANGE = 12640511,
  COLOR_LIGHT_GREEN = 12648384,
  COLOR_LIGHT_BLUE = 16777152,
  COLOR_LIGHT_PURPLE = 16761024,
  COLOR_LIGHT_VIOLET = 16761087,
};

enum CellModeCons : int32_t {
  SS_Nomal = 0,
  SS_ReadOnly = 1,
  SS_RowMode = 2,
  SS_SingSelect = 3,
  SS_MultiSelect = 4,
  SS_ExtendedSelect = 5,
};

enum CellTypeCons : int32_t {
  QOR_Date = 0,
  QOR_xEdit = 1,
  QOR_xFloat = 2,
  QOR_xInteger = 3,
  QOR_xPic = 4,
  QOR_xLabel = 5,
  QOR_xTime = 6,
  QOR_xButton = 7,
  QOR_xComboBox = 8,
  QOR_xPicture = 9,
  QOR_xCheckBox = 10,
  QOR_xOwnerDrawn = 11,
};

enum STypeConst : int32_t {
  QOR_ROW = 0,
  QOR_COL = 1,
};

enum XnlCon : int32_t {
  xNum = 0,
  xStr = 1,
  xLng = 2,
  xDbl = 3,
  xCur = 4,
};

enum MidCon : int32_t {
  Mid_Num = 0,
  Mid_Str = 1,
};

enum FormatCon : int32_t {
  xMoney_o = 0,
  xMoney_x = 1,
  xDate = 2,
  xDateStr = 3,
};

enum FormatRound : int32_t {
  x반올림 = 1,
  x올림 = 2,
  x버림 = 3,
};

enum FileSpaceSetion : int32_t {
  xSectorsPerCluster = 0,
  xBytesPerSector = 1,
  xNumberofFreeLlusters = 2,
  xTotalNumberofClusters = 3,
};

// Declared in this order: the order is not the numeric one.
enum DbtypeCons : int32_t {
  DB_MDB_2000 = 0,
  DB_MDB_97 = 3,
  DB_SQL = 1,
  DB_MDF = 2,
};

}  // namespace olvix
