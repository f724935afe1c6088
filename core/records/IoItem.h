#pragma once
// One column of a table of the generic table layer: its name and declared SQL type. The column's
// values live in rows (CDurRow), one per operation, never in the column itself.
#include <string>

namespace core {

class CIoItem {
 public:
  CIoItem(std::string name, std::string type);
  virtual ~CIoItem();

  const std::string& Name() const { return m_name; }
  const std::string& Type() const { return m_type; }

 private:
  std::string m_name;
  std::string m_type;
};

}  // namespace core
