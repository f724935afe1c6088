/*
 * Writes the autostart entry pointing at the program folder's executable when asked, otherwise
 * removes it.
 */
#include "shell/AutoRun.h"

#include "platform/Autostart.h"
#include "platform/ProgramFolder.h"

namespace shell {

bool ApplyAutoRun(bool startAtLogin) {
  if (startAtLogin)
    return plat::WriteAutostartEntry("tarvenix", plat::InProgramFolder("tarvenix"));
  return plat::RemoveAutostartEntry("tarvenix");
}

}  // namespace shell
