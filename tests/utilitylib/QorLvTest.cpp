// The list-view wrapper on the Qt list adapter offscreen, and the tray form with a recording tray.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <thread>

#include "automation/RuntimeError.h"
#include "tests/utilitylib/support/Invoker.h"
#include "tests/utilitylib/support/WidgetsApp.h"
#include "utilitylib/classes/OlvixLibrary.h"
#include "utilitylib/classes/TrayForm.h"
#include "utilitylib/forms/TreeListAdapter.h"

namespace tvxtest {
namespace {

using namespace automation;
using namespace olvix;

// Records every Add and Delete in one shared log in call order, so the checks read them by
// position.
class RecordingTray : public ITrayIcon {
 public:
  explicit RecordingTray(std::vector<NotifyIconRecord>& log) : m_log(log) {}
  void Add(const NotifyIconRecord& record) override { m_log.push_back(record); }
  void Delete(const NotifyIconRecord& record) override { m_log.push_back(record); }

 private:
  // The log belongs to the caller and must outlive the tray.
  std::vector<NotifyIconRecord>& m_log;
};

class QorLvTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureWidgetsApp(); }
  void SetUp() override { ASSERT_EQ(OlvixClasses().Create(kQorLvProgId, m_lv.object), kOk); }
  // The list view goes in by reference, through the property's put-ref form.
  void Assign() { ASSERT_EQ(m_lv.Call(u"CurLv", {Variant(WrapTreeWidget(&m_tree))}, kPropertyPutRef), kOk); }

  QTreeWidget m_tree;
  Invoker m_lv;
};

TEST_F(QorLvTest, RowsAreFilledColumnOneFirstAndReadBack) {
  const HRESULT notSet = RuntimeErrorCode(RuntimeErrorNumber::kObjectNotSet);
  EXPECT_EQ(m_lv.Raised(m_lv.Call(u"Count")), notSet) << "no list view yet";
  Assign();
  // Column 3 before any row was added has no row to write into.
  EXPECT_EQ(m_lv.Raised(m_lv.Put(u"iTem", {int32_t{1}, int32_t{3}, u"x"})), notSet)
      << "column 3 before a row";

  // Column 1 adds a row whatever the row number, 7 or 0; a higher column n writes text n-1 of the
  // row last added, whatever row is named.
  ASSERT_EQ(m_lv.Put(u"iTem", {int32_t{7}, int32_t{1}, u"kim"}), kOk);
  ASSERT_EQ(m_lv.Put(u"iTem", {int32_t{99}, int32_t{3}, u"서울"}), kOk);  // sub-item 2 of the row just added
  ASSERT_EQ(m_lv.Put(u"iTem", {int32_t{0}, int32_t{1}, u"lee"}), kOk);
  ASSERT_EQ(m_lv.Put(u"iTem", {int32_t{0}, int32_t{2}, u"30"}), kOk);
  ASSERT_EQ(m_lv.Call(u"itemSet", {u"  "}), kOk);
  ASSERT_EQ(m_tree.topLevelItemCount(), 3);
  EXPECT_EQ(m_tree.topLevelItem(0)->text(2), QString::fromUtf8("서울"));
  EXPECT_EQ(m_tree.topLevelItem(1)->text(1), "30");
  EXPECT_EQ(m_tree.topLevelItem(2)->text(0), "") << "a blank text adds a row without text";
  ASSERT_EQ(m_lv.Call(u"itemSet", {u"park"}), kOk);
  ASSERT_EQ(m_lv.Get(u"itemX"), kOk);
  EXPECT_EQ(m_lv.Call(u"Count"), kOk);
  // Count comes back as a Double.
  EXPECT_EQ(m_lv.result, Variant(4.0)) << "itemSet leaves itemX as it was";

  EXPECT_EQ(m_lv.Raised(m_lv.Call(u"cRow")), notSet) << "nothing selected";
  // Rows are counted from 1 when read, and reading a cell selects its row, which cRow then
  // reports.
  ASSERT_EQ(m_lv.Get(u"iTem", {int32_t{1}, int32_t{3}}), kOk);
  EXPECT_EQ(m_lv.result, Variant(u"서울"));
  ASSERT_EQ(m_lv.Get(u"iTem", {int32_t{2}, int32_t{1}}), kOk);
  EXPECT_EQ(m_lv.result, Variant(u"lee"));
  EXPECT_TRUE(m_tree.topLevelItem(1)->isSelected()) << "reading a cell selects its row";
  ASSERT_EQ(m_lv.Call(u"cRow"), kOk);
  EXPECT_EQ(m_lv.result, Variant(int32_t{2}));
  EXPECT_EQ(m_lv.Get(u"iTem", {int32_t{9}, int32_t{1}}), kException) << "a row out of range";

  ASSERT_EQ(m_lv.Call(u"Clear"), kOk);
  EXPECT_EQ(m_tree.topLevelItemCount(), 0);
  EXPECT_EQ(m_lv.Put(u"iTem", {int32_t{0}, int32_t{2}, u"x"}), kException) << "itemX's row is gone";
}

TEST_F(QorLvTest, TrayFormAddsTheIconWithItsTipAndTryEndRemovesIt) {
  std::vector<NotifyIconRecord> log;
  // QPointer lets the check see the form once it is deleted.
  QPointer<frmTry> form = new frmTry(std::make_unique<RecordingTray>(log));
  EXPECT_EQ(form->windowTitle(), "Form1");
  EXPECT_NEAR(form->windowOpacity(), 180 / 255.0, 0.01) << "translucent once loaded";
  form->show();
  // 80 characters go in and only 64 reach the icon's tip.
  form->TryStart(std::u16string(80, u'가'));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].flags, 7u);
  EXPECT_EQ(log[0].id, 1u);
  EXPECT_EQ(log[0].tip, std::u16string(64, u'가'));
  EXPECT_EQ(log[0].window, form->winId());
  EXPECT_FALSE(form->isVisible());
  form->TryEnd();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].flags, 2u);
  // TryEnd removes the icon and schedules the form's deletion; delivering deferred deletes here
  // runs it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull()) << "the form is dropped";
}

TEST_F(QorLvTest, TryGoShowsTheLibrarysFormOffTheGuiThreadItFails) {
  Invoker fun;
  ASSERT_EQ(OlvixClasses().Create(kQorFunProgId, fun.object), kOk);
  HRESULT offThread = kOk;
  // Off the GUI thread TryGo raises and makes no form.
  std::thread([&] { offThread = fun.Call(u"TryGo"); }).join();
  EXPECT_EQ(offThread, kException);
  EXPECT_EQ(LoadedTrayForm(), nullptr);
  ASSERT_EQ(fun.Call(u"TryGo"), kOk);
  ASSERT_NE(LoadedTrayForm(), nullptr);
  EXPECT_TRUE(LoadedTrayForm()->isVisible());
  frmTry* first = LoadedTrayForm();
  // A second call shows the form already loaded rather than a new one; cmdEnd_Click unloads it.
  ASSERT_EQ(fun.Call(u"TryGo"), kOk);
  EXPECT_EQ(LoadedTrayForm(), first) << "one form";
  first->cmdEnd_Click();
  EXPECT_EQ(LoadedTrayForm(), nullptr);
}

}  // namespace
}  // namespace tvxtest
