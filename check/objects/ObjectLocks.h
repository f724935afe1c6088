#pragma once
// The application-wide locks that serialise the creation and destruction of prescription and
// result-set objects. They are constant-initialised, so they exist from program load, before any class
// factory can create an object.
#include <mutex>

namespace check {

extern std::mutex g_csPrescription;
extern std::mutex g_csResultSet;

}  // namespace check
