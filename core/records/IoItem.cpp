/*
 * Builds a column from its name and declared SQL type, moving both strings in.
 */
#include "core/records/IoItem.h"

#include <utility>

namespace core {

CIoItem::CIoItem(std::string name, std::string type) : m_name(std::move(name)), m_type(std::move(type)) {}

CIoItem::~CIoItem() = default;

}  // namespace core
