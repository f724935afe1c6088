/*
 * Encodes and decodes the bridge's messages. A frame is a four-byte little-endian body length,
 * then a body that begins with a kind byte. Writer appends little-endian fields after a reserved
 * length, which Done fills in. Reader consumes a body with a sticky failure flag, bounding every
 * count by the bytes left and charging value counts to a ValueBudget. Each Frame overload has a
 * matching Parse overload reading the same fields in the same order, and every Parse demands that
 * the whole body is consumed.
 */
#include "wine/wire/BridgeWire.h"

#include <cstring>
#include <type_traits>

namespace bridge {

namespace {

class Writer {
 public:
  // Four placeholder bytes for the length, then the kind byte.
  explicit Writer(Kind kind) {
    m_bytes.resize(4);
    U8(static_cast<uint8_t>(kind));
  }

  void U8(uint8_t v) { m_bytes.push_back(v); }
  void U16(uint16_t v) { Little(v); }
  void U32(uint32_t v) { Little(v); }
  // Signed values are written as their unsigned bit pattern: I32(-1) gives FF FF FF FF.
  void I32(int32_t v) { Little(static_cast<uint32_t>(v)); }
  void I64(int64_t v) { Little(static_cast<uint64_t>(v)); }
  // The IEEE bits are copied out with memcpy and written little-endian like an integer.
  void F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Little(bits);
  }
  void F64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Little(bits);
  }
  // The count is of UTF-16 units, not bytes: "ab" is 02 00 00 00 61 00 62 00.
  void Text(const std::u16string& text) {
    U32(static_cast<uint32_t>(text.size()));
    for (char16_t unit : text)
      U16(static_cast<uint16_t>(unit));
  }
  void Put(const Value& value) {
    // One 16-bit word carries the type with kByRefBit set for a by-reference value.
    U16(static_cast<uint16_t>(static_cast<uint16_t>(value.type) | (value.byRef ? kByRefBit : 0)));
    switch (value.type) {
      case Type::Empty:
      case Type::Null:
        break;
      case Type::I2:
        // I2 keeps only the low 16 bits of the integer.
        U16(static_cast<uint16_t>(static_cast<int16_t>(value.integer)));
        break;
      case Type::I4:
      case Type::Error:
        I32(static_cast<int32_t>(value.integer));
        break;
      case Type::R4:
        F32(static_cast<float>(value.real));
        break;
      case Type::R8:
      case Type::Date:
        F64(value.real);
        break;
      case Type::Currency:
      case Type::I8:
        I64(value.integer);
        break;
      case Type::BStr:
        Text(value.text);
        break;
      case Type::Dispatch:
        U32(static_cast<uint32_t>(value.integer));
        break;
      case Type::Bool:
        // Normalised to 0 or 1; the reader rejects any other byte.
        U8(value.integer != 0 ? 1 : 0);
        break;
      case Type::Array:
        // One byte of dimension count, then each dimension's lower bound and count, then the
        // elements in stored order, each with its own type word. No element total is written: the
        // reader takes it from the product of the counts.
        U8(static_cast<uint8_t>(value.bounds.size()));
        for (const Bound& bound : value.bounds) {
          I32(bound.lower);
          U32(bound.count);
        }
        for (const Value& element : value.elements)
          Put(element);
        break;
      case Type::Bytes:
        U32(static_cast<uint32_t>(value.bytes.size()));
        m_bytes.insert(m_bytes.end(), value.bytes.begin(), value.bytes.end());
        break;
    }
  }
  // The field order here is the order Reader::Get(Failure) reads.
  void Put(const Failure& failure) {
    I32(failure.scode);
    Text(failure.source);
    Text(failure.description);
    I32(failure.argIndex);
  }

  std::vector<uint8_t> Done() {
    // The length leaves out the four header bytes. A Hello body is kind 1 + magic 4 + version 2 =
    // 7 bytes, so its header is 07 00 00 00.
    const auto size = static_cast<uint32_t>(m_bytes.size() - 4);
    for (int i = 0; i < 4; ++i)
      m_bytes[i] = static_cast<uint8_t>(size >> (8 * i));
    return std::move(m_bytes);
  }

 private:
  template <class T>
  void Little(T v) {
    for (size_t i = 0; i < sizeof(T); ++i)
      m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }

  std::vector<uint8_t> m_bytes;
};

// Reads a body; every read after the first failure fails too, so a caller checks once at the end.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}

  bool ok() const { return m_ok; }
  // Also false after a failure. Trailing bytes therefore fail any Parse that ends with it.
  bool AtEnd() const { return m_ok && m_left == 0; }
  size_t left() const { return m_left; }
  void Fail() { m_ok = false; }

  uint8_t U8() { return Little<uint8_t>(); }
  uint16_t U16() { return Little<uint16_t>(); }
  uint32_t U32() { return Little<uint32_t>(); }
  int32_t I32() { return static_cast<int32_t>(Little<uint32_t>()); }
  int64_t I64() { return static_cast<int64_t>(Little<uint64_t>()); }
  float F32() {
    const uint32_t bits = Little<uint32_t>();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  double F64() {
    const uint64_t bits = Little<uint64_t>();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // A count of items each at least `itemBytes` long: one the rest of the body cannot hold fails.
  uint32_t Count(size_t itemBytes) {
    const uint32_t count = U32();
    // Dividing instead of multiplying cannot overflow: with 10 bytes left and 4-byte items, at
    // most 2 are allowed.
    if (m_ok && count > m_left / itemBytes)
      m_ok = false;
    // Zero on failure keeps the callers' reserve and loops small.
    return m_ok ? count : 0;
  }
  // The same for a count of values, which the bus must carry too.
  uint32_t ValueCount(size_t itemBytes) {
    const uint32_t count = Count(itemBytes);
    // The count is also charged to m_values, and a refused charge fails the read.
    if (m_ok && !m_values.Take(count))
      m_ok = false;
    return m_ok ? count : 0;
  }
  std::u16string Text() {
    const uint32_t count = Count(2);
    std::u16string text;
    // The reservation is bounded by Count's check against the bytes left.
    text.reserve(count);
    for (uint32_t i = 0; i < count && m_ok; ++i)
      text.push_back(static_cast<char16_t>(U16()));
    return text;
  }
  bool Get(Value& value, bool argument, int depth = 0) {
    const uint16_t number = U16();
    // Reset first so nothing of a reused value survives a partial read.
    value = Value();
    value.byRef = (number & kByRefBit) != 0;
    if (value.byRef && !argument)
      m_ok = false;  // only a call's own arguments are passed by reference
    // An unlisted type number reaches the default case and fails.
    value.type = static_cast<Type>(number & ~kByRefBit);
    switch (value.type) {
      case Type::Empty:
      case Type::Null:
        break;
      case Type::I2:
        value.integer = static_cast<int16_t>(U16());
        break;
      case Type::I4:
      case Type::Error:
        value.integer = I32();
        break;
      case Type::R4:
        value.real = F32();
        break;
      case Type::R8:
      case Type::Date:
        value.real = F64();
        break;
      case Type::Currency:
      case Type::I8:
        value.integer = I64();
        break;
      case Type::BStr:
        value.text = Text();
        break;
      case Type::Dispatch:
        value.integer = U32();
        break;
      case Type::Bool: {
        const uint8_t b = U8();
        if (b > 1)
          m_ok = false;
        value.integer = b;
        break;
      }
      case Type::Array: {
        // Nested arrays recurse; kMaxNesting caps the depth.
        if (depth >= kMaxNesting)
          return m_ok = false;
        const uint8_t dims = U8();
        if (dims < 1 || dims > 2)
          return m_ok = false;
        uint64_t count = 1;
        for (uint8_t i = 0; i < dims && m_ok; ++i) {
          const Bound bound{I32(), U32()};
          value.bounds.push_back(bound);
          // Every element takes at least its two bytes of type.
          if (bound.count != 0 && count > m_left / 2 / bound.count)
            m_ok = false;
          count *= bound.count;
        }
        if (!m_ok || !m_values.Take(count))
          return m_ok = false;
        value.elements.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count && m_ok; ++i) {
          value.elements.emplace_back();
          // Elements are read with argument false, so none may be by-reference. A failure is
          // sticky and ends the loop.
          Get(value.elements.back(), false, depth + 1);
        }
        break;
      }
      case Type::Bytes: {
        const uint32_t count = Count(1);
        if (m_ok) {
          // Count(1) has already bounded count by the bytes left, so the copy stays in the body.
          value.bytes.assign(m_data, m_data + count);
          Skip(count);
        }
        break;
      }
      default:
        m_ok = false;
    }
    return m_ok;
  }
  void Get(Failure& failure) {
    failure.scode = I32();
    failure.source = Text();
    failure.description = Text();
    failure.argIndex = I32();
  }
  // The kind byte that begins a body.
  bool Expect(Kind kind) { return U8() == static_cast<uint8_t>(kind) && m_ok; }

 private:
  template <class T>
  T Little() {
    // Fails without reading when fewer than sizeof(T) bytes are left.
    if (!m_ok || m_left < sizeof(T)) {
      m_ok = false;
      return 0;
    }
    std::make_unsigned_t<T> v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
      v |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(m_data[i]) << (8 * i));
    Skip(sizeof(T));
    return static_cast<T>(v);
  }
  void Skip(size_t n) {
    m_data += n;
    m_left -= n;
  }

  const uint8_t* m_data;
  size_t m_left;
  bool m_ok = true;
  ValueBudget m_values;
};

}  // namespace

std::vector<uint8_t> Frame(const Hello& message) {
  Writer w(Kind::Hello);
  w.U32(message.magic);
  w.U16(message.version);
  return w.Done();
}

// Anything that is not Create, Names or Invoke is framed as a Release.
std::vector<uint8_t> Frame(const Request& message) {
  if (auto* create = std::get_if<CreateRequest>(&message)) {
    Writer w(Kind::Create);
    w.Text(create->classId);
    return w.Done();
  }
  if (auto* names = std::get_if<NamesRequest>(&message)) {
    Writer w(Kind::Names);
    w.U32(names->object);
    // Each name is a Text of at least four bytes, which is why the parser uses Count(4).
    w.U32(static_cast<uint32_t>(names->names.size()));
    for (const std::u16string& name : names->names)
      w.Text(name);
    return w.Done();
  }
  if (auto* invoke = std::get_if<InvokeRequest>(&message)) {
    Writer w(Kind::Invoke);
    w.U32(invoke->object);
    w.I32(invoke->dispId);
    w.U16(invoke->flags);
    w.U32(static_cast<uint32_t>(invoke->args.size()));
    for (const Value& arg : invoke->args)
      w.Put(arg);
    return w.Done();
  }
  Writer w(Kind::Release);
  w.U32(std::get<ReleaseRequest>(message).object);
  return w.Done();
}

std::vector<uint8_t> Frame(const CreateReply& message) {
  Writer w(Kind::Create);
  w.I32(message.hr);
  w.U32(message.object);
  w.Put(message.failure);
  return w.Done();
}

std::vector<uint8_t> Frame(const NamesReply& message) {
  Writer w(Kind::Names);
  w.I32(message.hr);
  w.U32(static_cast<uint32_t>(message.ids.size()));
  for (int32_t id : message.ids)
    w.I32(id);
  return w.Done();
}

// The hr, the result, a count of (index, value) pairs for written-back arguments, then the
// failure.
std::vector<uint8_t> Frame(const InvokeReply& message) {
  Writer w(Kind::Invoke);
  w.I32(message.hr);
  w.Put(message.result);
  w.U32(static_cast<uint32_t>(message.written.size()));
  for (const auto& [index, value] : message.written) {
    w.U32(index);
    w.Put(value);
  }
  w.Put(message.failure);
  return w.Done();
}

uint32_t FrameLength(const uint8_t (&header)[4]) {
  const uint32_t length = static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
                          static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24;
  // Zero stands both for an empty body and for one longer than kMaxFrameBytes.
  return length <= kMaxFrameBytes ? length : 0;
}

bool Parse(const uint8_t* body, size_t size, Hello& out) {
  Reader r(body, size);
  if (!r.Expect(Kind::Hello))
    return false;
  out.magic = r.U32();
  out.version = r.U16();
  return r.AtEnd();
}

bool Parse(const uint8_t* body, size_t size, Request& out) {
  Reader r(body, size);
  // A request takes any of four kinds, so the kind is switched on rather than passed to Expect.
  const auto kind = static_cast<Kind>(r.U8());
  switch (kind) {
    case Kind::Create: {
      CreateRequest create;
      create.classId = r.Text();
      out = std::move(create);
      break;
    }
    case Kind::Names: {
      NamesRequest names;
      names.object = r.U32();
      const uint32_t count = r.Count(4);
      names.names.reserve(count);
      for (uint32_t i = 0; i < count && r.ok(); ++i)
        names.names.push_back(r.Text());
      out = std::move(names);
      break;
    }
    case Kind::Invoke: {
      InvokeRequest invoke;
      invoke.object = r.U32();
      invoke.dispId = r.I32();
      invoke.flags = r.U16();
      // Each argument is at least its two-byte type word.
      const uint32_t count = r.ValueCount(2);
      invoke.args.reserve(count);
      for (uint32_t i = 0; i < count && r.ok(); ++i) {
        invoke.args.emplace_back();
        // argument true: only a request's own arguments may be by-reference.
        r.Get(invoke.args.back(), true);
      }
      out = std::move(invoke);
      break;
    }
    case Kind::Release:
      out = ReleaseRequest{r.U32()};
      break;
    default:
      return false;
  }
  return r.AtEnd();
}

bool Parse(const uint8_t* body, size_t size, CreateReply& out) {
  Reader r(body, size);
  if (!r.Expect(Kind::Create))
    return false;
  out.hr = r.I32();
  out.object = r.U32();
  r.Get(out.failure);
  return r.AtEnd();
}

bool Parse(const uint8_t* body, size_t size, NamesReply& out) {
  Reader r(body, size);
  if (!r.Expect(Kind::Names))
    return false;
  out.hr = r.I32();
  const uint32_t count = r.Count(4);
  // Cleared so a reused reply keeps no ids from before.
  out.ids.clear();
  out.ids.reserve(count);
  for (uint32_t i = 0; i < count && r.ok(); ++i)
    out.ids.push_back(r.I32());
  return r.AtEnd();
}

bool Parse(const uint8_t* body, size_t size, InvokeReply& out) {
  Reader r(body, size);
  if (!r.Expect(Kind::Invoke))
    return false;
  out.hr = r.I32();
  // A result and the written-back values are never by-reference.
  r.Get(out.result, false);
  // Each entry is at least its index and a type.
  const uint32_t count = r.ValueCount(6);
  out.written.clear();
  out.written.reserve(count);
  for (uint32_t i = 0; i < count && r.ok(); ++i) {
    const uint32_t index = r.U32();
    Value value;
    r.Get(value, false);
    out.written.emplace_back(index, std::move(value));
  }
  r.Get(out.failure);
  return r.AtEnd();
}

}  // namespace bridge
