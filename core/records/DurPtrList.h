#pragma once
// Owning list of heap records, the base of every record list of the program (tables of a message
// body, medicines, findings, reasons, ...). The list owns each element from the moment it is added and
// deletes it through its virtual destructor when it is removed or the list goes away.
//
// Walking works with positions in the style the record code was written against: a position names one
// node, a null position is "no position" (before the first / past the last element), and GetNext /
// GetPrev return the element and move the position on. Besides caller-held positions the list keeps one
// cursor of its own (Rewind / Next), used by owners that walk their list across calls.
#include <cstddef>
#include <iterator>
#include <list>
#include <memory>
#include <utility>

namespace core {

template <typename T>
class CDurPtrList {
  using Nodes = std::list<std::unique_ptr<T>>;

 public:
  // A list position: names one node, or none. Positions stay valid until their node is removed.
  class Position {
   public:
    Position() = default;
    explicit operator bool() const { return m_valid; }
    bool operator==(const Position& other) const {
      return m_valid == other.m_valid && (!m_valid || m_it == other.m_it);
    }

   private:
    friend class CDurPtrList;
    explicit Position(typename Nodes::iterator it) : m_it(it), m_valid(true) {}
    typename Nodes::iterator m_it{};
    bool m_valid = false;
  };

  CDurPtrList() = default;
  CDurPtrList(const CDurPtrList&) = delete;
  CDurPtrList& operator=(const CDurPtrList&) = delete;
  virtual ~CDurPtrList() { CDurPtrList::RemoveAll(); }

  // Deletes every element (in list order) and removes all nodes; the cursor then holds no position.
  virtual void RemoveAll() {
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
      it->reset();
    }
    m_nodes.clear();
    m_cursor = Position();
  }

  int GetCount() const { return static_cast<int>(m_nodes.size()); }
  int GetSize() const { return GetCount(); }
  bool IsEmpty() const { return m_nodes.empty(); }

  // Adding: the list takes ownership. Returns the new node's position.
  Position AddTail(std::unique_ptr<T> element) {
    m_nodes.push_back(std::move(element));
    return Position(std::prev(m_nodes.end()));
  }
  Position AddHead(std::unique_ptr<T> element) {
    m_nodes.push_front(std::move(element));
    return Position(m_nodes.begin());
  }
  Position InsertBefore(Position pos, std::unique_ptr<T> element) {
    if (!pos) {
      return AddHead(std::move(element));
    }
    return Position(m_nodes.insert(pos.m_it, std::move(element)));
  }
  Position InsertAfter(Position pos, std::unique_ptr<T> element) {
    if (!pos) {
      return AddTail(std::move(element));
    }
    return Position(m_nodes.insert(std::next(pos.m_it), std::move(element)));
  }

  Position GetHeadPosition() const { return m_nodes.empty() ? Position() : MakePos(m_nodes.begin()); }
  Position GetTailPosition() const {
    return m_nodes.empty() ? Position() : MakePos(std::prev(m_nodes.end()));
  }
  T* GetHead() const { return m_nodes.empty() ? nullptr : m_nodes.front().get(); }
  T* GetTail() const { return m_nodes.empty() ? nullptr : m_nodes.back().get(); }

  // Element at pos, null for no position.
  T* GetAt(Position pos) const { return pos ? pos.m_it->get() : nullptr; }

  // Element at pos; pos moves to the following node (no position after the last).
  T* GetNext(Position& pos) const {
    if (!pos) {
      return nullptr;
    }
    T* element = pos.m_it->get();
    auto next = std::next(pos.m_it);
    pos = next == m_nodes.end() ? Position() : Position(next);
    return element;
  }
  // Element at pos; pos moves to the preceding node (no position before the first).
  T* GetPrev(Position& pos) const {
    if (!pos) {
      return nullptr;
    }
    T* element = pos.m_it->get();
    pos = pos.m_it == m_nodes.begin() ? Position() : Position(std::prev(pos.m_it));
    return element;
  }

  // Position of the index-th node (0-based), none when out of range.
  Position FindIndex(int index) const {
    if (index < 0 || index >= GetCount()) {
      return Position();
    }
    return MakePos(std::next(m_nodes.begin(), index));
  }
  // Position of the node that holds `element`, none when it is not in the list.
  Position Find(const T* element) const {
    for (auto it = m_nodes.begin(); it != m_nodes.end(); ++it) {
      if (it->get() == element) {
        return MakePos(it);
      }
    }
    return Position();
  }

  // Replaces the element at pos (the old one is deleted).
  void SetAt(Position pos, std::unique_ptr<T> element) {
    if (pos) {
      *pos.m_it = std::move(element);
    }
  }

  // Removing hands the element back to the caller; dropping the result deletes it. When the list's
  // own cursor is on the removed node it moves on to the following node, so it never dangles.
  std::unique_ptr<T> RemoveAt(Position pos) {
    if (!pos) {
      return nullptr;
    }
    if (m_cursor == pos) {
      auto next = std::next(pos.m_it);
      m_cursor = next == m_nodes.end() ? Position() : Position(next);
    }
    std::unique_ptr<T> element = std::move(*pos.m_it);
    m_nodes.erase(pos.m_it);
    return element;
  }
  std::unique_ptr<T> RemoveHead() { return RemoveAt(GetHeadPosition()); }
  std::unique_ptr<T> RemoveTail() { return RemoveAt(GetTailPosition()); }

  // The list's own cursor.
  void Rewind() { m_cursor = GetHeadPosition(); }
  Position GetCursor() const { return m_cursor; }
  void SetCursor(Position pos) { m_cursor = pos; }
  // Element at the cursor, the cursor moved to the following node; null when the cursor holds no
  // position (and for a null element, past which the cursor still moves).
  T* Next() { return GetNext(m_cursor); }

 private:
  // Positions name nodes of a list the caller may change through them; const walking still hands
  // out mutable positions, as the record code expects.
  Position MakePos(typename Nodes::const_iterator it) const {
    return Position(const_cast<Nodes&>(m_nodes).erase(it, it));
  }

  Nodes m_nodes;
  Position m_cursor;
};

}  // namespace core
