/*
 * Turns a message number into the name that log lines print. Known numbers map to their constant's
 * name, and any other number is formatted in hexadecimal.
 */
#include "platform/threads/Messages.h"

#include <cstdio>

namespace plat {

const char* MessageName(unsigned id) {
  switch (id) {
    case WM_DESTROY:
      return "WM_DESTROY";
    case WM_CLOSE:
      return "WM_CLOSE";
    case WM_QUIT:
      return "WM_QUIT";
    case WM_COMMAND:
      return "WM_COMMAND";
    case WM_SOCK_CONNECT:
      return "WM_SOCK_CONNECT";
    case WM_DB_CHECKVERSION:
      return "WM_DB_CHECKVERSION";
    case WM_DUR_SENDREQUEST:
      return "WM_DUR_SENDREQUEST";
    case WM_DUR_SENDALIVE:
      return "WM_DUR_SENDALIVE";
    case WM_DUR_SENDALIVE2:
      return "WM_DUR_SENDALIVE2";
    case WM_ALIVE_SEND:
      return "WM_ALIVE_SEND";
    case WM_DUR_COMPLETE:
      return "WM_DUR_COMPLETE";
    case WM_DB_REPLY:
      return "WM_DB_REPLY";
    case WM_DUR_REPLY:
      return "WM_DUR_REPLY";
    case WM_DUR_PINGDONE:
      return "WM_DUR_PINGDONE";
    case WM_CONFIG_APPLIED:
      return "WM_CONFIG_APPLIED";
    case WM_RETRYCYCLE_CHANGED:
      return "WM_RETRYCYCLE_CHANGED";
    case WM_ALIMICYCLE_CHANGED:
      return "WM_ALIMICYCLE_CHANGED";
    case WM_DB_COMPLETE:
      return "WM_DB_COMPLETE";
    case WM_DB_PROGRESS:
      return "WM_DB_PROGRESS";
    case WM_ALIVE_REPLY:
      return "WM_ALIVE_REPLY";
    case WM_ALIVE_COMPLETE:
      return "WM_ALIVE_COMPLETE";
    case WM_COMPONENT_UPDATED:
      return "WM_COMPONENT_UPDATED";
    case WM_DB_ALIVE:
      return "WM_DB_ALIVE";
    default:
      break;
  }
  // The text lives in a per-thread buffer, so it stays valid only until this thread formats
  // another unknown number. Sixteen bytes fit "0x", up to eight hex digits and the terminator. For
  // example, 1072 gives "0x0430".
  static thread_local char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", id);
  return buf;
}

}  // namespace plat
