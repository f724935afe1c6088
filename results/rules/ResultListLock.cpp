/*
 * Holds the single recursive mutex that the header declares.
 */
#include "results/rules/ResultListLock.h"

namespace results {

std::recursive_mutex g_csResultList;

}  // namespace results
