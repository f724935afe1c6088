#pragma once
// The configuration report sent to the check server after start ("N1700"): one table with one row of
// 60 fields describing the institution, the server and broker settings, the options of the three INI
// files, the program folder, the installed component versions and whether the companion service
// program is present. Fields are narrow wire text (CP949).
#include <array>
#include <memory>
#include <string>

#include "core/records/ItemMsg.h"

namespace core {

class CDurCfg;

class C환경정보 {
 public:
  static constexpr int kFieldCount = 60;

  C환경정보() = default;
  virtual ~C환경정보() = default;

  // Fills the 60 fields from the settings snapshot `cfg`, Sched.ini [Alimi] UserType and Version.ini
  // (both read from the files at this moment). The institution code is asked for first, which fills
  // the process-wide header institution code while that is still empty.
  void FillFromSettings(const CDurCfg& cfg);

  // A new table holding one row of the 60 fields in order; the caller owns it.
  std::unique_ptr<CItemMsg> MakeItemMsg() const;

  // Field `number`, counted from 1 as in the report's layout ("" outside 1..60).
  const std::string& Field(int number) const;

  std::array<std::string, kFieldCount> m_fields;
};

}  // namespace core
