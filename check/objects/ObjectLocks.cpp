/*
 * Defines the two mutexes guarding prescription and result-set object lifetimes.
 */
#include "check/objects/ObjectLocks.h"

namespace check {

constinit std::mutex g_csPrescription;
constinit std::mutex g_csResultSet;

}  // namespace check
