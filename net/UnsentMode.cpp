#include "net/UnsentMode.h"

namespace net {

std::atomic<bool> g_bUnsentMode{false};

}  // namespace net
