/*
 * Presents a QTreeWidget's top-level rows as a list view: TreeList gives the ListItems collection
 * and the selected item, TreeItems indexes, adds, counts and clears rows, and TreeItem reads and
 * writes one row. Add tags each row with a serial number from a counter shared by every
 * collection. A TreeItem holds only the tree and that serial and searches for its row again on
 * every call, so it follows the row when rows move and fails once the row is gone. Sub-items are
 * tree columns, and the tree gains columns as they are used.
 */
#include "utilitylib/forms/TreeListAdapter.h"

#include <QPointer>
#include <QTreeWidget>

#include "automation/AutomationObject.h"
#include "automation/ErrorInfo.h"
#include "platform/text/Text.h"
#include "utilitylib/dispatch/OlvixMembers.h"
#include "utilitylib/forms/ListContract.h"

namespace olvix {
namespace {

using automation::AutomationException;
using automation::AutomationObject;
using automation::DispatchMap;
using automation::ObjectRef;

// Item data role on column 0 that holds the row's serial number.
constexpr int kSerialRole = Qt::UserRole + 7;

// Marked noreturn so that functions such as Row can end on a call to it without a return.
[[noreturn]] void Fail(automation::HRESULT code, const char16_t* text) {
  throw AutomationException(code, text);
}

// One row of the tree, found again by its serial number (the row may have moved or gone).
class TreeItem : public AutomationObject {
 public:
  TreeItem(QTreeWidget* tree, qulonglong serial) : m_tree(tree), m_serial(serial) {}
  std::u16string ClassName() const override { return u"TreeItem"; }

  // Built once and shared by every TreeItem. Index has no setter, so it is read-only.
  static const DispatchMap& Map() {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Add(PropertyEntry<TreeItem>(list::kText, u"Text", VarType::BStr, {}, 0, &TreeItem::GetText,
                                    &TreeItem::PutText));
      m.Add(
          PropertyEntry<TreeItem>(list::kIndex, u"Index", VarType::I4, {}, 0, &TreeItem::GetIndex, nullptr));
      m.Add(PropertyEntry<TreeItem>(list::kSubItems, u"SubItems", VarType::BStr, {{VarType::I4}}, 0,
                                    &TreeItem::GetSubItem, &TreeItem::PutSubItem));
      m.Add(PropertyEntry<TreeItem>(list::kSelected, u"Selected", VarType::Bool, {}, 0,
                                    &TreeItem::GetSelected, &TreeItem::PutSelected));
      return m;
    }();
    return map;
  }

 protected:
  const DispatchMap& GetDispatchMap() const override { return Map(); }

 private:
  // Searches the top-level rows in order on each call. The optional index receives the row's
  // position counted from 0. When the tree is gone or no row carries the serial, the call fails as
  // disconnected.
  QTreeWidgetItem* Row(int* index = nullptr) const {
    if (m_tree) {
      for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (item->data(0, kSerialRole).toULongLong() == m_serial) {
          if (index)
            *index = i;
          return item;
        }
      }
    }
    Fail(automation::kDisconnected, u"the list item is gone");
  }
  // Sub-items are numbered from 1 to 255, with column 0 holding Text. Even a read widens the tree,
  // so SubItems(3) on a tree of 2 columns leaves it with 4.
  int Column(int32_t subItem) const {
    if (subItem < 1 || subItem > 255)
      Fail(automation::kBadIndex, u"sub-item index out of range");
    if (m_tree->columnCount() <= subItem)
      m_tree->setColumnCount(subItem + 1);
    return subItem;
  }

  Variant GetText(DispatchArgs&) { return Row()->text(0).toStdU16String(); }
  void PutText(DispatchArgs&, const Variant& v) { Row()->setText(0, QString::fromStdU16String(v.BStr())); }
  Variant GetIndex(DispatchArgs&) {
    int index = 0;
    Row(&index);
    // The Index property counts from 1.
    return int32_t{index + 1};
  }
  Variant GetSubItem(DispatchArgs& a) {
    QTreeWidgetItem* row = Row();
    return row->text(Column(a.I4(0))).toStdU16String();
  }
  void PutSubItem(DispatchArgs& a, const Variant& v) {
    QTreeWidgetItem* row = Row();
    row->setText(Column(a.I4(0)), QString::fromStdU16String(v.BStr()));
  }
  Variant GetSelected(DispatchArgs&) { return Row()->isSelected(); }
  // Selecting a row also makes it the current item; deselecting leaves the current item unchanged.
  void PutSelected(DispatchArgs&, const Variant& v) {
    QTreeWidgetItem* row = Row();
    row->setSelected(v.Bool());
    if (v.Bool())
      m_tree->setCurrentItem(row);
  }

  QPointer<QTreeWidget> m_tree;
  qulonglong m_serial;
};

// A new object is made on each call; two objects for the same row find it by the same serial.
ObjectRef ItemObject(QTreeWidget* tree, QTreeWidgetItem* item) {
  return automation::MakeObject<TreeItem>(tree, item->data(0, kSerialRole).toULongLong());
}

class TreeItems : public AutomationObject {
 public:
  explicit TreeItems(QTreeWidget* tree) : m_tree(tree) {}
  std::u16string ClassName() const override { return u"TreeItems"; }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Add(
          MethodEntry<TreeItems>(list::kItem, u"Item", {{VarType::I4}}, VarType::Dispatch, &TreeItems::Item));
      m.Add(MethodEntry<TreeItems>(list::kAdd, u"Add", {{VarType::Variant}}, VarType::Dispatch,
                                   &TreeItems::Add, 1));
      m.Add(MethodEntry<TreeItems>(list::kCount, u"Count", {}, VarType::I4, &TreeItems::Count));
      m.Add(MethodEntry<TreeItems>(list::kClear, u"Clear", {}, VarType::Empty, &TreeItems::Clear));
      return m;
    }();
    return map;
  }

 private:
  QTreeWidget* Tree() {
    if (!m_tree)
      Fail(automation::kDisconnected, u"the list view is gone");
    return m_tree;
  }
  Variant Item(DispatchArgs& a) {
    QTreeWidget* tree = Tree();
    // Item numbers count from 1 up to the number of top-level rows; any other number fails with a
    // bad-index error.
    if (a.I4(0) < 1 || a.I4(0) > tree->topLevelItemCount())
      Fail(automation::kBadIndex, u"index out of bounds");
    return ItemObject(tree, tree->topLevelItem(a.I4(0) - 1));
  }
  Variant Add(DispatchArgs& a) {
    QTreeWidget* tree = Tree();
    auto* item = new QTreeWidgetItem;
    // The counter is pre-incremented, so the first serial handed out is 1.
    item->setData(0, kSerialRole, ++serials_);
    // Text is set only when the argument is given and is a string; otherwise the new row has empty
    // text.
    if (!a[0].IsMissing() && a[0].type() == VarType::BStr)
      item->setText(0, QString::fromStdU16String(a[0].BStr()));
    tree->addTopLevelItem(item);
    return ItemObject(tree, item);
  }
  Variant Count(DispatchArgs&) { return int32_t{Tree()->topLevelItemCount()}; }
  Variant Clear(DispatchArgs&) {
    // Removes every row, so TreeItem objects made before this fail on their next call.
    Tree()->clear();
    return {};
  }

  QPointer<QTreeWidget> m_tree;
  // Shared by all TreeItems objects over every tree.
  static inline qulonglong serials_ = 0;
};

class TreeList : public AutomationObject {
 public:
  explicit TreeList(QTreeWidget* tree) : m_tree(tree) {}
  std::u16string ClassName() const override { return u"TreeList"; }

 protected:
  const DispatchMap& GetDispatchMap() const override {
    static const DispatchMap map = [] {
      DispatchMap m;
      m.Add(PropertyEntry<TreeList>(list::kListItems, u"ListItems", VarType::Dispatch, {}, 0,
                                    &TreeList::ListItems, nullptr));
      m.Add(PropertyEntry<TreeList>(list::kSelectedItem, u"SelectedItem", VarType::Dispatch, {}, 0,
                                    &TreeList::SelectedItem, nullptr));
      return m;
    }();
    return map;
  }

 private:
  Variant ListItems(DispatchArgs&) {
    if (!m_tree)
      Fail(automation::kDisconnected, u"the list view is gone");
    return automation::MakeObject<TreeItems>(m_tree);
  }
  Variant SelectedItem(DispatchArgs&) {
    if (!m_tree)
      Fail(automation::kDisconnected, u"the list view is gone");
    // The first row of selectedItems is returned; with nothing selected the result is an empty
    // object reference.
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (selected.isEmpty())
      return ObjectRef();
    return ItemObject(m_tree, selected.front());
  }

  QPointer<QTreeWidget> m_tree;
};

}  // namespace

// A null tree gives an empty object reference.
ObjectRef WrapTreeWidget(QTreeWidget* tree) {
  return tree ? automation::MakeObject<TreeList>(tree) : ObjectRef();
}

}  // namespace olvix
