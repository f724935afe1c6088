/*
 * Decodes each request body and sends it by kind to Create, Names or Invoke, then frames their
 * replies; a Release only erases its number and gets no reply. Objects live in m_objects under
 * numbers handed out by Keep, and Find turns numbers from the wire back into references. Invoke
 * converts wire arguments with ToVariant, runs the member, and returns the result together with
 * each by-reference argument the member changed. m_keptNow records the numbers given out during
 * one Invoke, so an oversized reply can take them back.
 */
#include "wine/helper/BridgeServer.h"

#include <deque>

#include "automation/client/RemoteObject.h"
#include "wine/helper/WireVariants.h"

namespace bridge {

using automation::HRESULT;
using automation::ObjectRef;
using automation::Variant;

namespace {

Failure FailureOf(const automation::ErrorInfo& error) {
  return {error.scode, error.source, error.description, error.argIndex};
}

// Whether a member left an argument passed by reference as it was given: the same value, or the same
// object of the program (a path, however many references stand for it).
bool Unchanged(const Variant& before, const Variant& after) {
  if (before.type() == automation::VarType::Dispatch && after.type() == automation::VarType::Dispatch) {
    auto* a = dynamic_cast<quvadur::RemoteObject*>(before.Object().get());
    auto* b = dynamic_cast<quvadur::RemoteObject*>(after.Object().get());
    if (a && b)
      return a->ServerName() == b->ServerName() && a->path() == b->path();
  }
  return before == after;
}

}  // namespace

std::optional<std::vector<uint8_t>> BridgeServer::Handle(const uint8_t* body, size_t size) {
  Request request;
  if (!Parse(body, size, request))
    return std::nullopt;
  std::vector<uint8_t> reply;
  if (auto* create = std::get_if<CreateRequest>(&request)) {
    reply = Frame(Create(*create));
  } else if (auto* names = std::get_if<NamesRequest>(&request)) {
    reply = Frame(Names(*names));
  } else if (auto* invoke = std::get_if<InvokeRequest>(&request)) {
    m_keptNow.clear();
    reply = Frame(Invoke(*invoke));
    // The frame's first 4 bytes are not counted against kMaxFrameBytes.
    if (reply.size() - 4 > kMaxFrameBytes) {
      // The member ran; its answer is more than the wire carries, as a reply past the bus's limit.
      for (uint32_t number : m_keptNow)
        m_objects.erase(number);
      InvokeReply tooLarge;
      tooLarge.hr = automation::kOutOfMemory;
      tooLarge.failure.description = u"the answer is larger than the bridge carries";
      reply = Frame(tooLarge);
    }
  } else {
    // Erasing an unknown number does nothing, so a repeated Release is harmless.
    m_objects.erase(std::get<ReleaseRequest>(request).object);
  }
  return reply;
}

CreateReply BridgeServer::Create(const CreateRequest& request) {
  CreateReply reply;
  // Connects on the first creation and keeps the session for every later one.
  if (!m_session)
    m_session = m_connect();
  ObjectRef object;
  automation::ErrorInfo error;
  reply.hr = m_session->CreateObject(request.classId, object, &error);
  reply.failure = FailureOf(error);
  // A number is handed out only on success; the failure details travel either way.
  if (automation::Succeeded(reply.hr))
    reply.object = Keep(object);
  return reply;
}

NamesReply BridgeServer::Names(const NamesRequest& request) {
  NamesReply reply;
  ObjectRef object;
  // A number missing from the table, whether released or never given out, answers kDisconnected.
  if (!Find(request.object, object)) {
    reply.hr = automation::kDisconnected;
    return reply;
  }
  std::vector<automation::DispId> ids;
  reply.hr = object->GetIDsOfNames(request.names, ids);
  reply.ids.assign(ids.begin(), ids.end());
  return reply;
}

InvokeReply BridgeServer::Invoke(const InvokeRequest& request) {
  InvokeReply reply;
  ObjectRef object;
  if (!Find(request.object, object)) {
    reply.hr = automation::kDisconnected;
    reply.failure.description = u"the object has been released";
    return reply;
  }
  // Lets ToVariant resolve the object numbers inside arguments against this table.
  const FindObject find = [this](uint32_t number, ObjectRef& found) {
    return Find(number, found);
  };
  // The variables that arguments passed by reference stand for, and what they held before the call.
  std::deque<Variant> variables;
  std::vector<Variant> args;
  std::vector<std::pair<size_t, Variant>> given;
  for (size_t i = 0; i < request.args.size(); ++i) {
    Variant value;
    const HRESULT hr = ToVariant(request.args[i], find, value);
    if (automation::Failed(hr)) {
      reply.hr = hr;
      reply.failure.argIndex = static_cast<int32_t>(i);
      reply.failure.description = u"argument cannot travel to the server";
      return reply;
    }
    if (request.args[i].byRef) {
      // A copy of the value before the call, kept for comparison afterwards.
      given.emplace_back(i, value);
      // A deque keeps earlier elements at the same address when it grows, so the Ref pointers
      // already in args stay valid.
      variables.push_back(std::move(value));
      args.push_back(Variant::Ref(&variables.back()));
    } else {
      args.push_back(std::move(value));
    }
  }
  Variant result;
  automation::ErrorInfo error;
  reply.hr = object->Invoke(request.dispId, request.flags, args, result, error);
  reply.failure = FailureOf(error);
  // On failure neither a result nor any written-back argument is returned.
  if (automation::Failed(reply.hr))
    return reply;
  const KeepObject keep = [this](const ObjectRef& kept) {
    return Keep(kept);
  };
  reply.result = FromVariant(result, keep);
  for (const auto& [index, before] : given) {
    // args[index] holds the Ref; Deref reads the variable as the member left it.
    const Variant& after = args[index].Deref();
    // Only changed variables travel back; a fresh reference to the same program object does not
    // count as a change.
    if (!Unchanged(before, after))
      reply.written.emplace_back(static_cast<uint32_t>(index), FromVariant(after, keep));
  }
  return reply;
}

uint32_t BridgeServer::Keep(const ObjectRef& object) {
  // Skips 0, which means no object, and every number still in use; when m_next wraps past the
  // uint32 maximum to 0, it moves on to 1 or beyond.
  while (m_next == 0 || m_objects.count(m_next))
    ++m_next;
  const uint32_t number = m_next++;
  m_objects.emplace(number, object);
  m_keptNow.push_back(number);
  return number;
}

bool BridgeServer::Find(uint32_t number, ObjectRef& object) const {
  auto it = m_objects.find(number);
  if (it == m_objects.end())
    return false;
  object = it->second;
  return true;
}

}  // namespace bridge
