#pragma once
// Automation classes whose members run nested loops until the test ends them, so that overlapping
// modal calls can be counted without timers: a gate (a bare nested loop, as any modal wait) and a
// real modal dialog (as the result window of a check). The test process must be a QApplication
// for the dialog.
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QObject>
#include <atomic>
#include <memory>

#include "tests/automation/support/SampleObject.h"

namespace tvxtest {

// Hold() waits until the test opens the gate, then returns how many calls were held with it.
class GateObject : public AutomationObject {
 public:
  static inline std::atomic<int> held{0};
  // Ends every Hold() running now; later ones wait again.
  static void Open() { gate().reset(new QObject); }

  std::u16string ClassName() const override { return u"GateObject"; }
  static void RegisterIn(ClassRegistry& registry) {
    registry.Register({u"Tvx.Gate", Guid::FromText(u"{7A1C3E5B-9D2F-4B6A-8C0E-1F3A5B7C9D2E}"), [] {
                         return MakeObject<GateObject>();
                       }});
  }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Method(u"Hold", {}, VarType::I4, [](AutomationObject&, DispatchArgs&) {
        QEventLoop loop;
        QObject::connect(gate().get(), &QObject::destroyed, &loop, &QEventLoop::quit);
        const int count = ++held;
        loop.exec();
        --held;
        return Variant(int32_t{count});
      });
      return m;
    }();
    return map;
  }

 private:
  static std::unique_ptr<QObject>& gate() {
    static std::unique_ptr<QObject> current(new QObject);
    return current;
  }
};

// ShowModal() runs a modal dialog and returns its result code when it closes.
class DialogObject : public AutomationObject {
 public:
  // Closes the innermost modal dialog; false when none is open.
  static bool CloseTop() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog)
      return false;
    dialog->done(7);
    return true;
  }

  std::u16string ClassName() const override { return u"DialogObject"; }
  static void RegisterIn(ClassRegistry& registry) {
    registry.Register({u"Tvx.Dialog", Guid::FromText(u"{4E6A8C0E-2B4D-4F6A-9B1D-3E5F7A9C1B3D}"), [] {
                         return MakeObject<DialogObject>();
                       }});
  }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Method(u"ShowModal", {}, VarType::I4, [](AutomationObject&, DispatchArgs&) {
        QDialog dialog;
        return Variant(int32_t{dialog.exec()});
      });
      return m;
    }();
    return map;
  }
};

}  // namespace tvxtest
