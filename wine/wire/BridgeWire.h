#pragma once
// The bridge's own wire: what the library that a Windows billing program loads under Wine and the
// native helper that forwards its calls to the resident program say to each other over their one
// socket. Standard C++ only: the library compiles it among the Windows headers, the helper among the
// Linux ones, and no type of either crosses it.
//
// A frame is a 32-bit length and that many bytes: the kind of the message (one byte), then its fields.
// Integers are little-endian; a text is a 32-bit count of UTF-16 units and the units; a value is its
// automation type number (with kByRefBit on an argument passed by reference) and its payload. The
// helper speaks first (Hello); then the library sends requests one at a time and reads each reply
// before the next, but for Release, which has none.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace bridge {

inline constexpr uint32_t kMagic = 0x51444256;  // "VBDQ"
inline constexpr uint16_t kProtocolVersion = 1;
// No frame is longer: the bus itself carries no call or reply near it.
inline constexpr uint32_t kMaxFrameBytes = 64u << 20;
// The values of one call or reply travel on the bus in one array, at most 64 MiB, and the client
// library counts each value there as at least 36 bytes (its type, its variant's signature and payload,
// their alignment) before it sends: so many values at most are a message of the wire. Arrays are
// counted against it before their elements take any memory (each takes far more as a Value than the
// two bytes of an empty one on the wire).
inline constexpr uint64_t kBusArrayBytes = 64u << 20;
inline constexpr uint64_t kBusValueBytes = 36;
inline constexpr uint64_t kMaxValues = kBusArrayBytes / kBusValueBytes;
inline constexpr uint16_t kByRefBit = 0x4000;
// How deep arrays may hold arrays.
inline constexpr int kMaxNesting = 16;

// The automation type numbers a value may carry (those of the resident program's variants).
enum class Type : uint16_t {
  Empty = 0,
  Null = 1,
  I2 = 2,
  I4 = 3,
  R4 = 4,
  R8 = 5,
  Currency = 6,  // the value times 10000
  Date = 7,      // days since 1899-12-30
  BStr = 8,
  Dispatch = 9,  // an object of the helper's table by its number; 0 is no object
  Error = 10,
  Bool = 11,
  I8 = 20,
  Array = 0x200C,  // of values, one or two dimensions, first index fastest
  Bytes = 0x2011,  // of bytes from index 0
};

struct Bound {
  int32_t lower = 0;
  uint32_t count = 0;
  friend bool operator==(const Bound&, const Bound&) = default;
};

struct Value {
  Type type = Type::Empty;
  bool byRef = false;
  int64_t integer = 0;  // I2, I4, I8, Currency, Error, Bool (0 or 1), Dispatch (the object's number)
  double real = 0;      // R4, R8, Date
  std::u16string text;  // BStr
  std::vector<uint8_t> bytes;
  std::vector<Bound> bounds;  // Array
  std::vector<Value> elements;
  friend bool operator==(const Value&, const Value&) = default;
};

enum class Kind : uint8_t {
  Hello = 0,
  Create = 1,
  Names = 2,
  Invoke = 3,
  Release = 4,
};

// The helper's first frame.
struct Hello {
  uint32_t magic = kMagic;
  uint16_t version = kProtocolVersion;
};

// Requests, library -> helper.
struct CreateRequest {
  std::u16string classId;  // a CLSID with braces, or a ProgID
};
struct NamesRequest {
  uint32_t object = 0;
  std::vector<std::u16string> names;
};
struct InvokeRequest {
  uint32_t object = 0;
  int32_t dispId = 0;
  uint16_t flags = 0;
  std::vector<Value> args;  // in declaration order, first parameter first
};
struct ReleaseRequest {
  uint32_t object = 0;
};
using Request = std::variant<CreateRequest, NamesRequest, InvokeRequest, ReleaseRequest>;

// What a failed call tells besides its result (the exception information and the failing argument).
struct Failure {
  int32_t scode = 0;
  std::u16string source;
  std::u16string description;
  int32_t argIndex = -1;  // 0 = the first parameter
};

// Replies, helper -> library.
struct CreateReply {
  int32_t hr = 0;
  uint32_t object = 0;
  Failure failure;
};
struct NamesReply {
  int32_t hr = 0;
  std::vector<int32_t> ids;
};
struct InvokeReply {
  int32_t hr = 0;
  Value result;
  std::vector<std::pair<uint32_t, Value>> written;  // argument index -> the value the member left there
  Failure failure;
};

// What one message's values may still number (see kMaxValues).
class ValueBudget {
 public:
  // Takes `count` values; false, taking none, when they are more than are left.
  bool Take(uint64_t count) {
    if (count > m_left)
      return false;
    m_left -= count;
    return true;
  }

 private:
  uint64_t m_left = kMaxValues;
};

// A whole frame: the length, the kind and the fields.
std::vector<uint8_t> Frame(const Hello& message);
std::vector<uint8_t> Frame(const Request& message);
std::vector<uint8_t> Frame(const CreateReply& message);
std::vector<uint8_t> Frame(const NamesReply& message);
std::vector<uint8_t> Frame(const InvokeReply& message);

// The length a frame's first four bytes announce; 0 or past kMaxFrameBytes is no frame.
uint32_t FrameLength(const uint8_t (&header)[4]);

// Reads the next frame's body with `readAll(data, size)`, which is true when it read exactly that many
// bytes: the length first, then the body in pieces, so that a length is paid for only as its bytes come.
// False at the end of the stream or for a length that is no frame's.
template <class ReadAll>
bool ReadFrameBody(ReadAll&& readAll, std::vector<uint8_t>& body) {
  uint8_t header[4];
  if (!readAll(header, sizeof header))
    return false;
  const uint32_t length = FrameLength(header);
  if (length == 0)
    return false;
  body.clear();
  constexpr size_t kPiece = 1 << 16;
  while (body.size() < length) {
    const size_t at = body.size();
    body.resize(at + std::min<size_t>(kPiece, length - at));
    if (!readAll(body.data() + at, body.size() - at))
      return false;
  }
  return true;
}

// Reads a frame's body (what follows the length); false when it is not exactly one such message, or
// holds more values than the bus carries. Nothing is allocated beyond what the body holds.
bool Parse(const uint8_t* body, size_t size, Hello& out);
bool Parse(const uint8_t* body, size_t size, Request& out);
bool Parse(const uint8_t* body, size_t size, CreateReply& out);
bool Parse(const uint8_t* body, size_t size, NamesReply& out);
bool Parse(const uint8_t* body, size_t size, InvokeReply& out);

}  // namespace bridge
