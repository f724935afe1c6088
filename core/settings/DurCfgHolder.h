#pragma once
// The process's published settings: one immutable CDurCfg at a time (see DurCfg.h for how readers and
// writers use it). Any thread reads; changes are serialised among themselves.
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/logs/LogSwitches.h"

namespace core {

class CDurCfg;
struct SFileInfo;
enum class FileInfoRecorded;

// The published settings of the process. Readers take a snapshot; a reload or an edit replaces the
// whole snapshot at once. Changes are serialised among themselves. The logger reads its switches
// here.
class CDurCfgHolder : public LogSwitchSource {
 public:
  CDurCfgHolder() = default;

  std::shared_ptr<const CDurCfg> Get() const;
  // g_cfgDur->member: reads one member of the current snapshot.
  std::shared_ptr<const CDurCfg> operator->() const { return Get(); }
  void Publish(CDurCfg cfg);
  // [Log] Log, [Log] Debug and the log folder of the current snapshot.
  LogSwitches CurrentLogSwitches() const override;

  // Re-reads every file into a new snapshot and publishes it; false (nothing published) when the
  // program folder cannot be determined or created.
  bool Initialize();
  // Re-reads "tarvenix.ini" only into a copy of the current snapshot and publishes it.
  void LoadIni();
  // Hands a copy of the current snapshot to `change` and publishes the copy when `change` returns
  // true (nothing is published otherwise); serialised with the other changes. Returns what `change`
  // returned.
  bool Update(const std::function<bool(CDurCfg&)>& change);
  // CDurCfg::PutFileInfo on a copy of the current snapshot; the copy is published once Version.ini
  // holds the package (also when its FileInfo.ini could not be written), never before.
  FileInfoRecorded PutFileInfo(const SFileInfo& info, std::string_view section,
                               std::u16string_view versionFolder, std::u16string_view fileName);

 private:
  std::mutex m_writeMutex;            // serialises read-modify-publish
  mutable std::mutex m_publishMutex;  // guards m_current
  std::shared_ptr<const CDurCfg> m_current;
};

extern CDurCfgHolder g_cfgDur;

}  // namespace core
