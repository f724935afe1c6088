/*
 * Keeps the module handle in a plain global and the reference count in an atomic, so increments
 * and decrements from any thread stay exact.
 */
#include "wine/dll/ModuleState.h"

#include <atomic>

namespace bridge {

namespace {

HMODULE g_module = nullptr;
std::atomic<long> g_references{0};

}  // namespace

HMODULE ModuleHandle() {
  return g_module;
}

void SetModuleHandle(HMODULE module) {
  g_module = module;
}

void AddModuleReference() {
  ++g_references;
}

void ReleaseModuleReference() {
  --g_references;
}

bool ModuleInUse() {
  return g_references.load() != 0;
}

}  // namespace bridge
