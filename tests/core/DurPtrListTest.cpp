#include "core/records/DurPtrList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace core;

namespace {

// Elements are records deleted through their base class; the log shows which ones were deleted.
struct Record {
  virtual ~Record() = default;
};

struct TracedRecord : Record {
  TracedRecord(std::string name, std::vector<std::string>& deleted)
      : name(std::move(name)), deleted(deleted) {}
  ~TracedRecord() override { deleted.push_back(name); }
  std::string name;
  std::vector<std::string>& deleted;
};

class RecordList : public CDurPtrList<Record> {
 public:
  ~RecordList() override { RemoveAll(); }
};

class DurPtrListTest : public testing::Test {
 protected:
  Record* Add(const std::string& name) {
    return list.GetAt(list.AddTail(std::make_unique<TracedRecord>(name, deleted)));
  }
  std::string NameOf(Record* record) const {
    return record ? static_cast<TracedRecord*>(record)->name : "<null>";
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (auto pos = list.GetHeadPosition(); pos;) {
      names.push_back(NameOf(list.GetNext(pos)));
    }
    return names;
  }

  std::vector<std::string> deleted;
  RecordList list;
};

TEST_F(DurPtrListTest, RemoveAllAndDestructionDeleteEveryElementInOrder) {
  Add("a");
  Add("b");
  list.RemoveAll();
  EXPECT_EQ(deleted, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.Next(), nullptr);

  std::vector<std::string> gone;
  {
    CDurPtrList<Record> scoped;
    scoped.AddTail(std::make_unique<TracedRecord>("x", gone));
    scoped.AddTail(nullptr);
    scoped.AddTail(std::make_unique<TracedRecord>("y", gone));
  }
  EXPECT_EQ(gone, (std::vector<std::string>{"x", "y"}));
}

TEST_F(DurPtrListTest, CursorWalksFromTheFirstElementAndStopsAtTheEnd) {
  EXPECT_EQ(list.Next(), nullptr);  // a new list's cursor holds no position
  list.Rewind();
  EXPECT_EQ(list.Next(), nullptr);  // an empty list has nothing to rewind to

  Record* a = Add("a");
  Record* b = Add("b");
  EXPECT_EQ(list.Next(), nullptr);  // adding does not move the cursor
  list.Rewind();
  EXPECT_EQ(list.Next(), a);
  EXPECT_EQ(list.Next(), b);
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
}

TEST_F(DurPtrListTest, NullElementReadsAsNullWhileTheCursorMovesPastIt) {
  Add("a");
  list.AddTail(nullptr);
  Record* c = Add("c");
  list.Rewind();
  list.Next();
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(list.Next(), c);
}

TEST_F(DurPtrListTest, RemovingTheCursorsElementMovesTheCursorOn) {
  Add("a");
  Record* b = Add("b");
  Record* c = Add("c");
  list.Rewind();
  list.Next();
  EXPECT_EQ(list.GetAt(list.GetCursor()), b);

  std::unique_ptr<Record> removed = list.RemoveAt(list.Find(b));
  EXPECT_EQ(removed.get(), b);
  EXPECT_TRUE(deleted.empty());  // the caller holds it now
  removed.reset();
  EXPECT_EQ(deleted, (std::vector<std::string>{"b"}));
  EXPECT_EQ(list.Next(), c);

  list.SetCursor(list.GetTailPosition());
  list.RemoveTail();
  EXPECT_EQ(list.Next(), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"a"}));
}

TEST_F(DurPtrListTest, PositionsWalkBothWaysAndInsertAroundANode) {
  Add("b");
  Add("d");
  list.AddHead(std::make_unique<TracedRecord>("a", deleted));
  list.InsertAfter(list.FindIndex(1), std::make_unique<TracedRecord>("c", deleted));
  list.InsertBefore(list.FindIndex(0), std::make_unique<TracedRecord>("0", deleted));
  EXPECT_EQ(Names(), (std::vector<std::string>{"0", "a", "b", "c", "d"}));
  EXPECT_EQ(list.GetCount(), 5);
  EXPECT_FALSE(list.FindIndex(5));
  EXPECT_FALSE(list.FindIndex(-1));
  EXPECT_EQ(NameOf(list.GetHead()), "0");
  EXPECT_EQ(NameOf(list.GetTail()), "d");

  std::vector<std::string> backwards;
  for (auto pos = list.GetTailPosition(); pos;) {
    backwards.push_back(NameOf(list.GetPrev(pos)));
  }
  EXPECT_EQ(backwards, (std::vector<std::string>{"d", "c", "b", "a", "0"}));

  list.SetAt(list.FindIndex(2), std::make_unique<TracedRecord>("B", deleted));
  EXPECT_EQ(deleted, (std::vector<std::string>{"b"}));
  EXPECT_EQ(Names(), (std::vector<std::string>{"0", "a", "B", "c", "d"}));
}

}  // namespace
