// tvx-wine-client.exe: a Windows billing program in miniature, run under Wine by the bridge's tests. It
// takes the commands of the native command-line client quvadur and prints what it prints, so that a
// test can run the same commands both ways and compare:
//   new VAR PROGID | set VAR.PROP VALUE | get VAR.PROP | call VAR.MEMBER [VALUE...] | release VAR
//   VALUE: i2:N i4:N i8:N r4:X r8:X bool:true|false str:TEXT null empty @VAR, a bare word is text;
//          a leading '&' passes the value by reference (VT_BYREF|VT_VARIANT) and prints it back;
//          long:N:TEXT is TEXT N times; vastarray is an array of (2^32 - 1)^2 bytes that holds none
//          (its bounds may be read, never an element).
// and, for the tests and the benchmark: `wait` prints "ready" and waits until the process is killed;
// `pause` prints "paused" and goes on when a line comes on standard input; `try COMMAND` prints a
// failure of the command as "failed: MESSAGE" on standard output and goes on; `release-by-messages
// VAR...` hands the objects to window messages that another thread sends this one during the next
// call, which release them as the call's wait serves them (each prints "released by a message"), and
// prints after the call how many it released before the call returned; `repeat N ... end` runs the commands
// between N times; `clock` prints "clock = " and the microseconds since the previous clock (or the start);
// `typelib` prints the registered type library's types.
//
// How it binds, chosen by its first argument:
//   (none)     late: CoCreateInstance by the ProgID's CLSID for IDispatch, names through the object;
//   --early    early: for each class the dispatch interface's IID and the members' dispatch ids are
//              taken from the registered type library (as a program compiled against it has them), the
//              object is asked for that IID and called by those ids, never by name;
//   --marshal  early, and every call goes through the standard proxy of the interface: the objects are
//              made in the main thread's apartment and called from a thread of the multithreaded one.
// A further first argument --quiet prints no answers (only the clocks and failures).
// Output is UTF-8; a failure is printed to standard error as quvadur prints it, and ends with 1.
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

namespace {

// {F824B81C-9C4E-475B-AE05-6B936F7AF761}: the type library "QuvaDur".
constexpr GUID kLibId = {0xF824B81C, 0x9C4E, 0x475B, {0xAE, 0x05, 0x6B, 0x93, 0x6F, 0x7A, 0xF7, 0x61}};

enum class Binding {
  Late,
  Early,
  Marshal,
};

struct Failure {
  std::wstring message;
  int code;
};

void Write(HANDLE handle, const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr,
                      nullptr);
  DWORD written = 0;
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring Hex(HRESULT hr) {
  wchar_t text[16];
  std::swprintf(text, 16, L"0x%08X", static_cast<unsigned>(hr));
  return text;
}

std::wstring TypeName(VARTYPE type) {
  switch (type) {
    case VT_EMPTY:
      return L"Empty";
    case VT_NULL:
      return L"Null";
    case VT_I2:
      return L"I2";
    case VT_I4:
      return L"I4";
    case VT_R4:
      return L"R4";
    case VT_R8:
      return L"R8";
    case VT_CY:
      return L"Currency";
    case VT_DATE:
      return L"Date";
    case VT_BSTR:
      return L"BSTR";
    case VT_DISPATCH:
      return L"Dispatch";
    case VT_ERROR:
      return L"Error";
    case VT_BOOL:
      return L"Bool";
    case VT_I8:
      return L"I8";
    case VT_ARRAY | VT_VARIANT:
      return L"Array";
    default:
      return L"VT" + std::to_wstring(type);
  }
}

std::wstring Text(const VARIANT& v) {
  wchar_t number[64];
  switch (v.vt) {
    case VT_I2:
      return std::to_wstring(v.iVal);
    case VT_I4:
      return std::to_wstring(v.lVal);
    case VT_I8:
      return std::to_wstring(v.llVal);
    case VT_R4:
      std::swprintf(number, 64, L"%.7g", static_cast<double>(v.fltVal));
      return number;
    case VT_R8:
      std::swprintf(number, 64, L"%.15g", v.dblVal);
      return number;
    case VT_BSTR:
      return v.bstrVal ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : std::wstring();
    case VT_BOOL:
      return v.boolVal ? L"True" : L"False";
    case VT_DISPATCH:
      return v.pdispVal ? L"object" : L"nothing";
    case VT_ERROR:
      return Hex(v.scode);
    case VT_ARRAY | VT_VARIANT: {
      std::wstring text = L"(";
      const UINT dims = SafeArrayGetDim(v.parray);
      LONG count = 1;
      for (UINT d = 1; d <= dims; ++d) {
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(v.parray, d, &lower);
        SafeArrayGetUBound(v.parray, d, &upper);
        text += (d > 1 ? L"," : L"") + std::to_wstring(lower) + L".." + std::to_wstring(upper);
        count *= upper - lower + 1;
      }
      text += L")";
      VARIANT* elements = nullptr;
      SafeArrayAccessData(v.parray, reinterpret_cast<void**>(&elements));
      for (LONG k = 0; k < count; ++k)
        text += L" " + Text(elements[k]);
      SafeArrayUnaccessData(v.parray);
      return text;
    }
    default:
      return {};
  }
}

bool g_quiet = false;

// A window message whose handler releases the object it carries, as a billing program's handler drops
// an object when a window closes.
constexpr UINT kReleaseMessage = WM_APP + 1;
int g_releasedByMessages = 0;

LRESULT CALLBACK ReleasingWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kReleaseMessage)
    return DefWindowProcW(window, message, wParam, lParam);
  reinterpret_cast<IDispatch*>(lParam)->Release();
  ++g_releasedByMessages;
  Write(GetStdHandle(STD_OUTPUT_HANDLE), L"released by a message\n");
  return 0;
}

// Sends each object to `window` (SendMessage: the owner's thread handles it when it serves messages).
struct Releases {
  HWND window;
  std::vector<IDispatch*> objects;
};

DWORD WINAPI SendReleases(void* data) {
  auto* releases = static_cast<Releases*>(data);
  for (IDispatch* object : releases->objects)
    SendMessageW(releases->window, kReleaseMessage, 0, reinterpret_cast<LPARAM>(object));
  delete releases;
  return 0;
}

void Print(const std::wstring& label, const VARIANT& v) {
  if (!g_quiet)
    Write(GetStdHandle(STD_OUTPUT_HANDLE), label + L" = " + TypeName(v.vt) + L":" + Text(v) + L"\n");
}

// A class's early binding, from the registered type library: its interface's IID and the type
// information that resolves its members' names to their dispatch ids.
struct EarlyClass {
  IID iid{};
  ITypeInfo* info = nullptr;
};

class Client {
 public:
  explicit Client(Binding binding) : m_binding(binding) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    m_clock = now.QuadPart;
  }
  ~Client() {
    for (auto& [name, object] : m_objects)
      object->Release();
    for (auto& [name, early] : m_classes)
      early.info->Release();
    if (m_library)
      m_library->Release();
  }

  void Run(std::vector<std::wstring> commands) {
    if (m_binding == Binding::Marshal) {
      RunMarshalled(std::move(commands));
      return;
    }
    m_commands = std::move(commands);
    while (m_next < m_commands.size())
      Step();
  }

 private:
  // The objects are made here, in the main thread's apartment; every other command runs on a thread of
  // the multithreaded apartment, through proxies, while this thread serves the calls.
  void RunMarshalled(std::vector<std::wstring> commands) {
    m_commands = std::move(commands);
    std::vector<std::wstring> rest;
    for (size_t i = 0; i < m_commands.size(); ++i) {
      if (m_commands[i] == L"new" && i + 2 < m_commands.size()) {
        Create(m_commands[i + 1], m_commands[i + 2]);
        i += 2;
      } else {
        rest.push_back(m_commands[i]);
      }
    }
    struct Job {
      Client* client;
      std::vector<std::wstring> commands;
      std::map<std::wstring, IStream*> streams;
      Failure failure{L"", 0};
    } job{this, std::move(rest), {}};
    for (auto& [name, object] : m_objects) {
      IStream* stream = nullptr;
      Check(CoMarshalInterThreadInterfaceInStream(m_interfaces[name], object, &stream), L"marshal " + name);
      job.streams[name] = stream;
    }
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* data) -> DWORD {
          auto& job = *static_cast<Job*>(data);
          CoInitializeEx(nullptr, COINIT_MULTITHREADED);
          {
            Client proxies(Binding::Early);
            try {
              for (auto& [name, stream] : job.streams) {
                IDispatch* proxy = nullptr;
                proxies.Check(CoGetInterfaceAndReleaseStream(stream, job.client->m_interfaces[name],
                                                             reinterpret_cast<void**>(&proxy)),
                              L"unmarshal " + name);
                proxies.m_objects[name] = proxy;
                proxies.m_classOf[name] = job.client->m_classOf[name];
              }
              proxies.m_commands = std::move(job.commands);
              while (proxies.m_next < proxies.m_commands.size())
                proxies.Step();
            } catch (const Failure& failure) {
              job.failure = failure;
            }
          }
          CoUninitialize();
          return 0;
        },
        &job, 0, nullptr);
    DWORD index = 0;
    while (CoWaitForMultipleHandles(0, INFINITE, 1, &thread, &index) != S_OK) {
    }
    CloseHandle(thread);
    if (job.failure.code != 0)
      throw job.failure;
  }

  void Step() {
    const std::wstring command = Take(L"a command");
    if (command == L"new") {
      const std::wstring var = Take(L"new VAR PROGID");
      Create(var, Take(L"new VAR PROGID"));
    } else if (command == L"set") {
      const auto [object, member, name] = Target(Take(L"set VAR.PROPERTY VALUE"));
      VARIANT value = Parse(Take(L"set VAR.PROPERTY VALUE"));
      DISPID put = DISPID_PROPERTYPUT;
      DISPPARAMS params{&value, &put, 1, 1};
      VARIANT result;
      VariantInit(&result);
      Call(object, member, name, DISPATCH_PROPERTYPUT, params, result);
      VariantClear(&value);
    } else if (command == L"get") {
      const std::wstring target = Take(L"get VAR.PROPERTY");
      const auto [object, member, name] = Target(target);
      DISPPARAMS params{nullptr, nullptr, 0, 0};
      VARIANT result;
      VariantInit(&result);
      Call(object, member, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, params, result);
      Print(target, result);
      VariantClear(&result);
    } else if (command == L"call") {
      const std::wstring target = Take(L"call VAR.MEMBER [VALUE...]");
      const auto [object, member, name] = Target(target);
      std::vector<std::wstring> texts;
      while (m_next < m_commands.size() && !IsCommand(m_commands[m_next]))
        texts.push_back(m_commands[m_next++]);
      // The variables by-reference arguments stand for, and the arguments, last first.
      std::vector<VARIANT> variables(texts.size());
      std::vector<VARIANT> args(texts.size());
      for (size_t i = 0; i < texts.size(); ++i) {
        const bool byRef = !texts[i].empty() && texts[i][0] == L'&';
        VARIANT& arg = args[texts.size() - 1 - i];
        variables[i] = Parse(byRef ? texts[i].substr(1) : texts[i]);
        if (byRef) {
          arg.vt = VT_BYREF | VT_VARIANT;
          arg.pvarVal = &variables[i];
        } else {
          arg = variables[i];
        }
      }
      DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
      VARIANT result;
      VariantInit(&result);
      Call(object, member, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, result);
      Print(target, result);
      VariantClear(&result);
      for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i][0] == L'&')
          Print(target + L" arg " + std::to_wstring(i + 1), variables[i]);
        VariantClear(&variables[i]);
      }
    } else if (command == L"release") {
      const std::wstring var = Take(L"release VAR");
      auto it = m_objects.find(var);
      if (it != m_objects.end()) {
        it->second->Release();
        m_objects.erase(it);
      }
    } else if (command == L"wait") {
      Write(GetStdHandle(STD_OUTPUT_HANDLE), L"ready\n");
      Sleep(INFINITE);
    } else if (command == L"pause") {
      Write(GetStdHandle(STD_OUTPUT_HANDLE), L"paused\n");
      char c = 0;
      DWORD read = 0;
      while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &read, nullptr) && read == 1 && c != '\n') {
      }
    } else if (command == L"try") {
      try {
        Step();
      } catch (const Failure& failure) {
        if (failure.code != 1)
          throw;
        Write(GetStdHandle(STD_OUTPUT_HANDLE), L"failed: " + failure.message + L"\n");
      }
    } else if (command == L"release-by-messages") {
      while (m_next < m_commands.size() && !IsCommand(m_commands[m_next])) {
        auto it = m_objects.find(m_commands[m_next++]);
        if (it == m_objects.end())
          throw Failure{L"no object named " + m_commands[m_next - 1], 2};
        m_byMessages.push_back(it->second);
        m_objects.erase(it);
      }
    } else if (command == L"typelib") {
      PrintTypeLibrary();
    } else if (command == L"repeat") {
      const long times = std::wcstol(Take(L"repeat N COMMAND... end").c_str(), nullptr, 10);
      std::vector<std::wstring> block;
      for (std::wstring word = Take(L"repeat N COMMAND... end"); word != L"end";
           word = Take(L"repeat N COMMAND... end"))
        block.push_back(word);
      std::vector<std::wstring> outer = std::move(m_commands);
      const size_t after = m_next;
      for (long i = 0; i < times; ++i) {
        m_commands = block;
        for (m_next = 0; m_next < m_commands.size();)
          Step();
      }
      m_commands = std::move(outer);
      m_next = after;
    } else if (command == L"clock") {
      LARGE_INTEGER now, frequency;
      QueryPerformanceCounter(&now);
      QueryPerformanceFrequency(&frequency);
      const long long micros = (now.QuadPart - m_clock) * 1000000 / frequency.QuadPart;
      m_clock = now.QuadPart;
      Write(GetStdHandle(STD_OUTPUT_HANDLE), L"clock = " + std::to_wstring(micros) + L"\n");
    } else {
      throw Failure{L"unknown command: " + command, 2};
    }
  }

  // The registered type library as a program's tools see it: its name, version and locale, then each
  // type in order with its kind and, for an interface, how many functions it describes, for an
  // enumeration how many values.
  void PrintTypeLibrary() {
    if (!m_library)
      Check(LoadRegTypeLib(kLibId, 1, 0, 0x0409, &m_library), L"LoadRegTypeLib");
    BSTR name = nullptr;
    Check(m_library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), L"GetDocumentation");
    TLIBATTR* library = nullptr;
    Check(m_library->GetLibAttr(&library), L"GetLibAttr");
    wchar_t identity[64];
    std::swprintf(identity, 64, L" %u.%u lcid 0x%04x\n", library->wMajorVerNum, library->wMinorVerNum,
                  static_cast<unsigned>(library->lcid));
    Write(GetStdHandle(STD_OUTPUT_HANDLE), L"library " + std::wstring(name) + identity);
    m_library->ReleaseTLibAttr(library);
    SysFreeString(name);
    for (UINT i = 0; i < m_library->GetTypeInfoCount(); ++i) {
      ITypeInfo* info = nullptr;
      Check(m_library->GetTypeInfo(i, &info), L"GetTypeInfo");
      TYPEATTR* attributes = nullptr;
      Check(info->GetTypeAttr(&attributes), L"GetTypeAttr");
      info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
      std::wstring line = L"type " + std::to_wstring(i) + L" = " + name;
      switch (attributes->typekind) {
        case TKIND_DISPATCH:
          line += L" dispinterface " + std::to_wstring(attributes->cFuncs);
          break;
        case TKIND_ENUM:
          line += L" enum " + std::to_wstring(attributes->cVars);
          break;
        case TKIND_ALIAS:
          line += L" alias";
          break;
        default:
          line += L" kind " + std::to_wstring(attributes->typekind);
      }
      Write(GetStdHandle(STD_OUTPUT_HANDLE), line + L"\n");
      SysFreeString(name);
      info->ReleaseTypeAttr(attributes);
      info->Release();
    }
  }

  void Create(const std::wstring& var, const std::wstring& progId) {
    CLSID clsid;
    Check(CLSIDFromProgID(progId.c_str(), &clsid), L"new " + progId);
    IID iid = IID_IDispatch;
    if (m_binding != Binding::Late) {
      const EarlyClass& early = ClassOf(progId);
      iid = early.iid;
    }
    IDispatch* object = nullptr;
    Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object)),
          L"new " + progId);
    if (m_objects.count(var))
      m_objects[var]->Release();
    m_objects[var] = object;
    m_interfaces[var] = iid;
    m_classOf[var] = progId;
  }

  // The type library's interface of a class: the one whose name is "IQUVA" and the ProgID's last part.
  const EarlyClass& ClassOf(const std::wstring& progId) {
    auto known = m_classes.find(progId);
    if (known != m_classes.end())
      return known->second;
    if (!m_library)
      Check(LoadRegTypeLib(kLibId, 1, 0, 0x0409, &m_library), L"LoadRegTypeLib");
    std::wstring name = L"IQUVA" + progId.substr(progId.find(L'.') + 1);
    ITypeInfo* info = nullptr;
    MEMBERID id = 0;
    USHORT found = 1;
    Check(m_library->FindName(name.data(), 0, &info, &id, &found), L"FindName " + name);
    if (found == 0)
      throw Failure{L"the type library has no " + name, 1};
    TYPEATTR* attributes = nullptr;
    Check(info->GetTypeAttr(&attributes), L"GetTypeAttr " + name);
    EarlyClass early{attributes->guid, info};
    info->ReleaseTypeAttr(attributes);
    return m_classes[progId] = early;
  }

  struct Member {
    IDispatch* object;
    DISPID id;
    std::wstring name;
  };

  Member Target(const std::wstring& text) {
    const size_t dot = text.find(L'.');
    if (dot == std::wstring::npos || dot == 0)
      throw Failure{L"expected VAR.MEMBER: " + text, 2};
    const std::wstring var = text.substr(0, dot);
    std::wstring name = text.substr(dot + 1);
    auto it = m_objects.find(var);
    if (it == m_objects.end())
      throw Failure{L"no object named " + var, 2};
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {name.data()};
    if (m_binding == Binding::Late) {
      Check(it->second->GetIDsOfNames(IID_NULL, names, 1, 0x0409, &id), name);
    } else {
      const EarlyClass& early = ClassOf(m_classOf.at(var));
      Check(early.info->GetIDsOfNames(names, 1, &id), name);
    }
    return {it->second, id, name};
  }

  void Call(IDispatch* object, DISPID id, const std::wstring& name, WORD flags, DISPPARAMS& params,
            VARIANT& result) {
    EXCEPINFO exception{};
    UINT argError = 0;
    HANDLE sender = m_byMessages.empty() ? nullptr : StartReleases();
    const HRESULT hr =
        object->Invoke(id, IID_NULL, 0x0409, flags, &params,
                       flags == DISPATCH_PROPERTYPUT ? nullptr : &result, &exception, &argError);
    if (sender)
      FinishReleases(sender);
    if (SUCCEEDED(hr))
      return;
    std::wstring message = name + L": " + Hex(hr);
    if (hr == DISP_E_EXCEPTION) {
      message += L" " + Hex(exception.scode);
      if (exception.bstrDescription)
        message += L" " + std::wstring(exception.bstrDescription);
    }
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    throw Failure{message, 1};
  }

  // Starts the thread that sends the objects handed to messages to this thread's window.
  HANDLE StartReleases() {
    if (!m_window) {
      WNDCLASSW type{};
      type.lpfnWndProc = ReleasingWindow;
      type.hInstance = GetModuleHandleW(nullptr);
      type.lpszClassName = L"TvxReleasingWindow";
      RegisterClassW(&type);
      m_window = CreateWindowExW(0, type.lpszClassName, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 type.hInstance, nullptr);
      if (!m_window)
        throw Failure{L"no window for the messages: " + std::to_wstring(GetLastError()), 2};
    }
    g_releasedByMessages = 0;
    m_released = m_byMessages.size();
    auto* releases = new Releases{m_window, std::move(m_byMessages)};
    m_byMessages.clear();
    HANDLE sender = CreateThread(nullptr, 0, SendReleases, releases, 0, nullptr);
    if (!sender)
      throw Failure{L"no thread for the messages", 2};
    return sender;
  }

  // Serves the messages the call left, and says how many the call's wait served.
  void FinishReleases(HANDLE sender) {
    const int during = g_releasedByMessages;
    while (MsgWaitForMultipleObjects(1, &sender, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
    CloseHandle(sender);
    Write(GetStdHandle(STD_OUTPUT_HANDLE), L"released by messages during the call: " +
                                               std::to_wstring(during) + L" of " +
                                               std::to_wstring(m_released) + L"\n");
  }

  VARIANT Parse(const std::wstring& text) {
    VARIANT v;
    VariantInit(&v);
    if (text == L"vastarray") {
      SAFEARRAY* array = nullptr;
      if (FAILED(SafeArrayAllocDescriptorEx(VT_I1, 2, &array)))
        throw Failure{L"no array descriptor", 2};
      array->cbElements = 1;
      array->pvData = CoTaskMemAlloc(1);  // freed with the descriptor; no element is in it
      // The descriptor holds both dimensions' bounds, though its type names room for one.
      SAFEARRAYBOUND* bounds = array->rgsabound;
      for (int d = 0; d < 2; ++d)
        bounds[d] = {0xFFFFFFFF, -2147483647 - 1};
      v.vt = VT_ARRAY | VT_I1;
      v.parray = array;
      return v;
    }
    if (text == L"null") {
      v.vt = VT_NULL;
      return v;
    }
    if (text == L"empty")
      return v;
    if (!text.empty() && text[0] == L'@') {
      auto it = m_objects.find(text.substr(1));
      if (it == m_objects.end())
        throw Failure{L"no object named " + text.substr(1), 2};
      v.vt = VT_DISPATCH;
      v.pdispVal = it->second;
      v.pdispVal->AddRef();
      return v;
    }
    const size_t colon = text.find(L':');
    const std::wstring kind = colon == std::wstring::npos ? L"" : text.substr(0, colon);
    const std::wstring value = colon == std::wstring::npos ? text : text.substr(colon + 1);
    if (kind == L"i2") {
      v.vt = VT_I2;
      v.iVal = static_cast<SHORT>(std::wcstol(value.c_str(), nullptr, 10));
    } else if (kind == L"i4") {
      v.vt = VT_I4;
      v.lVal = std::wcstol(value.c_str(), nullptr, 10);
    } else if (kind == L"i8") {
      v.vt = VT_I8;
      v.llVal = std::wcstoll(value.c_str(), nullptr, 10);
    } else if (kind == L"r4") {
      v.vt = VT_R4;
      v.fltVal = std::wcstof(value.c_str(), nullptr);
    } else if (kind == L"r8") {
      v.vt = VT_R8;
      v.dblVal = std::wcstod(value.c_str(), nullptr);
    } else if (kind == L"long") {
      const size_t colon2 = value.find(L':');
      const long times = std::wcstol(value.c_str(), nullptr, 10);
      const std::wstring unit = colon2 == std::wstring::npos ? L"" : value.substr(colon2 + 1);
      std::wstring text;
      text.reserve(unit.size() * static_cast<size_t>(times));
      for (long i = 0; i < times; ++i)
        text += unit;
      v.vt = VT_BSTR;
      v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    } else if (kind == L"bool") {
      v.vt = VT_BOOL;
      v.boolVal = value == L"true" ? VARIANT_TRUE : VARIANT_FALSE;
    } else {
      v.vt = VT_BSTR;
      v.bstrVal = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    }
    return v;
  }

  std::wstring Take(const wchar_t* usage) {
    if (m_next >= m_commands.size())
      throw Failure{std::wstring(L"usage: ") + usage, 2};
    return m_commands[m_next++];
  }

  static bool IsCommand(const std::wstring& word) {
    for (const wchar_t* command : {L"new", L"set", L"get", L"call", L"release", L"wait", L"repeat", L"end",
                                   L"clock", L"typelib", L"pause", L"try", L"release-by-messages"}) {
      if (word == command)
        return true;
    }
    return false;
  }

  void Check(HRESULT hr, const std::wstring& what) {
    if (FAILED(hr))
      throw Failure{what + L": " + Hex(hr), 1};
  }

  Binding m_binding;
  std::vector<std::wstring> m_commands;
  size_t m_next = 0;
  std::map<std::wstring, IDispatch*> m_objects;
  std::map<std::wstring, IID> m_interfaces;
  std::map<std::wstring, std::wstring> m_classOf;  // variable -> ProgID
  std::map<std::wstring, EarlyClass> m_classes;    // ProgID -> its binding
  ITypeLib* m_library = nullptr;
  long long m_clock;                     // of the previous clock
  std::vector<IDispatch*> m_byMessages;  // handed to the messages of the next call
  size_t m_released = 0;                 // how many the messages of the last call release
  HWND m_window = nullptr;               // the window the messages go to
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> commands(argv + 1, argv + argc);
  Binding binding = Binding::Late;
  if (!commands.empty() && commands[0] == L"--quiet") {
    g_quiet = true;
    commands.erase(commands.begin());
  }
  if (!commands.empty() && (commands[0] == L"--early" || commands[0] == L"--marshal")) {
    binding = commands[0] == L"--early" ? Binding::Early : Binding::Marshal;
    commands.erase(commands.begin());
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  int code = 0;
  try {
    Client(binding).Run(std::move(commands));
  } catch (const Failure& failure) {
    Write(GetStdHandle(STD_ERROR_HANDLE), L"quvadur: " + failure.message + L"\n");
    code = failure.code;
  }
  CoUninitialize();
  return code;
}
