// The settings window's form without the window: loading, the read-only view, the broker switch, the
// layouts, the checks and clamps of "저장 종료", what is saved and published, and the messages posted
// to the main frame; the automatic login over the test PKI.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/settings/DurCfg.h"
#include "net/certificates/CertManager.h"
#include "net/certificates/CertPassword.h"
#include "platform/text/Text.h"
#include "platform/threads/Messages.h"
#include "shell/settings/ConfigControlIds.h"
#include "shell/settings/DurConfigForm.h"
#include "tests/shell/support/ConfigFixture.h"

using namespace shell::cfgctl;
using shell::CDurConfigForm;
using shelltest::ConfigTest;
using shelltest::kUserPassword;

namespace {

// These are short names for the three messages the form posts to the main frame; the cases compare
// the posted list against them in order.
constexpr unsigned kRetry = plat::WM_RETRYCYCLE_CHANGED;
constexpr unsigned kAlimi = plat::WM_ALIMICYCLE_CHANGED;
constexpr unsigned kApplied = plat::WM_CONFIG_APPLIED;

class DurConfigFormTest : public ConfigTest {
 protected:
  // Each call replaces m_form, which destroys the previous form, so a reference returned earlier
  // is only valid until the next Open.
  CDurConfigForm& Open() {
    m_form = std::make_unique<CDurConfigForm>(Services());
    m_form->Open();
    return *m_form;
  }
  std::unique_ptr<CDurConfigForm> m_form;
};

TEST_F(DurConfigFormTest, LoadsTheControlsFromTheReloadedFiles) {
  // 99999 is past the upper end, and the control is expected to show 30000, the end it is clamped
  // to.
  SetIni("Server", "TimeOut", "99999");  // loads clamped
  // Publishing a default snapshot first is what lets the next check show that Open reloads the
  // live settings from the files.
  core::g_cfgDur.Publish(core::CDurCfg());
  CDurConfigForm& f = Open();
  EXPECT_EQ(core::g_cfgDur->m_strHost2, u"127.0.0.2") << "opening reloads the live settings";
  EXPECT_EQ(f.Text(kHost1), u"127.0.0.1");
  EXPECT_EQ(f.Text(kPort2), u"9201");
  EXPECT_EQ(f.Text(kTimeOut), u"30000");
  EXPECT_EQ(f.Text(kSyncDbClock), u"3");
  EXPECT_EQ(f.Text(kAlimiRetryCycle), u"60");
  EXPECT_EQ(f.Text(kRefDbFileName), u"m.db");
  EXPECT_EQ(f.Text(kRefDbVersion), u"0");
  EXPECT_TRUE(f.Checked(kLedOnOff));
  EXPECT_TRUE(f.Checked(kUseAlimi));
  EXPECT_FALSE(f.Checked(kBroker));
  EXPECT_FALSE(f.Enabled(kRefDbFileName));
  EXPECT_FALSE(f.Enabled(kRefDbVersion));
  // Opening the form creates the backup/download folder under the home.
  EXPECT_TRUE(std::filesystem::is_directory(m_home.file("backup/download"))) << "the folders are made";
  EXPECT_TRUE(m_messages.empty());
  EXPECT_TRUE(m_frame.posted.empty());
}

TEST_F(DurConfigFormTest, WithoutDurSettingOnlyTheTwoCheckBoxesAreSaved) {
  // With DurSetting off the form opens read-only.
  WriteSettings(false, "11112345");
  CDurConfigForm& f = Open();
  EXPECT_TRUE(f.ReadOnly());
  for (int id : {kHost1, kPort1, kBroker, kTimeOut, kCertTime, kStartCert, kLog, kWindowsStartRun,
                 kStandardResultWindow, kSyncDbClock, kSyncUser, kSendRetryCycle, kSendUser, kSendLogin,
                 kSendExitMsg, kAlimiRetryCycle, kAlimiWinTimeout, kUseAlimi, kCertAutoLogin})
    EXPECT_FALSE(f.Enabled(id)) << id;
  EXPECT_TRUE(f.Enabled(kLedOnOff));
  EXPECT_TRUE(f.Enabled(kOldVio));
  EXPECT_FALSE(f.Visible(kOk));
  EXPECT_EQ(f.Caption(kCancel), u"확인");

  f.SetText(kHost1, u"changed.example");
  f.SetChecked(kLog, true);
  f.SetChecked(kLedOnOff, false);
  f.SetChecked(kOldVio, true);
  // In the read-only view, cancelling saves only LEDONOFF and OldVio. The Host1 and Log edits made
  // above are dropped, as the next checks show.
  f.OnCancel();
  EXPECT_EQ(Ini("Option", "LEDONOFF"), "0");
  EXPECT_EQ(Ini("Option", "OldVio"), "1");
  EXPECT_EQ(Ini("Server", "Host1"), "127.0.0.1");
  EXPECT_EQ(Ini("Log", "Log"), "0");
  EXPECT_EQ(core::g_cfgDur->m_bOldVio, 1) << "published";
  EXPECT_TRUE(m_frame.posted.empty());

  // With DurSetting on, cancelling saves nothing.
  WriteSettings(true, "11112345");
  CDurConfigForm& g = Open();
  EXPECT_EQ(g.Caption(kCancel), u"취소");
  EXPECT_TRUE(g.Visible(kOk));
  const std::string before = m_home.read("tarvenix.ini");
  g.SetChecked(kLedOnOff, false);
  g.OnCancel();
  EXPECT_EQ(m_home.read("tarvenix.ini"), before);
}

TEST_F(DurConfigFormTest, TheBrokerSwitchChoosesWhichServerFieldsCanBeChanged) {
  CDurConfigForm& f = Open();
  auto enabled = [&](std::vector<int> ids) {
    std::vector<bool> out;
    for (int id : ids)
      out.push_back(f.Enabled(id));
    return out;
  };
  const std::vector<int> servers = {kHost1, kPort1, kHost2, kPort2};
  const std::vector<int> broker = {kBroHost1, kBroPort1};
  EXPECT_EQ(enabled(servers), std::vector<bool>(4, true));
  EXPECT_EQ(enabled(broker), std::vector<bool>(2, false));
  f.SetChecked(kBroker, true);
  // The enabled states change only when OnSettingChanged runs, which the test calls after each
  // SetChecked.
  f.OnSettingChanged();
  EXPECT_EQ(enabled(servers), std::vector<bool>(4, false));
  EXPECT_EQ(enabled(broker), std::vector<bool>(2, true));
  f.SetChecked(kBroker, false);
  f.OnSettingChanged();
  EXPECT_EQ(enabled(servers), std::vector<bool>(4, true));
}

TEST_F(DurConfigFormTest, AnInstitutionCodeWithNineInTheThirdPlaceOpensTheCompactLayout) {
  const struct {
    const char* code;
    CDurConfigForm::Layout layout;
  } cases[] = {{"11912345", CDurConfigForm::Layout::Compact},
               {"11112345", CDurConfigForm::Layout::Full},
               {"91112345", CDurConfigForm::Layout::Full},
               {"", CDurConfigForm::Layout::Full}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    SetSched("SyncDB", "AdminCode", c.code);
    CDurConfigForm& f = Open();
    EXPECT_EQ(f.CurrentLayout(), c.layout);
    const bool compact = c.layout == CDurConfigForm::Layout::Compact;
    EXPECT_EQ(f.Visible(kFullMenu), compact);
    EXPECT_FALSE(f.Checked(kFullMenu));
    EXPECT_EQ(f.Visible(kOldVio), !compact);
    EXPECT_EQ(f.Visible(kCertAutoLogin), !compact);
  }
  // "전체 메뉴 보기" switches between the two and stays at hand.
  SetSched("SyncDB", "AdminCode", "11912345");
  CDurConfigForm& f = Open();
  f.SetChecked(kFullMenu, true);
  // OnFullMenu applies the switch, so the switch stays visible in both layouts, unlike kOldVio.
  f.OnFullMenu();
  EXPECT_EQ(f.CurrentLayout(), CDurConfigForm::Layout::Full);
  EXPECT_TRUE(f.Visible(kFullMenu));
  EXPECT_TRUE(f.Visible(kOldVio));
  f.SetChecked(kFullMenu, false);
  f.OnFullMenu();
  EXPECT_EQ(f.CurrentLayout(), CDurConfigForm::Layout::Compact);
  EXPECT_FALSE(f.Visible(kOldVio));
}

TEST_F(DurConfigFormTest, OkChecksClampsSavesAndPostsInOrder) {
  struct Case {
    const char* name;
    std::function<void(CDurConfigForm&)> edit;
    // A null message means the case is expected to save; otherwise this is the one refusal shown,
    // and both files must stay unchanged.
    const char16_t* message;  // the refusal, or null: saved
    std::vector<unsigned> posted;
    std::vector<std::tuple<const char*, const char*, const char*, std::string>>
        files;  // file, section, key, value
  };
  // For each case, OnOK's result, the posted messages in order and the saved values are checked.
  // Past the range, most numbers are clamped, but an out-of-range sync hour or port is refused.
  const std::vector<Case> cases = {
      {"nothing changed",
       [](CDurConfigForm&) {},
       nullptr,
       {kApplied},
       {{"ini", "Server", "Host1", "127.0.0.1"}}},
      {"SyncDB_Clock 24",
       [](CDurConfigForm& f) { f.SetText(kSyncDbClock, u"24"); },
       CDurConfigForm::kSyncClockText,
       {},
       {}},
      {"SyncDB_Clock 23",
       [](CDurConfigForm& f) { f.SetText(kSyncDbClock, u"23"); },
       nullptr,
       {kApplied},
       {{"ini", "Option", "SyncDB_Clock", "23"}}},
      {"SyncDB_Clock 0",
       [](CDurConfigForm& f) { f.SetText(kSyncDbClock, u"0"); },
       nullptr,
       {kApplied},
       {{"ini", "Option", "SyncDB_Clock", "0"}}},
      {"SyncDB_Clock far beyond 32 bits",
       [](CDurConfigForm& f) { f.SetText(kSyncDbClock, u"99999999999"); },
       CDurConfigForm::kSyncClockText,
       {},
       {}},
      {"clamps",
       [](CDurConfigForm& f) {
         // 100 is clamped up to 5000, 60000 is clamped down to 30000, and 1 is clamped up to 3.
         f.SetText(kTimeOutConnect, u"100");
         f.SetText(kTimeOut, u"60000");
         f.SetText(kAlimiWinTimeout, u"1");
       },
       nullptr,
       {kApplied},
       {{"ini", "Server", "TimeOut_Connect", "5000"},
        {"ini", "Server", "TimeOut", "30000"},
        {"sched", "Alimi", "AlimiWinTimeout", "3"}}},
      {"upper clamps",
       [](CDurConfigForm& f) {
         f.SetText(kTimeOutConnect, u"20001");
         f.SetText(kAlimiWinTimeout, u"31");
       },
       nullptr,
       {kApplied},
       {{"ini", "Server", "TimeOut_Connect", "20000"}, {"sched", "Alimi", "AlimiWinTimeout", "30"}}},
      {"only the notice period",
       [](CDurConfigForm& f) { f.SetText(kAlimiRetryCycle, u"90"); },
       nullptr,
       {kAlimi, kApplied},
       {{"sched", "Alimi", "RetryCycle", "90"}}},
      {"a notice period below the range is saved clamped",
       [](CDurConfigForm& f) { f.SetText(kAlimiRetryCycle, u"5"); },
       nullptr,
       {kApplied},
       {{"sched", "Alimi", "RetryCycle", "60"}}},
      {"only the resend period",
       [](CDurConfigForm& f) { f.SetText(kSendRetryCycle, u"0"); },
       nullptr,
       {kRetry, kApplied},
       {{"sched", "SendDur", "RetryCycle", "1"}}},
      {"both periods",
       [](CDurConfigForm& f) {
         f.SetText(kSendRetryCycle, u"31");
         f.SetText(kAlimiRetryCycle, u"121");
       },
       nullptr,
       {kRetry, kAlimi, kApplied},
       {{"sched", "SendDur", "RetryCycle", "30"}, {"sched", "Alimi", "RetryCycle", "120"}}},
      {"notices turned off while their period changes",
       [](CDurConfigForm& f) {
         f.SetChecked(kUseAlimi, false);
         f.SetText(kAlimiRetryCycle, u"90");
       },
       nullptr,
       {kApplied},
       {{"sched", "Alimi", "UseAlimi", "0"}, {"sched", "Alimi", "RetryCycle", "90"}}},
      {"port 0", [](CDurConfigForm& f) { f.SetText(kPort1, u"0"); }, CDurConfigForm::kPortText, {}, {}},
      {"port 65536",
       [](CDurConfigForm& f) { f.SetText(kPort2, u"65536"); },
       CDurConfigForm::kPortText,
       {},
       {}},
      {"port 65535 and 1",
       [](CDurConfigForm& f) {
         f.SetText(kPort1, u"65535");
         f.SetText(kPort2, u"1");
       },
       nullptr,
       {kApplied},
       {{"ini", "Server", "Port1", "65535"}, {"ini", "Server", "Port2", "1"}}},
      {"broker without a port",
       [](CDurConfigForm& f) {
         f.SetChecked(kBroker, true);
         f.OnSettingChanged();
       },
       CDurConfigForm::kPortText,
       {},
       {}},
      {"broker with a port; the unused server ports are not checked",
       [](CDurConfigForm& f) {
         // The server port is emptied while the broker is on; it is saved as 0 and not checked,
         // because only the broker port is in use.
         f.SetText(kPort1, u"");
         f.SetChecked(kBroker, true);
         f.OnSettingChanged();
         f.SetText(kBroPort1, u"8080");
       },
       nullptr,
       {kApplied},
       {{"ini", "Broker", "Broker", "1"},
        {"ini", "Broker", "BRO_Port1", "8080"},
        {"ini", "Server", "Port1", "0"}}},
      {"switches and texts",
       [](CDurConfigForm& f) {
         f.SetText(kHost2, u"dur.example.kr");
         f.SetText(kCertTime, u"30");
         f.SetChecked(kLog, true);
         f.SetChecked(kWindowsStartRun, true);
         f.SetChecked(kSendExitMsg, false);
         // The institution code is expected in Sched.ini after any save, even though these edits
         // leave it untouched.
         f.SetChecked(kSyncUser, false);
       },
       nullptr,
       {kApplied},
       {{"ini", "Server", "Host2", "dur.example.kr"},
        {"ini", "Option", "Cert_Time", "30"},
        {"ini", "Log", "Log", "1"},
        {"ini", "Option", "Windows_Start_Run", "1"},
        {"sched", "SendDur", "ExitMsg", "0"},
        {"sched", "SyncDB", "User", "0"},
        {"sched", "SyncDB", "AdminCode", "11112345"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from freshly written files and a new form, and clears what opening posted,
    // so the checks see only this OnOK.
    WriteSettings(true, "11112345");
    CDurConfigForm& f = Open();
    m_frame.posted.clear();
    m_messages.clear();
    // The notice timer is preset to 180000 ms. A remaining 6000 then shows that the save re-armed
    // it, and -1 shows that it was left unset with notices off.
    m_frame.timers.SetTimer(shell::kTimerPeriodAlimi, 180000);
    const std::string ini = m_home.read("tarvenix.ini");
    const std::string sched = m_home.read("Sched.ini");
    c.edit(f);
    // OnOK returns true only when it saved.
    const bool saved = f.OnOK();
    EXPECT_EQ(saved, c.message == nullptr);
    EXPECT_EQ(m_frame.posted, c.posted);
    if (c.message) {
      EXPECT_EQ(m_messages, std::vector<std::u16string>{c.message});
      EXPECT_EQ(m_home.read("tarvenix.ini"), ini) << "nothing saved";
      EXPECT_EQ(m_home.read("Sched.ini"), sched) << "nothing saved";
    } else {
      EXPECT_TRUE(m_messages.empty());
      // Saved with notices on, the next fetch comes 6 s later (a changed period, posted above, follows
      // when the frame takes the message); turned off, none.
      EXPECT_EQ(m_frame.timers.Remaining(shell::kTimerPeriodAlimi), f.Checked(kUseAlimi) ? 6000 : -1);
    }
    // "ini" selects tarvenix.ini and any other name selects Sched.ini; the expected value is given
    // as text.
    for (const auto& [file, section, key, value] : c.files)
      EXPECT_EQ(std::string(file) == "ini" ? Ini(section, key) : Sched(section, key), value)
          << section << key;
  }
}

// The number boxes keep the ranges of the settings' key table: a value past either end is saved as
// that end (what a load of the file would make of it), and the sync hour past its range is refused.
TEST_F(DurConfigFormTest, TheNumberBoxesTakeTheirRangesFromTheKeyTable) {
  const struct {
    int id;
    const char* file;
    const char* section;
    const char* key;
  } boxes[] = {
      {kTimeOutConnect, "ini", "Server", "TimeOut_Connect"},
      {kTimeOut, "ini", "Server", "TimeOut"},
      {kSendRetryCycle, "sched", "SendDur", "RetryCycle"},
      {kAlimiRetryCycle, "sched", "Alimi", "RetryCycle"},
      {kAlimiWinTimeout, "sched", "Alimi", "AlimiWinTimeout"},
  };
  // Each call rewrites the files, clears the messages and opens a new form, so every typed value
  // is checked against the same starting state.
  auto type = [&](int id, long long value) {
    WriteSettings(true, "11112345");
    m_messages.clear();
    CDurConfigForm& f = Open();
    f.SetText(id, plat::Utf8ToUtf16(std::to_string(value)));
    return f.OnOK();
  };
  for (const auto& box : boxes) {
    SCOPED_TRACE(std::string(box.section) + "." + box.key);
    const std::optional<core::SettingRange> range = core::CDurCfg::KeyRange(box.section, box.key);
    ASSERT_TRUE(range);
    // A value one past either end is saved as that end. If the table gives TimeOut_Connect 5000 to
    // 20000, as the clamp cases above expect, typing 4999 saves 5000 and typing 20001 saves 20000.
    const std::pair<long long, long long> ends[] = {{range->low - 1, range->low},
                                                    {range->low, range->low},
                                                    {range->high, range->high},
                                                    {range->high + 1, range->high}};
    for (const auto& [typed, saved] : ends) {
      ASSERT_TRUE(type(box.id, typed)) << typed;
      const std::string value =
          std::string(box.file) == "ini" ? Ini(box.section, box.key) : Sched(box.section, box.key);
      EXPECT_EQ(value, std::to_string(saved)) << typed;
    }
  }

  const std::optional<core::SettingRange> hours = core::CDurCfg::KeyRange("Option", "SyncDB_Clock");
  ASSERT_TRUE(hours);
  // Both ends of the sync hour are saved as typed, but one past the top is refused with
  // kSyncClockText instead of being clamped.
  for (long long hour : {hours->low, hours->high}) {
    EXPECT_TRUE(type(kSyncDbClock, hour)) << hour;
    EXPECT_EQ(Ini("Option", "SyncDB_Clock"), std::to_string(hour));
  }
  EXPECT_FALSE(type(kSyncDbClock, hours->high + 1));
  EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kSyncClockText});
}

TEST_F(DurConfigFormTest, OkPublishesANewSnapshotOverTheLiveOneAndTurningNoticesOnFetchesSoon) {
  // Notices start off, so turning them on below counts as a change.
  SetSched("Alimi", "UseAlimi", "0");
  CDurConfigForm& f = Open();
  const auto before = core::g_cfgDur.Get();
  // Something else publishes while the window is open: the window keeps what it does not own.
  core::g_cfgDur.Update([](core::CDurCfg& cfg) {
    cfg.m_alimi.LastMsgNo = u"00000000042";
    return true;
  });
  f.SetText(kHost1, u"sync.example.kr");
  f.SetChecked(kUseAlimi, true);
  ASSERT_TRUE(f.OnOK());
  // The notice period stays: the frame is not asked to arm it, and the fetch comes 6 s after the save.
  EXPECT_EQ(m_frame.posted, (std::vector<unsigned>{kApplied}));
  // The period itself is unchanged, so only kApplied is posted, and the notice timer is set to
  // fetch 6000 ms after the save.
  EXPECT_EQ(m_frame.timers.Remaining(shell::kTimerPeriodAlimi), 6000);
  const auto after = core::g_cfgDur.Get();
  // A save publishes a new snapshot; the old one stays readable through `before` and unchanged.
  EXPECT_NE(after, before);
  EXPECT_EQ(after->m_strHost1, u"sync.example.kr");
  EXPECT_TRUE(after->m_alimi.UseAlimi);
  EXPECT_EQ(after->m_alimi.LastMsgNo, u"00000000042");
  EXPECT_EQ(before->m_strHost1, u"127.0.0.1") << "the old snapshot is left as it was";
}

TEST_F(DurConfigFormTest, ASettingsFileThatCannotBeWrittenIsReportedAndNothingIsPublished) {
  CDurConfigForm& f = Open();
  std::filesystem::remove(m_home.file("Sched.ini"));
  // A directory in place of Sched.ini makes its write fail, so OnOK must report kSaveFailedText
  // and leave the published snapshot pointer the same.
  std::filesystem::create_directory(m_home.file("Sched.ini"));
  const auto before = core::g_cfgDur.Get();
  f.SetText(kAlimiRetryCycle, u"90");
  EXPECT_FALSE(f.OnOK());
  EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kSaveFailedText});
  EXPECT_EQ(core::g_cfgDur.Get(), before);
  EXPECT_TRUE(m_frame.posted.empty());
}

// One save writes both settings files or neither: a file that may not be written (or that fails while
// it is written) leaves the other as it was, and nothing is published or posted.
TEST_F(DurConfigFormTest, TheTwoSettingsFilesAreSavedBothOrNeither) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void(const std::string& ini, const std::string& sched)> refuse;
  } cases[] = {
      {"tarvenix.ini is read-only",
       [](const std::string& ini, const std::string&) {
         // Only read bits are left, so tarvenix.ini cannot be written by its owner.
         fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read);
       }},
      {"Sched.ini is read-only",
       [](const std::string&, const std::string& sched) {
         fs::permissions(sched, fs::perms::owner_read | fs::perms::group_read);
       }},
      {"Sched.ini fails while it is written",
       [](const std::string&, const std::string& sched) {
         fs::remove(sched);
         // A directory with the file's name lets the refusal happen only while the file is
         // written.
         fs::create_directory(sched);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSettings(true, "11112345");
    m_messages.clear();
    m_frame.posted.clear();
    CDurConfigForm& f = Open();
    // The file is refused after Open, so loading still succeeds and only the save meets the
    // failure.
    c.refuse(m_home.file("tarvenix.ini"), m_home.file("Sched.ini"));
    const std::string ini = m_home.read("tarvenix.ini");
    // In the directory case there is no content to compare, so only the regular-file cases check
    // Sched.ini's bytes.
    const bool schedIsFile = fs::is_regular_file(m_home.file("Sched.ini"));
    const std::string sched = schedIsFile ? m_home.read("Sched.ini") : std::string();
    const auto before = core::g_cfgDur.Get();
    // Host1 belongs to tarvenix.ini and RetryCycle to Sched.ini, so both files have something to
    // write.
    f.SetText(kHost1, u"sync.example.kr");
    f.SetText(kAlimiRetryCycle, u"90");
    EXPECT_FALSE(f.OnOK());
    EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kSaveFailedText});
    EXPECT_EQ(m_home.read("tarvenix.ini"), ini);
    if (schedIsFile) {
      EXPECT_EQ(m_home.read("Sched.ini"), sched);
    }
    EXPECT_EQ(core::g_cfgDur.Get(), before);
    EXPECT_TRUE(m_frame.posted.empty());
    // The directory is removed or owner write is restored, so that the next case's WriteSettings
    // can write both files.
    for (const char* file : {"tarvenix.ini", "Sched.ini"}) {
      if (fs::is_directory(m_home.file(file)))
        fs::remove(m_home.file(file));
      else
        fs::permissions(m_home.file(file), fs::perms::owner_read | fs::perms::owner_write);
    }
  }
}

// ---------------------------------------------------------------- the automatic login

std::string Decrypted(const net::CCertManager& manager, const std::string& saved) {
  // Returns the plaintext, or a marker string when decryption fails, so a mismatch shows up as an
  // unequal value.
  net::SecretString password;
  if (!net::DecryptCertPassword(*manager.Toolkit(), saved, password, manager.SavedPasswordKeyPath()))
    return "<undecryptable>";
  return std::string(password.view());
}

TEST_F(DurConfigFormTest, ANewlyTypedPasswordIsCheckedEncryptedAndSaved) {
  // The picker is scripted with the user certificate and its password; RunCertIf returning 0
  // leaves the manager signed in before the form opens.
  m_picker.tries = {{m_userCert, kUserPassword}};
  ASSERT_EQ(m_manager->RunCertIf(), 0);
  ASSERT_TRUE(m_manager->IsSigned());

  CDurConfigForm& f = Open();
  // With the automatic login off, the password box and the certificate button are disabled and the
  // login period is enabled.
  EXPECT_FALSE(f.Enabled(kCertPassword));
  EXPECT_FALSE(f.Enabled(kSelectCertificate));
  EXPECT_TRUE(f.Enabled(kCertTime));
  f.SetChecked(kCertAutoLogin, true);
  f.OnCertAutoLogin();
  EXPECT_TRUE(f.Enabled(kCertPassword));
  EXPECT_TRUE(f.Enabled(kSelectCertificate));
  EXPECT_FALSE(f.Enabled(kCertTime)) << "the login period does not apply to the automatic login";

  // Without a certificate, and with the selection cancelled.
  EXPECT_FALSE(f.OnOK());
  m_picker.tries.clear();
  f.OnSelectCertificate();
  EXPECT_EQ(m_messages, (std::vector<std::u16string>{CDurConfigForm::kNoCertificateText,
                                                     CDurConfigForm::kNoCertPathText}));
  EXPECT_EQ(f.Text(kCertPath), u"");

  m_picker.tries = {{m_secondCert, kUserPassword}};
  f.OnSelectCertificate();
  // The form asks the picker only to choose, so the password is taken from the form's box.
  EXPECT_EQ(m_picker.lastOptions.mode, net::CertSelectorOptions::Mode::ChooseOnly)
      << "no password in the window";
  EXPECT_EQ(f.Text(kCertPath), plat::Utf8ToUtf16(m_secondCert));
  EXPECT_TRUE(m_manager->IsSigned()) << "choosing is not a login";

  // A wrong password: said, the box emptied, nothing saved.
  m_messages.clear();
  const std::string ini = m_home.read("tarvenix.ini");
  // The user password does not open the second certificate: OnOK refuses, clears the typed
  // password and leaves tarvenix.ini as it was.
  ASSERT_TRUE(f.SetPassword(kUserPassword));
  EXPECT_FALSE(f.OnOK());
  EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kWrongPasswordText});
  EXPECT_FALSE(f.HasTypedPassword());
  EXPECT_EQ(m_home.read("tarvenix.ini"), ini);

  // The right one, with blanks around it.
  m_messages.clear();
  // Leading and trailing blanks around the password are ignored.
  ASSERT_TRUE(f.SetPassword(std::string(" ") + shelltest::kSecondPassword + "\t"));
  EXPECT_TRUE(f.OnOK());
  EXPECT_TRUE(m_messages.empty());
  EXPECT_EQ(m_frame.posted, std::vector<unsigned>{kApplied});
  EXPECT_EQ(Ini("Option", "UseCertAutoLogin"), "1");
  EXPECT_EQ(Ini("Option", "ComCertPath"), m_secondCert);
  EXPECT_EQ(Ini("Option", "ComKeyPath"), KeyOf(m_secondCert));
  EXPECT_EQ(Decrypted(*m_manager, Ini("Option", "ComKeyPW")), shelltest::kSecondPassword);
  // The key file that protects the saved password is readable and writable by its owner only.
  EXPECT_EQ(
      std::filesystem::status(m_manager->SavedPasswordKeyPath()).permissions() & std::filesystem::perms::all,
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto cfg = core::g_cfgDur.Get();
  EXPECT_EQ(cfg->m_bUseCertAutoLogin, 1);
  EXPECT_EQ(cfg->m_strComCertPath, m_secondCert);
  EXPECT_EQ(cfg->m_strComKeyPW, Ini("Option", "ComKeyPW"));
  EXPECT_FALSE(f.HasTypedPassword());
  EXPECT_TRUE(f.KeepsSavedPassword());
  // The save signs the manager out, so the next login uses the newly saved certificate.
  EXPECT_FALSE(m_manager->IsSigned()) << "the next protected request logs in with the new choice";
  EXPECT_EQ(m_manager->RunCertIf(), 0) << "and it does, automatically";
}

// A saved certificate that has expired since, or whose validity period has not begun: a newly typed
// password is not taken, and the user is told why, as the selection window would (for one not valid
// yet, to check the computer's clock).
TEST_F(DurConfigFormTest, APasswordForACertificateOutsideItsPeriodIsRefusedWithTheWindowsWords) {
  // This installs a user certificate whose validity period starts in the future.
  const std::string notYetValid = m_pki.InstallUser(Npki(), "zfuture", m_pki.futureUser, "x");
  const struct {
    const char* what;
    std::string cert;
    std::u16string message;
  } cases[] = {
      {"expired", m_expiredCert, CDurConfigForm::kExpiredCertText},
      {"not valid yet", notYetValid, plat::Utf8ToUtf16(net::CCertManager::kNotYetValidCertText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_messages.clear();
    SaveAutoLogin(c.cert, Encrypted("x"));
    CDurConfigForm& f = Open();
    const std::string ini = m_home.read("tarvenix.ini");
    // The password is the one the key was saved with, yet OnOK refuses it because of the validity
    // period, and the file is left unchanged.
    ASSERT_TRUE(f.SetPassword("x"));
    EXPECT_FALSE(f.OnOK());
    EXPECT_EQ(m_messages, std::vector<std::u16string>{c.message});
    EXPECT_EQ(m_home.read("tarvenix.ini"), ini);
  }
}

TEST_F(DurConfigFormTest, TheSavedPasswordIsNeverShownAndStaysUntilANewOneIsTyped) {
  const std::string saved = Encrypted(kUserPassword);
  SaveAutoLogin(m_userCert, saved);
  CDurConfigForm& f = Open();
  EXPECT_TRUE(m_messages.empty());
  EXPECT_TRUE(f.Checked(kCertAutoLogin));
  EXPECT_EQ(f.Text(kCertPath), plat::Utf8ToUtf16(m_userCert));
  // The form reports that it keeps the saved password while the box stays empty; the ciphertext is
  // never put in the box.
  EXPECT_TRUE(f.KeepsSavedPassword());
  EXPECT_FALSE(f.HasTypedPassword());
  EXPECT_EQ(f.Text(kCertPassword), u"");
  EXPECT_TRUE(f.Enabled(kCertPassword));
  EXPECT_FALSE(f.Enabled(kCertTime));

  // Left empty, the saved password stays as it is.
  EXPECT_TRUE(f.OnOK());
  EXPECT_EQ(Ini("Option", "ComKeyPW"), saved);
  EXPECT_EQ(Ini("Option", "ComCertPath"), m_userCert);

  // Another certificate needs its own password.
  m_picker.tries = {{m_secondCert, kUserPassword}};
  // Choosing another certificate drops the saved password, so an empty box is now checked against
  // that certificate and refused, and the saved path stays the old one.
  f.OnSelectCertificate();
  EXPECT_FALSE(f.KeepsSavedPassword());
  m_messages.clear();
  EXPECT_FALSE(f.OnOK());
  EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kWrongPasswordText});
  EXPECT_EQ(Ini("Option", "ComCertPath"), m_userCert);

  // Turned off: the options are emptied.
  f.SetChecked(kCertAutoLogin, false);
  // Turning the automatic login off clears the path; the next save empties all four
  // automatic-login options and publishes the flag as 0.
  f.OnCertAutoLogin();
  EXPECT_EQ(f.Text(kCertPath), u"");
  EXPECT_TRUE(f.Enabled(kCertTime));
  EXPECT_TRUE(f.OnOK());
  EXPECT_EQ(Ini("Option", "UseCertAutoLogin"), "0");
  EXPECT_EQ(Ini("Option", "ComCertPath"), "");
  EXPECT_EQ(Ini("Option", "ComKeyPath"), "");
  EXPECT_EQ(Ini("Option", "ComKeyPW"), "");
  EXPECT_EQ(core::g_cfgDur->m_bUseCertAutoLogin, 0);
}

TEST_F(DurConfigFormTest, AnUndecryptableSavedPasswordIsReportedAndAFailedEncryptionStoresNothing) {
  // This saved value cannot be decrypted, and the form reports that when it opens.
  SaveAutoLogin(m_userCert, "bm90IHRoZSBzYXZlZCBwYXNzd29yZA==");
  CDurConfigForm& f = Open();
  EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kDecryptFailedText});
  EXPECT_FALSE(f.KeepsSavedPassword());

  // "저장 종료" then checks the empty password box, which does not open the key.
  m_messages.clear();
  const std::string ini = m_home.read("tarvenix.ini");
  // With no saved password kept, the empty box is checked and refused, and nothing is written.
  EXPECT_FALSE(f.OnOK());
  EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kWrongPasswordText});
  EXPECT_EQ(m_home.read("tarvenix.ini"), ini);

  // The installation's key cannot be had: the password is not stored, the other settings are.
  std::filesystem::create_directory(m_manager->SavedPasswordKeyPath());
  m_messages.clear();
  f.SetText(kHost1, u"sync.example.kr");
  ASSERT_TRUE(f.SetPassword(kUserPassword));
  EXPECT_TRUE(f.OnOK());
  EXPECT_EQ(m_messages, std::vector<std::u16string>{CDurConfigForm::kEncryptFailedText});
  EXPECT_EQ(Ini("Option", "ComKeyPW"), "bm90IHRoZSBzYXZlZCBwYXNzd29yZA==");
  EXPECT_EQ(Ini("Server", "Host1"), "sync.example.kr");
  EXPECT_EQ(m_frame.posted, std::vector<unsigned>{kApplied});
}

}  // namespace
