/*
 * Runs the sample check against a running program on a bounded worker thread and fills a
 * SampleCheckAnswer from what the client and result set report. A new bus session makes three
 * objects, fills the prescription, calls Check and reads the answer back.
 */
#include "tests/support/programs/SampleCheck.h"

#include "automation/client/NamedCalls.h"
#include "tests/check/SampleHeader.h"

namespace tvxtest {

bool CheckSampleThroughBus(RunningTarvenix& program, int boundMs, const std::function<void()>& unblock,
                           SampleCheckAnswer& answer, const std::u16string& issuer) {
  using automation::ObjectRef;
  using automation::Variant;
  return CallWithin(
      boundMs,
      [&] {
        auto session = program.Connect();
        ObjectRef client, prescription, results;
        // When any object cannot be made, the lambda returns early and `answer` keeps its
        // defaults, so code stays -1.
        if (session->CreateObject(u"QuvaDur.Client", client) != automation::kOk ||
            session->CreateObject(u"QuvaDur.Prescription", prescription) != automation::kOk ||
            session->CreateObject(u"QuvaDur.ResultSet", results) != automation::kOk)
          return;
        FillSamplePrescription(*prescription);
        if (!issuer.empty())
          quvadur::PutProperty(*prescription, u"MprscIssueAdmin", Variant(issuer));
        Variant out, saved, total, text;
        if (quvadur::CallMember(*client, u"Check", {Variant(prescription), Variant(results)}, &out) ==
            automation::kOk) {
          answer.code = out.I4();
          quvadur::GetProperty(*results, u"Totalcnt", total);
          answer.count = total.I4();
          // NextResult moves to the first result, so Message is read from it.
          quvadur::CallMember(*results, u"NextResult", {});
          quvadur::GetProperty(*results, u"Message", text);
          answer.message = text.BStr();
        }
        // Read even when Check did not answer; false when the property cannot be read.
        answer.savedLocal =
            quvadur::GetProperty(*client, u"SavedLocal", saved) == automation::kOk && saved.Bool();
      },
      unblock);
}

}  // namespace tvxtest
