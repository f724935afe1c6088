#pragma once
// The helper's side of the bridge: the resident program's objects that the library in one billing
// program holds, each by a number of this table, and every request of that library carried out on
// them through the client library, one at a time, on the calling thread. The session is opened on the
// first creation (the bus starts the program when it does not run); when the table goes, every object
// is released, and when the helper's process ends, its bus connection goes and the program releases
// whatever the helper still held.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "automation/client/ClientSession.h"
#include "wine/wire/BridgeWire.h"

namespace bridge {

class BridgeServer {
 public:
  using Connect = std::function<std::shared_ptr<quvadur::ClientSession>()>;
  explicit BridgeServer(Connect connect) : m_connect(std::move(connect)) {}

  // The reply frame to a request frame's body: empty for a Release (which has none), nullopt for a body
  // that is no request (the peer is not the library; the helper then ends).
  std::optional<std::vector<uint8_t>> Handle(const uint8_t* body, size_t size);

  size_t HeldObjects() const { return m_objects.size(); }

 private:
  CreateReply Create(const CreateRequest& request);
  NamesReply Names(const NamesRequest& request);
  InvokeReply Invoke(const InvokeRequest& request);

  uint32_t Keep(const automation::ObjectRef& object);
  bool Find(uint32_t number, automation::ObjectRef& object) const;

  Connect m_connect;
  std::shared_ptr<quvadur::ClientSession> m_session;
  std::map<uint32_t, automation::ObjectRef> m_objects;
  uint32_t m_next = 1;
  std::vector<uint32_t> m_keptNow;  // the numbers the running request gave out
};

}  // namespace bridge
