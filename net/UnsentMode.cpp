#include "net/UnsentMode.h"

std::atomic<bool> g_bUnsentMode{false};
