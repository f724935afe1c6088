#pragma once
// How the patient look-ups send a request and report a failure. A failed request's code becomes the
// last error and the message dialog shows "오류코드:<code>, <last error text>".
#include <memory>

#include "core/records/ItemMsg.h"
#include "net/transport/DurItem.h"

namespace dialogs {

// Records `code` with SetLastErrorMsg, shows the message dialog with the code to report (the server's
// own after a server failure) and returns that code.
int ShowLookupError(int code);

// The outcome of a look-up record's Validate: 0 stays 0; a failed rule is logged and shown
// (ShowLookupError) and its code returned.
int RefuseInvalidRecord(int invalid);

// Sends `row` as the only table of `item` under `msgCode`, protected unless the broker is used; with
// [Log] Debug on the request is dumped (the patient and the secrets masked) first. In unsent mode
// nothing is sent: `unsentCode` becomes the last error and is returned without a message. A failed
// send is shown (ShowLookupError). 0 when the reply is in `item`.
int SendLookupRequest(net::CDurItem& item, const char* msgCode, std::unique_ptr<core::CItemMsg> row,
                      int unsentCode);

}  // namespace dialogs
