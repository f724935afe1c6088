#pragma once
// The dispatch ids that names of a served class resolved to, kept for the process: a class's ids are
// fixed, so each name travels to the program once, not once per object. Names compare without ASCII
// case, as the program resolves them.
#include <oaidl.h>
#include <windows.h>

#include <string>

#include "wine/dll/ServedClasses.h"

namespace bridge {

std::wstring NameKey(const wchar_t* name);
bool FindClassName(const ServedClass& served, const std::wstring& key, DISPID& id);
void KeepClassName(const ServedClass& served, const std::wstring& key, DISPID id);

}  // namespace bridge
