#pragma once
// A server object seen from the client: an automation object whose GetIDsOfNames and Invoke travel
// over the bus. Arguments passed by reference are written back when the call returns; objects in
// arguments and results travel as the paths of the server's objects. Dropping the last reference
// releases the server's object.
//
// An object is reached at the unique bus name of the server's run that made it (`server`), so that
// after a restart it answers kDisconnected instead of reaching the new run's object of the same path;
// as an argument it travels only to objects of that same run.
#include <QString>
#include <map>
#include <memory>

#include "automation/AutomationObject.h"

namespace quvadur {

class ClientSession;

class RemoteObject : public automation::AutomationObject {
 public:
  // `server`: the unique bus name of the run that handed out `path`.
  RemoteObject(std::shared_ptr<ClientSession> session, QString server, QString path);

  const QString& ServerName() const { return m_server; }
  const QString& path() const { return m_path; }
  const std::shared_ptr<ClientSession>& session() const { return m_session; }

  automation::HRESULT GetIDsOfNames(const std::vector<std::u16string>& names,
                                    std::vector<automation::DispId>& ids) override;
  automation::HRESULT Invoke(automation::DispId id, uint16_t flags, std::vector<automation::Variant>& args,
                             automation::Variant& result, automation::ErrorInfo& error) override;
  std::u16string ClassName() const override { return u"RemoteObject"; }

 protected:
  const automation::DispatchMap& GetDispatchMap() const override;
  void OnFinalRelease() override;

 private:
  std::shared_ptr<ClientSession> m_session;
  QString m_server;
  QString m_path;
  std::map<std::u16string, automation::DispId> m_names;  // resolved names (ASCII-lowercased)
};

}  // namespace quvadur
