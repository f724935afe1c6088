#pragma once
// One service request together with its reply. A builder fills the request packet and the message
// code, calls Send on the user-interface thread, reads the reply and deletes the object.
#include <array>
#include <memory>
#include <string>

#include "core/records/Packet.h"
#include "core/settings/ServiceEndpoint.h"
#include "core/store/WordsOnTheirWay.h"

namespace net {

// The reply status of a service reply that carries findings (m_nReplyStatus).
inline constexpr char kReplyWithFindings = '2';

class CDurItem {
 public:
  CDurItem() = default;
  virtual ~CDurItem() = default;
  CDurItem(const CDurItem&) = delete;
  CDurItem& operator=(const CDurItem&) = delete;

  // Logs in when the request is protected, sends it to `endpoint` on a connection of its own,
  // connecting within its connect time-out, and waits at most its answer time-out for the answer. 0 or
  // an error code; after 16003 the server's code and text wait in the last-error state (see
  // ParseServerError). When Send returns, no worker touches this object.
  int Send(const core::ServiceEndpoint& endpoint);
  // Reads the server's own error from a status '1' reply into svrError and g_svrErrorMsg; asks the
  // shell for a component sync on 32004. 16003, or 12011 for a malformed failure reply.
  int ParseServerError();

  core::CPacket m_request;
  core::CPacket m_reply;
  std::string m_strMsgCode;       // "N0100", ...
  std::string m_strReplyMsgCode;  // written by the check thread
  std::string m_strReplyVersion;  // the reply header's version, written by the check thread
  int m_nReplyStatus = 0;         // the reply's status byte, sign-extended
  bool m_bCrypt = true;           // log in, sign and envelope (off with the broker)
  // Keys of a stored unsent check rebuilt for resending; the transport does not read them.
  std::array<std::string, 4> m_strKeys;
  // A kept word on its way (optional): the worker tells it the moment the service has answered, or
  // that it was never sent, before it tells the requester. A request given up without an answer leaves
  // it on its way until its bound: the service may still take it.
  std::shared_ptr<core::WordsOnTheirWay::Word> m_onItsWay;
};

}  // namespace net
