/*
 * Defines the two process-wide drug lists, which start empty.
 */
#include "results/standard/DrugItems.h"

namespace results {

std::vector<CDrugItem> g_drugItems;
std::vector<CDrugPair> g_drugPairs;

}  // namespace results
