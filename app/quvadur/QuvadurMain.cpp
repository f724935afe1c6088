// quvadur: a small command-line client of the automation service, for scripts and manual checks.
//
//   quvadur [--service NAME] COMMAND...
//     new VAR PROGID             create an object (ProgID or CLSID) and name it VAR
//     set VAR.PROPERTY VALUE     put a property
//     get VAR.PROPERTY           print a property
//     call VAR.MEMBER [VALUE...] call a member and print its result
//     release VAR                drop the object
//   VALUE: i2:N i4:N i8:N r4:X r8:X cy:X date:X bool:true|false str:TEXT null empty @VAR,
//          a bare word is text; a leading '&' passes the value by reference and prints it back.
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <map>
#include <vector>

#include "automation/AutomationObject.h"
#include "automation/client/ClientSession.h"
#include "automation/client/NamedCalls.h"
#include "automation/dbus/BusNames.h"
#include "automation/dbus/WireVariant.h"

using namespace automation;
using automation::bus::FromQString;
using automation::bus::ToQString;

namespace {

// Thrown by Script and its helpers to stop the whole run. main prints the message and returns code
// as the exit status: 2 for a usage, name or value error, and 1 for a call the service failed.
struct Failure {
  QString message;
  int code;
};

// Runs the commands in order against one session. Objects made by "new" are kept in m_objects
// under their names, so later commands can reach them as VAR.MEMBER or pass them as @VAR.
class Script {
 public:
  explicit Script(std::shared_ptr<quvadur::ClientSession> session) : m_session(std::move(session)) {}

  // Each command and its operands are taken from the front of the list. The first failure throws,
  // so no later command runs, and the objects made so far go when the Script does.
  void Run(QStringList commands) {
    while (!commands.isEmpty()) {
      const QString command = commands.takeFirst();
      if (command == QLatin1String("new")) {
        const QString var = Take(commands, "new VAR PROGID");
        const QString progId = Take(commands, "new VAR PROGID");
        ObjectRef object;
        ErrorInfo error;
        Check(m_session->CreateObject(FromQString(progId), object, &error), error,
              QStringLiteral("new ") + progId);
        // A second "new" with the same VAR replaces the object held under that name.
        m_objects[var] = object;
      } else if (command == QLatin1String("set")) {
        // Target throws before any value is parsed or any call is made when VAR is unknown or has
        // no dot.
        const auto [object, member] = Target(Take(commands, "set VAR.PROPERTY VALUE"));
        const Variant value = Parse(Take(commands, "set VAR.PROPERTY VALUE"));
        ErrorInfo error;
        Check(quvadur::PutProperty(*object, FromQString(member), value, &error), error, member);
      } else if (command == QLatin1String("get")) {
        const QString target = Take(commands, "get VAR.PROPERTY");
        const auto [object, member] = Target(target);
        Variant value;
        ErrorInfo error;
        Check(quvadur::GetProperty(*object, FromQString(member), value, &error), error, member);
        Print(target, value);
      } else if (command == QLatin1String("call")) {
        const QString target = Take(commands, "call VAR.MEMBER [VALUE...]");
        const auto [object, member] = Target(target);
        // Arguments run up to the next command word.
        std::vector<Variant> storage;
        QStringList texts;
        // A bare argument that spells a command word ends the argument list; write it as str:WORD
        // to pass that text.
        while (!commands.isEmpty() && !IsCommand(commands.first()))
          texts << commands.takeFirst();
        // Reserving every slot first keeps push_back from reallocating. The pointers Variant::Ref
        // takes to storage.back() then stay valid through the call and the printing after it.
        storage.reserve(static_cast<size_t>(texts.size()));
        std::vector<Variant> args;
        for (const QString& text : texts) {
          const bool byRef = text.startsWith(QLatin1Char('&'));
          storage.push_back(Parse(byRef ? text.mid(1) : text));
          // "&i4:5" parses to an I4 5 held in storage and passes a reference to that slot, so the
          // member can change it. Without '&' the value itself becomes the element of args.
          args.push_back(byRef ? Variant::Ref(&storage.back()) : storage.back());
        }
        Variant result;
        ErrorInfo error;
        Check(quvadur::CallMember(*object, FromQString(member), args, &result, &error), error, member);
        Print(target, result);
        // Each text pushed exactly one value, so texts[i] and storage[i] match. The printed
        // argument number counts from 1: the second argument prints as "VAR.MEMBER arg 2".
        for (qsizetype i = 0; i < texts.size(); ++i) {
          if (texts[i].startsWith(QLatin1Char('&')))
            Print(target + QStringLiteral(" arg ") + QString::number(i + 1), storage[static_cast<size_t>(i)]);
        }
      } else if (command == QLatin1String("release")) {
        // Erasing a name that was never made does nothing and raises no error.
        m_objects.erase(Take(commands, "release VAR"));
      } else {
        throw Failure{QStringLiteral("unknown command: ") + command, 2};
      }
    }
  }

 private:
  static bool IsCommand(const QString& word) {
    static const QStringList words{QStringLiteral("new"), QStringLiteral("set"), QStringLiteral("get"),
                                   QStringLiteral("call"), QStringLiteral("release")};
    return words.contains(word);
  }

  static QString Take(QStringList& list, const char* usage) {
    if (list.isEmpty())
      throw Failure{QStringLiteral("usage: ") + QLatin1String(usage), 2};
    return list.takeFirst();
  }

  // Splits at the first dot: "doc.Title.Text" gives the object "doc" and the member "Title.Text".
  // No dot (-1) or a leading dot (0) is rejected before the lookup.
  std::pair<ObjectRef, QString> Target(const QString& text) const {
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot <= 0)
      throw Failure{QStringLiteral("expected VAR.MEMBER: ") + text, 2};
    auto it = m_objects.find(text.left(dot));
    if (it == m_objects.end())
      throw Failure{QStringLiteral("no object named ") + text.left(dot), 2};
    return {it->second, text.mid(dot + 1)};
  }

  // null, empty and @VAR are matched whole, before any prefix is looked at. Anything without a
  // known prefix before its first colon stays text, so "abc:1", ":5" and "hello" all become
  // strings.
  Variant Parse(const QString& text) const {
    if (text == QLatin1String("null"))
      return Variant::Null();
    if (text == QLatin1String("empty"))
      return Variant();
    if (text.startsWith(QLatin1Char('@'))) {
      auto it = m_objects.find(text.mid(1));
      if (it == m_objects.end())
        throw Failure{QStringLiteral("no object named ") + text.mid(1), 2};
      return Variant(it->second);
    }
    static const std::map<QString, VarType> kinds{
        {QStringLiteral("i2"), VarType::I2},     {QStringLiteral("i4"), VarType::I4},
        {QStringLiteral("i8"), VarType::I8},     {QStringLiteral("r4"), VarType::R4},
        {QStringLiteral("r8"), VarType::R8},     {QStringLiteral("cy"), VarType::Currency},
        {QStringLiteral("date"), VarType::Date}, {QStringLiteral("bool"), VarType::Bool},
        {QStringLiteral("str"), VarType::BStr}};
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // colon > 0 sends both "no colon" and "colon first" to the empty key, which is never in kinds.
    auto known = kinds.find(colon > 0 ? text.left(colon) : QString());
    if (known == kinds.end())
      return Variant(FromQString(text));
    Variant typed;
    // The part after the prefix is converted from text by ChangeType. "i4:42" gives an I4 of 42,
    // while "i4:x" fails and ends the run with code 2.
    if (Failed(Variant(FromQString(text.mid(colon + 1))).ChangeType(known->second, typed)))
      throw Failure{QStringLiteral("not a value of its type: ") + text, 2};
    return typed;
  }

  // Prints "label = TYPENAME:text". A value that cannot be turned into text prints nothing after
  // the colon.
  static void Print(const QString& label, const Variant& value) {
    QString text;
    Variant asText;
    if (value.type() == VarType::Array) {
      QStringList bounds;
      // Each dimension prints as lower..upper. A lower bound of 1 with a count of 3 prints "1..3".
      // The upper bound is computed as qint64.
      for (const SafeArray::Bound& b : value.Array().bounds())
        bounds << QStringLiteral("%1..%2").arg(b.lower).arg(qint64(b.lower) + b.count - 1);
      QStringList elements;
      for (const Variant& e : value.Array().elements())
        elements << (Succeeded(e.ChangeType(VarType::BStr, asText)) ? ToQString(asText.BStr())
                                                                    : QStringLiteral("?"));
      text = QStringLiteral("(") + bounds.join(QLatin1Char(',')) + QStringLiteral(") ") +
             elements.join(QLatin1Char(' '));
    } else if (value.type() == VarType::Bytes) {
      const std::vector<uint8_t>& bytes = value.Bytes();
      // Bytes print as hex, two lowercase digits per byte.
      text = QString::fromLatin1(
          QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
              .toHex());
    } else if (value.type() == VarType::Dispatch) {
      // A dispatch value prints "object" or "nothing", never the object's contents.
      text = value.Object() ? QStringLiteral("object") : QStringLiteral("nothing");
    } else if (value.type() == VarType::Error) {
      text = QString::fromLatin1(HrText(value.ErrorCode()).c_str());
    } else if (Succeeded(value.ChangeType(VarType::BStr, asText))) {
      text = ToQString(asText.BStr());
    }
    std::printf("%s = %s:%s\n", qPrintable(label), VarTypeName(value.type()), text.toUtf8().constData());
  }

  // Builds "what: HRESULT text". When the call reported kException, the exception's own scode is
  // added, then the description if there is one.
  static void Check(HRESULT hr, const ErrorInfo& error, const QString& what) {
    if (Succeeded(hr))
      return;
    QString message = what + QStringLiteral(": ") + QString::fromLatin1(HrText(hr).c_str());
    if (hr == kException)
      message += QStringLiteral(" ") + QString::fromLatin1(HrText(error.scode).c_str());
    if (!error.description.empty())
      message += QStringLiteral(" ") + ToQString(error.description);
    throw Failure{message, 1};
  }

  std::shared_ptr<quvadur::ClientSession> m_session;
  std::map<QString, ObjectRef> m_objects;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString service = QLatin1String(automation::bus::kDefaultServiceName);
  // --service is recognised only as the very first argument, and only with a value after it.
  // Otherwise the default service name stands.
  if (args.size() >= 2 && args.first() == QLatin1String("--service")) {
    service = args.at(1);
    args = args.mid(2);
  }
  // With no commands, main prints the usage and returns 2 before connecting to anything.
  if (args.isEmpty()) {
    std::fprintf(
        stderr,
        "usage: quvadur [--service NAME] COMMAND...\n"
        "  new VAR PROGID | set VAR.PROP VALUE | get VAR.PROP | call VAR.MEMBER [VALUE...] | release VAR\n"
        "  VALUE: i2:N i4:N i8:N r4:X r8:X cy:X date:X bool:B str:TEXT null empty @VAR, '&' prefix = by "
        "reference\n");
    return 2;
  }
  auto session = quvadur::ClientSession::Connect(service);
  // An unreachable session bus ends the run with 1 before any command runs.
  if (!session->IsConnected()) {
    std::fprintf(stderr, "quvadur: no session bus\n");
    return 1;
  }
  try {
    // The Script is a temporary, so it and the objects it holds are released before main returns,
    // on success and on a thrown Failure alike.
    Script(session).Run(args);
  } catch (const Failure& failure) {
    std::fprintf(stderr, "quvadur: %s\n", failure.message.toUtf8().constData());
    return failure.code;
  }
  return 0;
}
