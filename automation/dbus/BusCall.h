#pragma once
// A call as it travels from the bus thread, which received and decoded it, to the program's thread,
// which runs it; and its answer on the way back, which the bus thread encodes and sends. Objects in
// both travel as BusPaths.
#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "automation/DispatchMap.h"
#include "automation/ErrorInfo.h"
#include "automation/Variant.h"

namespace automation::bus {

struct BusCall {
  enum class Kind {
    Create,      // factory: progId
    Release,     // objectId
    Names,       // objectId, names
    Invoke,      // objectId, dispid, flags, args (byRef marks those sent by reference)
    ClientGone,  // the client has left the bus: release what it holds
  };
  Kind kind = Kind::Create;
  uint64_t handle = 0;  // the bus thread's key for the answer
  QString client;       // unique bus name of the caller
  uint64_t objectId = 0;
  std::u16string progId;
  std::vector<std::u16string> names;
  DispId dispid = 0;
  uint16_t flags = 0;
  std::vector<Variant> args;
  std::vector<bool> byRef;
  uint64_t bytes = 0;  // the call's encoded size on the bus
};

struct BusAnswer {
  enum class Form {
    Empty,   // Release
    Path,    // Create: path
    Ids,     // Names: ids
    Invoke,  // Invoke: result, refs
  };
  uint64_t handle = 0;
  HRESULT hr = kOk;  // a failure is sent as the automation error with `error`
  ErrorInfo error;
  Form form = Form::Empty;
  QString path;
  std::vector<DispId> ids;
  Variant result;
  std::vector<std::pair<uint32_t, Variant>> refs;  // argument index -> value written back
};

}  // namespace automation::bus
