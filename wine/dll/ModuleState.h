#pragma once
// What the library keeps for the process as a whole: its module handle, and the count of its objects
// and class-factory locks that decides whether COM may unload it.
#include <windows.h>

namespace bridge {

HMODULE ModuleHandle();
void SetModuleHandle(HMODULE module);

// Each object and each lock of a class factory keeps the library loaded.
void AddModuleReference();
void ReleaseModuleReference();
bool ModuleInUse();

}  // namespace bridge
