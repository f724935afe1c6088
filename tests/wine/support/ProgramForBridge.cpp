/*
 * Sets up the tarvenix program that a bridge test talks to, with a scripted service as its broker
 * that answers N0100 with echoed findings, and builds the word list of the sample check that both
 * the native and the Windows clients run. Released and WaitForReleased read the program's count of
 * final releases, so a test compares that count before and after a run to see objects freed.
 */
#include "tests/wine/support/ProgramForBridge.h"

#include "platform/text/Text.h"
#include "tests/check/SampleHeader.h"

namespace tvxtest {

ProgramForBridge::ProgramForBridge() {
  service.Script().On("N0100", EchoedFindings());
  program.UseBroker(service.Port());
  program.SetIni("tarvenix.ini", "Option", "Standard_Result_Window", "0");
  program.SetIni("tarvenix.ini", "Log", "Log", "1");
  program.SetIni("tarvenix.ini", "Log", "Debug", "1");
}

int ProgramForBridge::Released() const {
  return program.FinalReleases();
}

bool ProgramForBridge::WaitForReleased(int count, int boundMs) const {
  return program.WaitForFinalReleases(count, boundMs);
}

std::vector<std::string> SampleCheckCommands(const std::string& integer) {
  std::vector<std::string> commands{"new", "c", "QuvaDur.Client",   "new", "p", "QuvaDur.Prescription",
                                    "new", "r", "QuvaDur.ResultSet"};
  for (const auto& [name, value] : kSampleHeader)
    commands.insert(commands.end(),
                    {"set", "p." + plat::Utf16ToUtf8(name), "str:" + plat::Utf16ToUtf8(value)});
  // Each AddMedicine call takes 13 words: the call, the member and 11 arguments, which the script
  // test relies on. `integer` prefixes the first and eighth arguments, so "i2" gives i2:3.
  for (const auto& [medicine, ingredient] : {std::pair{"641900010", "111001ATB"}, {"642100020", "222001ATB"}})
    commands.insert(commands.end(), {"call", "p.AddMedicine", integer + ":3", medicine, "약", ingredient,
                                     "성분", "r4:1", "r4:3", integer + ":3", "A", "1", "str:"});
  commands.insert(commands.end(), {"call", "c.Check", "@p", "@r", "get", "c.LastErrorMsg", "get",
                                   "c.SavedLocal", "get", "r.Totalcnt"});
  // Three NextResult rounds, each followed by reads of six properties.
  for (int i = 0; i < 3; ++i)
    commands.insert(commands.end(), {"call", "r.NextResult", "get", "r.ExamTypeCD", "get", "r.Level", "get",
                                     "r.Type", "get", "r.MedcNMA", "get", "r.MedcNMB", "get", "r.Message"});
  return commands;
}

}  // namespace tvxtest
