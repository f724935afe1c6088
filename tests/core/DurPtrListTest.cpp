/*
 * Tests CDurPtrList, a list that owns its elements through unique_ptr, has position-based access,
 * and keeps an internal cursor moved by Rewind and Next. TracedRecord appends its name to a shared
 * vector when deleted, so tests can check which elements the list destroyed and in what order. The
 * fixture's list deletes its elements through RemoveAll in its destructor. The tests cover
 * deletion by RemoveAll and by scope end, cursor moves around null elements and removals, two-way
 * walks, insertion and replacement by position.
 */
#include "core/records/DurPtrList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace core;

namespace {

// Elements are records deleted through their base class; the log shows which ones were deleted.
struct Record {
  // The virtual destructor lets the list delete through Record* and still run TracedRecord's
  // destructor.
  virtual ~Record() = default;
};

struct TracedRecord : Record {
  TracedRecord(std::string name, std::vector<std::string>& deleted)
      : name(std::move(name)), deleted(deleted) {}
  ~TracedRecord() override { deleted.push_back(name); }
  std::string name;
  // A reference, so the vector must outlive every record that points to it.
  std::vector<std::string>& deleted;
};

class RecordList : public CDurPtrList<Record> {
 public:
  ~RecordList() override { RemoveAll(); }
};

class DurPtrListTest : public testing::Test {
 protected:
  Record* Add(const std::string& name) {
    // AddTail returns the new node's position. GetAt gives a raw pointer the list still owns.
    return m_list.GetAt(m_list.AddTail(std::make_unique<TracedRecord>(name, m_deleted)));
  }
  std::string NameOf(Record* record) const {
    // The cast holds because every non-null element added by these tests is a TracedRecord.
    return record ? static_cast<TracedRecord*>(record)->name : "<null>";
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // GetNext returns the element at pos and advances pos; the walk ends when pos becomes null.
    for (auto pos = m_list.GetHeadPosition(); pos;) {
      names.push_back(NameOf(m_list.GetNext(pos)));
    }
    return names;
  }

  // Declared before m_list, so it is destroyed after the list has deleted its records into it.
  std::vector<std::string> m_deleted;
  RecordList m_list;
};

TEST_F(DurPtrListTest, RemoveAllAndDestructionDeleteEveryElementInOrder) {
  Add("a");
  Add("b");
  m_list.RemoveAll();
  EXPECT_EQ(m_deleted, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(m_list.IsEmpty());
  EXPECT_EQ(m_list.Next(), nullptr);

  std::vector<std::string> gone;
  {
    CDurPtrList<Record> scoped;
    scoped.AddTail(std::make_unique<TracedRecord>("x", gone));
    // A null element is skipped when the list deletes its contents; x and y are still deleted in
    // order.
    scoped.AddTail(nullptr);
    scoped.AddTail(std::make_unique<TracedRecord>("y", gone));
  }
  EXPECT_EQ(gone, (std::vector<std::string>{"x", "y"}));
}

TEST_F(DurPtrListTest, CursorWalksFromTheFirstElementAndStopsAtTheEnd) {
  EXPECT_EQ(m_list.Next(), nullptr);  // a new list's cursor holds no position
  m_list.Rewind();
  EXPECT_EQ(m_list.Next(), nullptr);  // an empty list has nothing to rewind to

  Record* a = Add("a");
  Record* b = Add("b");
  EXPECT_EQ(m_list.Next(), nullptr);  // adding does not move the cursor
  m_list.Rewind();
  EXPECT_EQ(m_list.Next(), a);
  EXPECT_EQ(m_list.Next(), b);
  EXPECT_EQ(m_list.Next(), nullptr);
  EXPECT_EQ(m_list.Next(), nullptr);
}

// Next returns null for a null element yet still advances, so a null result alone does not mean
// the end.
TEST_F(DurPtrListTest, NullElementReadsAsNullWhileTheCursorMovesPastIt) {
  Add("a");
  m_list.AddTail(nullptr);
  Record* c = Add("c");
  m_list.Rewind();
  m_list.Next();
  EXPECT_EQ(m_list.Next(), nullptr);
  EXPECT_EQ(m_list.Next(), c);
}

TEST_F(DurPtrListTest, RemovingTheCursorsElementMovesTheCursorOn) {
  Add("a");
  Record* b = Add("b");
  Record* c = Add("c");
  m_list.Rewind();
  m_list.Next();
  EXPECT_EQ(m_list.GetAt(m_list.GetCursor()), b);

  // RemoveAt hands ownership to the caller, and the cursor that sat on b moves on to c.
  std::unique_ptr<Record> removed = m_list.RemoveAt(m_list.Find(b));
  EXPECT_EQ(removed.get(), b);
  EXPECT_TRUE(m_deleted.empty());  // the caller holds it now
  removed.reset();
  EXPECT_EQ(m_deleted, (std::vector<std::string>{"b"}));
  EXPECT_EQ(m_list.Next(), c);

  // Removing the tail while the cursor is on it leaves the cursor at the end.
  m_list.SetCursor(m_list.GetTailPosition());
  m_list.RemoveTail();
  EXPECT_EQ(m_list.Next(), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
}

TEST_F(DurPtrListTest, PositionsWalkBothWaysAndInsertAroundANode) {
  Add("b");
  Add("d");
  m_list.AddHead(std::make_unique<TracedRecord>("a", m_deleted));
  // After AddHead the list is a, b, d, so index 1 is b and c goes after it.
  m_list.InsertAfter(m_list.FindIndex(1), std::make_unique<TracedRecord>("c", m_deleted));
  m_list.InsertBefore(m_list.FindIndex(0), std::make_unique<TracedRecord>("0", m_deleted));
  EXPECT_EQ(Names(), (std::vector<std::string>{"0", "a", "b", "c", "d"}));
  EXPECT_EQ(m_list.GetCount(), 5);
  // Indexes outside 0 to GetCount()-1 give a null position.
  EXPECT_FALSE(m_list.FindIndex(5));
  EXPECT_FALSE(m_list.FindIndex(-1));
  EXPECT_EQ(NameOf(m_list.GetHead()), "0");
  EXPECT_EQ(NameOf(m_list.GetTail()), "d");

  std::vector<std::string> backwards;
  for (auto pos = m_list.GetTailPosition(); pos;) {
    backwards.push_back(NameOf(m_list.GetPrev(pos)));
  }
  EXPECT_EQ(backwards, (std::vector<std::string>{"d", "c", "b", "a", "0"}));

  // SetAt deletes the element it replaces, here b.
  m_list.SetAt(m_list.FindIndex(2), std::make_unique<TracedRecord>("B", m_deleted));
  EXPECT_EQ(m_deleted, (std::vector<std::string>{"b"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"0", "a", "B", "c", "d"}));
}

}  // namespace
