/*
 * Hands exit routines to Qt's post-routine list for the application object.
 */
#include "platform/AppExit.h"

#include <QCoreApplication>

namespace plat {

void RunAtAppExit(void (*routine)()) {
  qAddPostRoutine(routine);
}

}  // namespace plat
