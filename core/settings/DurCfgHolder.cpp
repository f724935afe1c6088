#include "core/settings/DurCfgHolder.h"

#include <utility>

#include "core/logs/DurLogger.h"
#include "core/settings/DurCfg.h"
#include "platform/time/Clock.h"

namespace core {

CDurCfgHolder g_cfgDur;
// The logger reads the settings above; defined after them, in this file, so that they come first.
CDurLogger g_durLogger(g_cfgDur, plat::SystemClock());

std::shared_ptr<const CDurCfg> CDurCfgHolder::Get() const {
  {
    std::lock_guard lock(m_publishMutex);
    if (m_current)
      return m_current;
  }
  // Before the first publish (also while other globals are still being constructed): empty settings.
  static const std::shared_ptr<const CDurCfg> empty = std::make_shared<const CDurCfg>();
  return empty;
}

void CDurCfgHolder::Publish(CDurCfg cfg) {
  auto next = std::make_shared<const CDurCfg>(std::move(cfg));
  std::shared_ptr<const CDurCfg> previous;
  std::lock_guard lock(m_publishMutex);
  previous = std::exchange(m_current, std::move(next));
  // `previous` is released after the lock (declared before it).
}

LogSwitches CDurCfgHolder::CurrentLogSwitches() const {
  const std::shared_ptr<const CDurCfg> cfg = Get();
  return {cfg->m_bLog, cfg->m_bDebug, cfg->m_strLogDir};
}

bool CDurCfgHolder::Initialize() {
  std::lock_guard lock(m_writeMutex);
  CDurCfg next;
  if (!next.Initialize())
    return false;
  Publish(std::move(next));
  return true;
}

void CDurCfgHolder::LoadIni() {
  std::lock_guard lock(m_writeMutex);
  CDurCfg next = *Get();
  next.LoadIni();
  Publish(std::move(next));
}

bool CDurCfgHolder::Update(const std::function<bool(CDurCfg&)>& change) {
  std::lock_guard lock(m_writeMutex);
  CDurCfg next = *Get();
  if (!change(next))
    return false;
  Publish(std::move(next));
  return true;
}

FileInfoRecorded CDurCfgHolder::PutFileInfo(const SFileInfo& info, std::string_view section,
                                            std::u16string_view versionFolder, std::u16string_view fileName) {
  std::lock_guard lock(m_writeMutex);
  const std::shared_ptr<const CDurCfg> current = Get();
  CDurCfg next = *current;
  const FileInfoRecorded recorded = next.PutFileInfo(info, section, versionFolder, fileName);
  // Published once Version.ini holds the package, whether or not its FileInfo.ini could be written.
  if (next.m_arrVersion != current->m_arrVersion || next.m_arrFileName != current->m_arrFileName ||
      next.m_arrHash != current->m_arrHash)
    Publish(std::move(next));
  return recorded;
}

}  // namespace core
