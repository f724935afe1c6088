#pragma once
// Automation classes that only make sense on the bus: one that reports how its server process was
// started, and one whose member keeps a nested event loop running like a modal window.
#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <atomic>

#include "automation/dbus/WireVariant.h"
#include "tests/automation/support/SampleObject.h"

namespace tvxtest {

class ServerInfoObject : public AutomationObject {
 public:
  std::u16string ClassName() const override { return u"ServerInfoObject"; }
  static void RegisterIn(ClassRegistry& registry) {
    registry.Register({u"Tvx.ServerInfo", Guid::FromText(u"{2C4E6A8B-1D3F-4A5B-9C7D-8E9F0A1B2C3D}"), [] {
                         return MakeObject<ServerInfoObject>();
                       }});
  }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Property(u"CommandLine", VarType::BStr, [](AutomationObject&, DispatchArgs&) {
        return Variant(bus::FromQString(QCoreApplication::arguments().mid(1).join(QLatin1Char(' '))));
      });
      return m;
    }();
    return map;
  }
};

// Wait(ms) runs a nested event loop for `ms` milliseconds, as a modal window would, and returns ms.
class ModalObject : public AutomationObject {
 public:
  static inline std::atomic<int> inModal{0};
  std::u16string ClassName() const override { return u"ModalObject"; }
  static void RegisterIn(ClassRegistry& registry) {
    registry.Register({u"Tvx.Modal", Guid::FromText(u"{3D5F7B9C-2E4A-4B6C-8D0E-9F1A2B3C4D5E}"), [] {
                         return MakeObject<ModalObject>();
                       }});
  }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Method(u"Wait", {{VarType::I4}}, VarType::I4, [](AutomationObject&, DispatchArgs& a) {
        QEventLoop loop;
        // A coarse timer may end up to 5% early, which would let a long wait finish inside the
        // bus library's default reply time-out that the modal test must outlast.
        QTimer::singleShot(a.I4(0), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        ++inModal;
        loop.exec();
        --inModal;
        return Variant(a.I4(0));
      });
      return m;
    }();
    return map;
  }
};

inline void RegisterBusSamples(ClassRegistry& registry) {
  SampleObject::RegisterIn(registry);
  ServerInfoObject::RegisterIn(registry);
  ModalObject::RegisterIn(registry);
}

}  // namespace tvxtest
