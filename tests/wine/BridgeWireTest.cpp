// The bridge's wire: every message and every kind of value comes back as it was sent, and a body that
// is not exactly one message of its kind, or holds more values than the bus carries, is refused without
// allocating what it merely announces.
#include <gtest/gtest.h>

#include <cstring>

#include "automation/dbus/BusLimits.h"
#include "automation/dbus/WireVariant.h"
#include "tests/wine/support/WireValues.h"
#include "wine/wire/BridgeWire.h"

namespace bridge {
namespace {

using tvxtest::WireValue;

// The values a call may carry, each kind once (and the ones nesting others).
std::vector<Value> EveryKind() {
  Value array = WireValue(Type::Array);
  array.bounds = {{1, 2}, {-1, 2}};
  array.elements = {WireValue(Type::I4, 7), WireValue(Type::BStr, 0, 0, u"가"), WireValue(Type::Null),
                    WireValue(Type::Empty)};
  Value nested = WireValue(Type::Array);
  nested.bounds = {{0, 1}};
  nested.elements = {array};
  Value bytes = WireValue(Type::Bytes);
  bytes.bytes = {0, 1, 0x10, 0xFF};
  Value byRef = WireValue(Type::I2, -3);
  byRef.byRef = true;
  return {WireValue(Type::Empty),
          WireValue(Type::Null),
          WireValue(Type::I2, -32768),
          WireValue(Type::I4, -2147483647 - 1),
          WireValue(Type::R4, 0, 1.5),
          WireValue(Type::R8, 0, -0.1),
          WireValue(Type::Currency, 123456789012345),
          WireValue(Type::Date, 0, 45000.25),
          WireValue(Type::BStr, 0, 0, std::u16string(u"홍길동\0x", 5)),
          WireValue(Type::Dispatch, 4000000000),
          WireValue(Type::Error, static_cast<int32_t>(0x80020004)),
          WireValue(Type::Bool, 1),
          WireValue(Type::I8, INT64_MIN),
          array,
          nested,
          bytes,
          byRef};
}

// A frame's body: what follows its length.
std::vector<uint8_t> BodyOf(const std::vector<uint8_t>& frame) {
  uint8_t header[4];
  std::memcpy(header, frame.data(), 4);
  EXPECT_EQ(FrameLength(header), frame.size() - 4);
  return {frame.begin() + 4, frame.end()};
}

TEST(BridgeWireTest, EveryMessageComesBackAsItWasSent) {
  InvokeRequest invoke{7, -4, 3, EveryKind()};
  const Request requests[] = {CreateRequest{u"{F2131F91-E2AD-4109-A447-374F5156D080}"},
                              NamesRequest{9, {u"Check", u"", u"처방"}}, invoke, ReleaseRequest{0xFFFFFFFF}};
  for (const Request& sent : requests) {
    const std::vector<uint8_t> body = BodyOf(Frame(sent));
    Request read;
    ASSERT_TRUE(Parse(body.data(), body.size(), read)) << sent.index();
    ASSERT_EQ(read.index(), sent.index());
    if (auto* a = std::get_if<InvokeRequest>(&read)) {
      EXPECT_EQ(a->object, 7u);
      EXPECT_EQ(a->dispId, -4);
      EXPECT_EQ(a->flags, 3);
      EXPECT_EQ(a->args, invoke.args);
    } else if (auto* n = std::get_if<NamesRequest>(&read)) {
      EXPECT_EQ(n->names, std::get<NamesRequest>(sent).names);
    } else if (auto* c = std::get_if<CreateRequest>(&read)) {
      EXPECT_EQ(c->classId, std::get<CreateRequest>(sent).classId);
    } else {
      EXPECT_EQ(std::get<ReleaseRequest>(read).object, 0xFFFFFFFFu);
    }
  }

  InvokeReply reply;
  reply.hr = static_cast<int32_t>(0x80020009);
  reply.result = EveryKind()[13];
  reply.written = {{1, WireValue(Type::BStr, 0, 0, u"쓴 값")}, {0, WireValue(Type::Bool)}};
  reply.failure = {static_cast<int32_t>(0x800A017F), u"CClient", u"Set not supported (read-only property)",
                   2};
  std::vector<uint8_t> body = BodyOf(Frame(reply));
  InvokeReply readReply;
  ASSERT_TRUE(Parse(body.data(), body.size(), readReply));
  EXPECT_EQ(readReply.hr, reply.hr);
  EXPECT_EQ(readReply.result, reply.result);
  EXPECT_EQ(readReply.written, reply.written);
  EXPECT_EQ(readReply.failure.scode, reply.failure.scode);
  EXPECT_EQ(readReply.failure.source, reply.failure.source);
  EXPECT_EQ(readReply.failure.description, reply.failure.description);
  EXPECT_EQ(readReply.failure.argIndex, 2);

  body = BodyOf(Frame(CreateReply{-5, 12, {1, u"s", u"d", -1}}));
  CreateReply readCreate;
  ASSERT_TRUE(Parse(body.data(), body.size(), readCreate));
  EXPECT_EQ(readCreate.hr, -5);
  EXPECT_EQ(readCreate.object, 12u);
  EXPECT_EQ(readCreate.failure.description, u"d");

  body = BodyOf(Frame(NamesReply{static_cast<int32_t>(0x80020006), {2, -1}}));
  NamesReply readNames;
  ASSERT_TRUE(Parse(body.data(), body.size(), readNames));
  EXPECT_EQ(readNames.ids, (std::vector<int32_t>{2, -1}));

  body = BodyOf(Frame(Hello{}));
  Hello hello{0, 0};
  ASSERT_TRUE(Parse(body.data(), body.size(), hello));
  EXPECT_EQ(hello.magic, kMagic);
  EXPECT_EQ(hello.version, kProtocolVersion);
}

// Every cut of a valid body is refused, and so is a byte too many.
TEST(BridgeWireTest, ABodyCutShortOrLongerIsRefused) {
  const std::vector<uint8_t> body = BodyOf(Frame(Request(InvokeRequest{1, 2, 1, EveryKind()})));
  for (size_t cut = 0; cut < body.size(); ++cut) {
    Request read;
    EXPECT_FALSE(Parse(body.data(), cut, read)) << "cut at " << cut;
  }
  std::vector<uint8_t> longer = body;
  longer.push_back(0);
  Request read;
  EXPECT_FALSE(Parse(longer.data(), longer.size(), read));
}

std::vector<uint8_t> Bytes(std::initializer_list<int> bytes) {
  std::vector<uint8_t> out;
  for (int b : bytes)
    out.push_back(static_cast<uint8_t>(b));
  return out;
}

// Bodies that announce more than they hold, or hold what no message may.
TEST(BridgeWireTest, BodiesThatNoMessageIsAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> body;
  };
  const Case cases[] = {
      {"an unknown kind", Bytes({9, 0, 0, 0, 0})},
      {"a text longer than the body", Bytes({1, 0xFF, 0xFF, 0xFF, 0x7F, 0x41, 0})},
      {"more names than the body holds", Bytes({2, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"more arguments than the body holds",
       Bytes({3, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x0F})},
      {"an unknown type", Bytes({3, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0x0D, 0})},
      {"an array of more elements than the body holds",
       Bytes({3, 1, 0, 0, 0, 1,    0,    0, 0, 1, 0, 1, 0, 0,    0,    0x0C, 0x20,
              2, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0,    0})},
      {"an array of three dimensions", Bytes({3, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0x0C, 0x20, 3})},
      {"a Boolean that is neither", Bytes({3, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0x0B, 0, 2})},
      {"an array element by reference", Bytes({3,    1, 0, 0, 0, 1, 0, 0, 0, 1, 0,    1,    0, 0, 0, 0x0C,
                                               0x20, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0x03, 0x40, 1, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    Request read;
    EXPECT_FALSE(Parse(c.body.data(), c.body.size(), read)) << c.what;
  }
  // An array nested deeper than the wire takes.
  Value deep = WireValue(Type::I4, 1);
  for (int i = 0; i <= kMaxNesting; ++i) {
    Value outer = WireValue(Type::Array);
    outer.bounds = {{0, 1}};
    outer.elements = {deep};
    deep = outer;
  }
  const std::vector<uint8_t> body = BodyOf(Frame(Request(InvokeRequest{1, 1, 1, {deep}})));
  Request read;
  EXPECT_FALSE(Parse(body.data(), body.size(), read));
}

// A call's values travel on the bus in one array, in which the client library counts each as at least
// kBusValueBytes: an array past that, alone or with the call's other values, is refused before its
// elements take memory (each far more as a Value than the two bytes of an empty one on the wire).
TEST(BridgeWireTest, ValuesMoreThanTheBusCarriesAreRefused) {
  // The body of a call whose arguments are `empties` empty values, then arrays of empty values of these
  // lengths.
  const auto call = [](uint32_t empties, const std::vector<uint32_t>& lengths) {
    std::vector<uint8_t> body = BodyOf(Frame(Request(InvokeRequest{1, 2, 1, {}})));
    body.resize(body.size() - 4);  // the count of arguments, written again here
    const auto put = [&body](uint64_t value, int bytes) {
      for (int i = 0; i < bytes; ++i)
        body.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(empties + lengths.size(), 4);
    body.resize(body.size() + 2 * size_t{empties}, 0);
    for (uint32_t length : lengths) {
      put(static_cast<uint16_t>(Type::Array), 2);
      put(1, 1);  // one dimension from 0
      put(0, 4);
      put(length, 4);
      body.resize(body.size() + 2 * size_t{length}, 0);
    }
    return body;
  };
  struct Case {
    const char* what;
    uint32_t empties;
    std::vector<uint32_t> lengths;
    bool fits;
  };
  constexpr auto kMax = static_cast<uint32_t>(kMaxValues);
  const Case cases[] = {
      {"arrays the bus carries", 1, {1000, 2000}, true},
      {"an array of as many values as the bus carries, and itself", 0, {kMax}, false},
      {"an array of one value fewer, and the call's two other values", 2, {kMax - 1}, false},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> body = call(c.empties, c.lengths);
    Request read;
    EXPECT_EQ(Parse(body.data(), body.size(), read), c.fits) << c.what;
  }
}

// The wire refuses nothing the client library would send: the bus's limit is the same, and the client
// library counts no value as fewer bytes on the bus than the wire does.
TEST(BridgeWireTest, TheClientLibraryCountsNoValueBelowTheWiresCount) {
  static_assert(kBusArrayBytes == automation::bus::kBusArrayLimit);
  using automation::Variant;
  const Variant values[] = {Variant(),
                            Variant::Null(),
                            Variant(int16_t{1}),
                            Variant(true),
                            Variant(1.5f),
                            Variant(std::u16string()),
                            Variant(std::vector<uint8_t>()),
                            Variant(automation::ObjectRef()),
                            Variant(automation::SafeArray({{0, 0}}))};
  for (const Variant& value : values)
    EXPECT_GE(automation::bus::EncodedSize(value), kBusValueBytes) << static_cast<int>(value.type());
}

TEST(BridgeWireTest, AFrameLengthOfNothingOrPastTheLimitIsNoFrame) {
  const uint8_t empty[4] = {0, 0, 0, 0};
  const uint32_t past = kMaxFrameBytes + 1;
  const uint8_t tooLong[4] = {static_cast<uint8_t>(past), static_cast<uint8_t>(past >> 8),
                              static_cast<uint8_t>(past >> 16), static_cast<uint8_t>(past >> 24)};
  const uint8_t limit[4] = {0, 0, 0, 4};
  EXPECT_EQ(FrameLength(empty), 0u);
  EXPECT_EQ(FrameLength(tooLong), 0u);
  EXPECT_EQ(FrameLength(limit), kMaxFrameBytes);

  // A reader given such a length reads no further.
  size_t read = 0;
  std::vector<uint8_t> body;
  EXPECT_FALSE(ReadFrameBody(
      [&](uint8_t* data, size_t size) {
        read += size;
        std::memcpy(data, tooLong, std::min<size_t>(size, 4));
        return true;
      },
      body));
  EXPECT_EQ(read, 4u);
  EXPECT_TRUE(body.empty());
}

}  // namespace
}  // namespace bridge
