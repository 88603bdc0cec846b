// A client of libtabulon_engine.so built apart from the engine: it declares
// the COM shapes and the interfaces it uses itself, from their slot order
// and the engine's calling conventions, and links only the shared library.
// It exits non-zero when any answer differs from the documented one.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace client {

using HRESULT = int32_t;

// Ids cross the library boundary by address, so the fields must sit where the engine expects them:
// 4 + 2 + 2 + 8 bytes, 16 in all, with no padding between them.
struct GUID {
  uint32_t d1;
  uint16_t d2, d3;
  uint8_t d4[8];
};

// Slots 0 to 2 of every interface below. There is deliberately no virtual destructor: it would add
// entries to the virtual table and shift each later slot. Objects are therefore given up with
// Release, never with delete.
struct IUnknown {
  virtual HRESULT QueryInterface(const GUID& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;
};

// Single inheritance appends to the base's table, so CreateInstance is slot 3 and LockServer slot
// 4.
struct IClassFactory : IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, const GUID& iid, void** out) = 0;
  virtual HRESULT LockServer(int32_t lock) = 0;
};

// Declared ahead because the dataset interface passes packets by pointer; the layout follows
// further down.
struct SafeArray;

// Dataset: 36 slots; loading, parameters, extracting a delta, saving, the
// text lookup, the reserved ones (23 to 26) and nested datasets are called
// here.
struct IDSBase : IUnknown {
  // Methods named s and a number hold a place in the table and are not called here, so their
  // parameter lists need not be true. Removing one or reordering them would send every later call
  // to the wrong slot.
  virtual uint32_t s3() = 0;
  virtual uint32_t s4() = 0;
  // The packet stays the caller's: the checks below still read or destroy it after a successful
  // load.
  virtual uint32_t LoadDataPacket(SafeArray* packet, uint32_t complete) = 0;  // 5
  virtual uint32_t s6() = 0;
  // Field 0 addresses the dataset itself rather than a column, as the record constraint check uses
  // it.
  virtual uint32_t WriteOptParam(uint32_t field, const char* name, uint32_t type, uint32_t length,
                                 const void* value) = 0;  // 7
  virtual uint32_t s8() = 0;
  virtual uint32_t s9() = 0;
  virtual uint32_t s10() = 0;
  // The delta comes back as a dataset of its own with one reference, which the caller releases.
  virtual uint32_t ExtractDelta(IDSBase** delta) = 0;     // 11
  // Hands out a new array that the caller must destroy; Take does so after copying the bytes.
  virtual uint32_t SaveToPacket(SafeArray** packet) = 0;  // 12
  virtual uint32_t s13() = 0;
  virtual uint32_t s14() = 0;
  virtual uint32_t s15() = 0;
  virtual uint32_t s16() = 0;
  virtual uint32_t LookupErrorText(uint32_t code, char* text) = 0;  // 17
  virtual uint32_t s18() = 0;
  virtual uint32_t s19() = 0;
  virtual uint32_t s20() = 0;
  virtual uint32_t s21() = 0;
  virtual uint32_t s22() = 0;
  virtual uint32_t Slot23() = 0;
  virtual uint32_t Slot24() = 0;
  virtual uint32_t Slot25() = 0;
  virtual uint32_t Slot26(void*, void*, void*, void*) = 0;
  virtual uint32_t s27() = 0;
  virtual uint32_t s28() = 0;
  // Fields count from 1, and 0 asks for the first nested dataset. A successful call gives the
  // caller a reference to release.
  virtual uint32_t GetNestedDataset(uint32_t field, IDSBase** nested) = 0;  // 29
  virtual uint32_t s30() = 0;
  virtual uint32_t s31() = 0;
  virtual uint32_t s32() = 0;
  virtual uint32_t s33() = 0;
  virtual uint32_t s34() = 0;
  virtual uint32_t s35() = 0;
};

// Cursor: 57 slots; those of attaching, moving, reading, inserting,
// deleting, updating, filtering, sorting, key ranges and master links.
struct IDSCursor : IUnknown {
  // The cursor takes its own reference to the dataset, so the caller may release its pointer
  // afterwards.
  virtual uint32_t AttachToDataset(IDSBase* dataset) = 0;  // 3
  virtual uint32_t c4() = 0;
  virtual uint32_t c5() = 0;
  virtual uint32_t c6() = 0;
  virtual uint32_t c7() = 0;
  virtual uint32_t ReadCurrentRecord(uint8_t* record) = 0;  // 8
  virtual uint32_t c9() = 0;
  virtual uint32_t c10() = 0;
  virtual uint32_t c11() = 0;
  virtual uint32_t c12() = 0;
  virtual uint32_t CountRecords(uint32_t* count) = 0;  // 13
  virtual uint32_t GoBeforeFirst() = 0;                // 14
  virtual uint32_t c15() = 0;
  // Returns 0 while it lands on a record, which is what the walking loops test. From before the
  // first record, MoveBy(1) reaches the first and MoveBy(2) the second.
  virtual uint32_t MoveBy(int32_t count) = 0;  // 16
  virtual uint32_t c17() = 0;
  virtual uint32_t c18() = 0;
  virtual uint32_t c19() = 0;
  virtual uint32_t c20() = 0;
  virtual uint32_t c21() = 0;
  virtual uint32_t c22() = 0;
  // Fields count from 1. The blank flag is optional: several callers here pass null for it.
  virtual uint32_t ReadField(const uint8_t* record, uint32_t field, void* value, int32_t* blank) = 0;  // 23
  virtual uint32_t WriteField(uint8_t* record, uint32_t field, const void* value) = 0;                 // 24
  virtual uint32_t c25() = 0;
  virtual uint32_t c26() = 0;
  virtual uint32_t c27() = 0;
  virtual uint32_t ClearRecordBuffer(uint8_t* record) = 0;    // 28
  virtual uint32_t DeleteCurrent() = 0;                       // 29
  virtual uint32_t UpdateCurrent(const uint8_t* record) = 0;  // 30
  virtual uint32_t InsertNew(const uint8_t* record) = 0;      // 31
  virtual uint32_t c32() = 0;
  // On success the id receives the number that RemoveFilter later takes; the first filter of a
  // cursor gets 1.
  virtual uint32_t AddExprFilter(const void* block, uint32_t length, uint32_t* id) = 0;  // 33
  virtual uint32_t RemoveFilter(uint32_t id) = 0;                                        // 34
  // The bounds are whole record buffers with the key fields written into them, not bare values.
  // Each bound has its own flag, 1 to include the key and 0 to leave it out.
  virtual uint32_t SetKeyRange(int32_t key_fields, const uint8_t* start, uint32_t start_inclusive, const uint8_t* end,
                               uint32_t end_inclusive) = 0;  // 35
  virtual uint32_t ClearKeyRange() = 0;                      // 36
  // The two flag arrays may be null, which the range check uses for a plain ascending sort.
  virtual uint32_t SortByFields(uint32_t count, const uint32_t* fields, const uint32_t* descending,
                                const uint32_t* case_insensitive) = 0;  // 37
  virtual uint32_t c38() = 0;
  virtual uint32_t c39() = 0;
  virtual uint32_t c40() = 0;
  virtual uint32_t c41() = 0;
  virtual uint32_t c42() = 0;
  virtual uint32_t c43() = 0;
  virtual uint32_t c44() = 0;
  virtual uint32_t c45() = 0;
  virtual uint32_t c46() = 0;
  virtual uint32_t c47() = 0;
  virtual uint32_t c48() = 0;
  virtual uint32_t c49() = 0;
  virtual uint32_t c50() = 0;
  // Called on the master with the detail cursor as the last argument. A count of 0 with null field
  // lists links through the nested dataset instead of matching fields. The declaration can end at
  // this slot because nothing beyond it is called.
  virtual uint32_t LinkToMaster(uint32_t count, const uint32_t* master_fields, const uint32_t* detail_fields,
                                IDSCursor* detail) = 0;  // 51
};

// Automation safe arrays, as the engine library exports them.
struct SafeArrayBound {
  uint32_t elements;
  int32_t lower;
};
// Must match the engine's own layout, since Take reads the bound directly instead of asking a
// library function.
struct SafeArray {
  uint16_t dims, features;
  uint32_t element_size, locks;
  void* data;
  // Packets are one-dimensional byte arrays, so bound[0].elements is the packet's length in bytes.
  SafeArrayBound bound[1];
};

// A packet column: name, type word, attributes, two reserved bytes.
struct Column {
  // Room for 31 characters and the closing NUL.
  char name[32];
  uint32_t type;
  uint16_t attributes;
  uint16_t reserved;
};
// The engine reads and fills columns through a pointer, so the size is part of the contract: 32 +
// 4 + 2 + 2 = 40. A changed member stops the build here instead of corrupting a call.
static_assert(sizeof(Column) == 40);

// Packet writer: 17 slots; slot 13 looks up texts.
struct IDSWriter : IUnknown {
  // The first slot after the three inherited ones, number 3; counting on from here puts
  // LookupErrorText at 13 and ReadPacketFormat at 16.
  virtual uint32_t BeginPacket(uint32_t, uint32_t) = 0;
  virtual uint32_t BeginRowsOnly(uint32_t, uint32_t, const Column*) = 0;
  // A named parameter belongs to the column described just before it: in the XML check WIDTH
  // follows NAME and ends up on that field. The calls with 1 and a null name carry no parameter.
  virtual uint32_t PutOptParam(uint32_t, const char*, uint32_t, uint32_t, const void*) = 0;
  virtual uint32_t FinishPacket(SafeArray**) = 0;
  virtual uint32_t ReadPacketSize(uint32_t*) = 0;
  // The arguments are kind, length and data. Kind 0 brings a value; kind 1 with length 0 and null
  // data writes a blank.
  virtual uint32_t PutValue(uint32_t, uint32_t, const void*) = 0;
  virtual uint32_t PutColumnDesc(const Column*) = 0;
  virtual uint32_t RestartRows() = 0;
  virtual uint32_t CountColumns(uint32_t*) = 0;
  virtual uint32_t ReadColumnDescs(void*) = 0;
  virtual uint32_t LookupErrorText(uint32_t code, char* text) = 0;  // 13
  virtual uint32_t CloseNestedRows() = 0;
  virtual uint32_t SetPacketFormat(uint32_t) = 0;
  virtual uint32_t ReadPacketFormat() = 0;
};

// Packet reader: 12 slots.
struct IPacketReader : IUnknown {
  virtual uint32_t OpenPacket(SafeArray*) = 0;
  virtual uint32_t OpenAtRows(SafeArray*) = 0;
  virtual uint32_t NextColumnDesc(Column*) = 0;
  virtual uint32_t PeekParamSize(uint32_t*) = 0;
  // The length goes in as the room in the buffer and comes out as the parameter's size, so it has
  // to be set again before the next call.
  virtual uint32_t NextParam(char*, uint32_t*, uint32_t*, void*) = 0;
  virtual uint32_t PeekValueSize(uint32_t*) = 0;
  // The length works both ways: the buffer's capacity going in, the value's size coming out. A
  // caller that reuses the variable without resetting it would offer the size of the previous
  // value as its capacity.
  virtual uint32_t NextValue(uint32_t*, void*, uint32_t*) = 0;
  virtual uint32_t LookupErrorText(uint32_t, char*) = 0;
  virtual uint32_t ReadPacketFormat() = 0;
};

constexpr GUID kIUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr GUID kIClassFactory = {1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The engine's ids differ in the first field alone. Each class has an odd last digit, and its
// interface is the next number: 0x9E8D2FA1 is the dataset class, 0x9E8D2FA2 the dataset interface.
constexpr GUID Engine(uint32_t d1) { return {d1, 0x591C, 0x11D0, {0xBF, 0x52, 0x00, 0x20, 0xAF, 0x32, 0xBD, 0x64}}; }
constexpr GUID kClsidDataset = Engine(0x9E8D2FA1), kIidDataset = Engine(0x9E8D2FA2);
constexpr GUID kClsidCursor = Engine(0x9E8D2FA3), kIidCursor = Engine(0x9E8D2FA4);
constexpr GUID kClsidWriter = Engine(0x9E8D2FA5), kIidWriter = Engine(0x9E8D2FA6);
constexpr GUID kClsidReader = Engine(0x9E8D2FA7), kIidReader = Engine(0x9E8D2FA8);
// An id that belongs to none of the engine's classes, used to provoke the refusal.
constexpr GUID kOtherClass = {0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

// HRESULT is signed, so these codes with the top bit set are negative; the cast keeps the bit
// pattern so that they compare equal to what the engine returns.
constexpr HRESULT kInvalidArg = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT kClassNotAvailable = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT kNoAggregation = static_cast<HRESULT>(0x80040110u);
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);

}  // namespace client

extern "C" {
// C linkage keeps the client namespace out of the symbol names, so these declarations bind to the
// library's exports. A reference parameter is passed as an address, just as a pointer would be.
client::HRESULT DllGetClassObject(const client::GUID& clsid, const client::GUID& iid, void** out);
client::HRESULT SafeArrayAccessData(client::SafeArray* array, void** data);
client::HRESULT SafeArrayUnaccessData(client::SafeArray* array);
client::HRESULT SafeArrayDestroy(client::SafeArray* array);
}

namespace {

using namespace client;

// Shared by every check and turned into the exit code by main.
int failures = 0;

// Records a failure and carries on, so one run reports as many differences as it can. It does not
// protect the code after it: a pointer that was checked still needs its own test before use.
void Check(bool ok, const char* what) {
  if (!ok) {
    ++failures;
    std::fprintf(stderr, "FAILED: %s\n", what);
  }
}

// The caller owns the returned factory's one reference. The result is null when the engine
// refused, with the failure already recorded.
IClassFactory* Factory(const GUID& clsid) {
  void* out = nullptr;
  Check(DllGetClassObject(clsid, kIClassFactory, &out) == 0, "factory handed out");
  return static_cast<IClassFactory*>(out);
}

void CheckEntry() {
  void* out = reinterpret_cast<void*>(0x1);
  Check(DllGetClassObject(kOtherClass, kIClassFactory, &out) == kClassNotAvailable, "unknown class id");
  // Both arguments are wrong here, so the answer shows the order of tests: a null out pointer is
  // reported before the unknown class id.
  Check(DllGetClassObject(kOtherClass, kIClassFactory, nullptr) == kInvalidArg, "null out before class id");
  // The class is known, but a factory does not answer to the dataset's interface id. The entry
  // point reports that as class not available, not as no interface.
  Check(DllGetClassObject(kClsidDataset, kIidDataset, &out) == kClassNotAvailable, "factory with foreign id");
}

// Follows one factory and one object of the class through their reference counts, so the order of
// the calls matters: an added or dropped AddRef, QueryInterface or Release changes the numbers
// expected after it.
void CheckFactory(const GUID& clsid, const GUID& iid) {
  IClassFactory* f = Factory(clsid);
  if (f == nullptr) return;
  void* out = nullptr;
  // A successful query adds a reference, taking the count from 1 to 2. The pointer must be the
  // same one, since the interfaces share a single table.
  Check(f->QueryInterface(kIUnknown, &out) == 0 && out == f, "factory answers IUnknown");
  Check(f->Release() == 1, "factory count back to 1");
  // Makes the variable non-null first, so that finding null afterwards shows that the refusing
  // call cleared it.
  out = f;
  Check(f->QueryInterface(iid, &out) == kClassNotAvailable && out == nullptr, "factory refuses object id");
  Check(f->QueryInterface(kIUnknown, nullptr) == kInvalidArg, "factory null out");
  Check(f->LockServer(1) == 0 && f->LockServer(0) == 0, "LockServer");
  Check(f->CreateInstance(nullptr, iid, nullptr) == kInvalidArg, "CreateInstance null out");
  Check(f->CreateInstance(f, iid, &out) == kNoAggregation && out == nullptr, "aggregation refused");
  // An outer object is refused for the class's own interface but accepted when IUnknown is asked
  // for. The result is an ordinary object whose single release brings its count to 0.
  Check(f->CreateInstance(f, kIUnknown, &out) == 0 && out != nullptr, "outer with IUnknown: plain object");
  if (out) Check(static_cast<IUnknown*>(out)->Release() == 0, "plain object released");
  // The variable still holds the address of the object just released, so null here means the
  // failed creation overwrote it.
  Check(f->CreateInstance(nullptr, kIClassFactory, &out) == kNoInterface && out == nullptr, "object lacks id");
  Check(f->CreateInstance(nullptr, iid, &out) == 0 && out != nullptr, "object created");
  if (out) {
    auto* object = static_cast<IUnknown*>(out);
    void* again = nullptr;
    Check(object->QueryInterface(kIUnknown, &again) == 0 && again == object, "object answers IUnknown");
    // Creation gave 1, the query for IUnknown made it 2, and this makes it 3.
    Check(object->AddRef() == 3, "object count");
    again = object;
    Check(object->QueryInterface(kIClassFactory, &again) == kNoInterface && again == nullptr, "E_NOINTERFACE");
    // The operands run from left to right, so the count steps 3 to 2, 1 and 0. The refused query
    // above must not have added a reference, or the first step would give 3.
    Check(object->Release() == 2 && object->Release() == 1 && object->Release() == 0, "object released");
  }
  // Reaching 0 shows that neither the objects created nor the balanced LockServer pair left a
  // reference on the factory.
  Check(f->Release() == 0, "factory released");
}

// Makes one object through a temporary factory, which is released before the object is used. The
// cast from void* is unchecked, so T must be the interface that iid names. A failed creation
// leaves the pointer null, which callers test instead of a result code.
template <class T>
T* Create(const GUID& clsid, const GUID& iid) {
  IClassFactory* f = Factory(clsid);
  void* out = nullptr;
  if (f) {
    f->CreateInstance(nullptr, iid, &out);
    f->Release();
  }
  return static_cast<T*>(out);
}

void CheckDatasetReservedSlots() {
  IDSBase* ds = Create<IDSBase>(kClsidDataset, kIidDataset);
  if (!ds) return Check(false, "dataset created");
  int dummy = 0;
  // Just the low 16 bits, which hold the code, are compared; the upper half of the result is
  // ignored.
  Check((ds->Slot23() & 0xFFFF) == 10756, "slot 23");
  Check((ds->Slot24() & 0xFFFF) == 10756, "slot 24");
  Check((ds->Slot25() & 0xFFFF) == 10756, "slot 25");
  Check((ds->Slot26(&dummy, nullptr, &dummy, nullptr) & 0xFFFF) == 0, "slot 26");
  char text[127];
  Check((ds->LookupErrorText(16389, text) & 0xFFFF) == 0 && std::strcmp(text, "Mismatch in datapacket.") == 0,
        "dataset text of 16389");
  ds->Release();
}

void CheckWriterTexts() {
  IDSWriter* w = Create<IDSWriter>(kClsidWriter, kIidWriter);
  if (!w) return Check(false, "writer created");
  // The last row is a code without a text: the lookup answers 8712 and leaves an empty string.
  struct {
    uint32_t code;
    uint32_t rc;
    const char* text;
  } cases[] = {
      {16389, 0, "Mismatch in datapacket."},
      {9473, 0, "Insufficient memory for this operation."},
      {10038, 0, "Field name can't be null, datapacket may be corrupted"},
      {8451, 8712, ""},
  };
  for (const auto& c : cases) {
    // Filled beforehand so that the empty text expected for the unknown code must have been
    // written by the call.
    char text[127] = "junk";
    const uint32_t rc = w->LookupErrorText(c.code, text) & 0xFFFF;
    Check(rc == c.rc && std::strcmp(text, c.text) == 0, "writer text");
    std::printf("%u -> %u \"%s\"\n", c.code, rc, text);
  }
  // The text pointer is optional; without it the lookup still reports whether the code is known.
  Check((w->LookupErrorText(16389, nullptr) & 0xFFFF) == 0, "writer text without buffer");
  w->Release();
}

using Bytes = std::vector<uint8_t>;

Column Col(const char* name, uint32_t type) {
  // Zeroing everything clears the attributes and reserved bytes and pads the name. As strncpy
  // copies at most 31 characters, the last byte stays NUL even for a name that is too long.
  Column c{};
  std::strncpy(c.name, name, sizeof c.name - 1);
  c.type = type;
  return c;
}

// Consumes the packet: it copies the bytes out and destroys the array, so the caller's pointer is
// dead afterwards and must not be passed twice. The packet must not be null.
Bytes Take(SafeArray* packet) {
  void* data = nullptr;
  SafeArrayAccessData(packet, &data);
  const auto* p = static_cast<const uint8_t*>(data);
  Bytes out(p, p + packet->bound[0].elements);
  // Access locks the array, and a locked array cannot be destroyed, so the lock has to go first.
  SafeArrayUnaccessData(packet);
  SafeArrayDestroy(packet);
  return out;
}

// Numbers are little-endian. The 24-byte header has the column count at 12, the row count at 14
// and the metadata's end at 22, here 0x24 = 36. Column A follows with its name length, name, type
// 0x10004 as 04 00 01 00, attributes and parameter count. The last two bytes count the dataset
// parameters.
const Bytes kEmptyPacket = {0x96, 0x19, 0xE0, 0xBD, 0x01, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
                            0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x24, 0x00,
                            0x01, 0x41, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The packets of the format's small cases, byte for byte, and the writer's
// calling rules.
void CheckWriterPackets() {
  IDSWriter* w = Create<IDSWriter>(kClsidWriter, kIidWriter);
  if (!w) return Check(false, "writer created");
  const Column a = Col("A", 0x10004);
  const uint8_t status = 0;
  const int32_t five = 5;
  uint32_t size = 0;
  SafeArray* packet = nullptr;

  Check(w->BeginPacket(4, 1) == 16389, "version 4 refused");
  // The refused call does not spoil the writer, which starts afresh here. Before any column is
  // described the packet is just its 24-byte header.
  Check(w->BeginPacket(3, 1) == 0 && w->ReadPacketSize(&size) == 0 && size == 24, "size after begin");
  Check(w->PutColumnDesc(&a) == 0 && w->FinishPacket(&packet) == 0, "empty packet");
  const Bytes empty = Take(packet);
  Check(empty == kEmptyPacket, "36-byte empty packet");

  // A row is a status byte followed by one value for each column, in column order. Version
  // argument 0 must give the same version bytes as the 3 used above, since both packets are
  // compared with the same header.
  Check(w->BeginPacket(0, 1) == 0 && w->PutColumnDesc(&a) == 0 && w->PutValue(0, 1, &status) == 0 &&
            w->PutValue(0, 4, &five) == 0 && w->FinishPacket(&packet) == 0,
        "one row");
  Bytes expected = kEmptyPacket;
  // Byte 14 is the low byte of the row count.
  expected[14] = 1;
  // Status 0, state bits 0, then 5 as four bytes: the row adds 6 bytes and the packet is 42 long.
  for (uint8_t b : {0x00, 0x00, 0x05, 0x00, 0x00, 0x00}) expected.push_back(b);
  Check(Take(packet) == expected, "row holding 5");

  Check(w->BeginPacket(0, 1) == 0 && w->PutColumnDesc(&a) == 0 && w->PutValue(0, 1, &status) == 0 &&
            w->PutValue(1, 0, nullptr) == 0 && w->FinishPacket(&packet) == 0,
        "blank row");
  // Drops the old row but keeps the row count of 1 in the header. A blank sets state bit 1 and has
  // no value bytes, so this row is 2 bytes instead of 6.
  expected.resize(36);
  for (uint8_t b : {0x00, 0x01}) expected.push_back(b);
  Check(Take(packet) == expected, "blank value");

  // The column count given to BeginPacket includes the child, hence 2 for one nested column
  // holding one child.
  const Column nested = Col("N", 0x50E0001), child = Col("C", 0x10001);
  const int32_t two = 2;
  const int8_t seven = 7;
  // A nested column's value is the number of its rows, and those rows follow at once, each with
  // its own status byte: 2, then 7, then a blank.
  Check(w->BeginPacket(0, 2) == 0 && w->PutColumnDesc(&nested) == 0 && w->PutColumnDesc(&child) == 0 &&
            w->PutOptParam(1, nullptr, 0, 0, nullptr) == 0 && w->PutValue(0, 1, &status) == 0 &&
            w->PutValue(0, 4, &two) == 0 && w->PutValue(0, 1, &status) == 0 && w->PutValue(0, 1, &seven) == 0 &&
            w->PutValue(0, 1, &status) == 0 && w->PutValue(1, 0, nullptr) == 0 && w->FinishPacket(&packet) == 0,
        "nested rows");
  const Bytes nested_packet = Take(packet);
  // Outer status and state bits, the count 2 in four bytes, then 00 00 07 for the first nested row
  // and 00 01 for the blank one: 2 + 4 + 3 + 2 = 11 bytes.
  const Bytes nested_rows = {0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x01};
  // The metadata fills the first 48 bytes. The version byte at 4 is 2 here, while the flat packets
  // above have 1.
  Check(nested_packet.size() == 48 + nested_rows.size() && nested_packet[4] == 2 &&
            Bytes(nested_packet.begin() + 48, nested_packet.end()) == nested_rows,
        "two nested rows follow their count");

  const Column row_state = Col("RowState", 0x10004), class37 = Col("X", 0x250004);
  // Two columns are announced. The refused name and the refused type use up neither place, so A
  // fits twice, which also shows that equal names are accepted, and a third A is one too many.
  Check(w->BeginPacket(0, 2) == 0 && w->PutColumnDesc(&row_state) == 10756 && w->PutColumnDesc(&class37) == 10756 &&
            w->PutColumnDesc(&a) == 0 && w->PutColumnDesc(&a) == 0 && w->PutColumnDesc(&a) == 10756,
        "columns refused");
  Check(w->FinishPacket(nullptr) == 9986, "finish without out");
  w->Release();

  // The empty packet read back through the reader.
  IPacketReader* r = Create<IPacketReader>(kClsidReader, kIidReader);
  if (!r) return Check(false, "reader created");
  IClassFactory* f = Factory(kClsidWriter);
  IDSWriter* w2 = nullptr;
  f->CreateInstance(nullptr, kIidWriter, reinterpret_cast<void**>(&w2));
  f->Release();
  // The results are not tested because the same sequence was checked above; this packet is just
  // input for the reader.
  w2->BeginPacket(0, 1);
  w2->PutColumnDesc(&a);
  w2->PutValue(0, 1, &status);
  w2->PutValue(0, 4, &five);
  w2->FinishPacket(&packet);
  w2->Release();
  Column column{};
  char name[256];
  // The kind starts at 9 and the row status at 0xFF, so the zeros expected later can come only
  // from the reader.
  uint32_t type = 0, length = 0, kind = 9;
  int32_t value = 0;
  uint8_t row_status = 0xFF;
  Check(r->OpenPacket(packet) == 0 && r->NextColumnDesc(&column) == 0 && std::strcmp(column.name, "A") == 0 &&
            column.type == 0x10004,
        "reader column");
  // 8706 marks the end of a list. The three calls end A's parameters, then the columns, then the
  // dataset's parameters; after that the reader stands at the rows.
  Check(r->NextParam(name, &type, &length, &value) == 8706 && r->NextColumnDesc(&column) == 8706 &&
            r->NextParam(name, &type, &length, &value) == 8706,
        "reader metadata ends");
  length = 1;
  Check(r->NextValue(&length, &row_status, &kind) == 0 && row_status == 0 && kind == 0, "reader row status");
  length = 4;
  Check(r->NextValue(&length, &value, &kind) == 0 && value == 5 && length == 4, "reader value 5");
  length = 4;
  Check(r->NextValue(&length, &value, &kind) == 8706, "reader end of rows");
  Check(r->ReadPacketFormat() == 0, "binary format");
  r->Release();
  // Destroying a locked array fails, so success shows that the reader gave up its hold. The reader
  // must be released before this.
  Check(SafeArrayDestroy(packet) == 0, "reader let go of the packet");
}

// The XML document of a small dataset, written and read back through the
// interfaces.
void CheckXmlPacket() {
  IDSWriter* w = Create<IDSWriter>(kClsidWriter, kIidWriter);
  if (!w) return Check(false, "writer created");
  const Column id = Col("ID", 0x10004), name = Col("NAME", 0x490001);
  const int16_t width = 20;
  const uint8_t status = 0;
  const int32_t one = 1;
  SafeArray* packet = nullptr;
  // The format is chosen before BeginPacket and applies to the packet begun next.
  Check(w->SetPacketFormat(5) == 0 && w->ReadPacketFormat() == 5, "XML format set");
  Check(w->BeginPacket(0, 2) == 0 && w->PutColumnDesc(&id) == 0 && w->PutColumnDesc(&name) == 0 &&
            w->PutOptParam(0, "WIDTH", 0x10002, 2, &width) == 0 && w->PutOptParam(1, nullptr, 0, 0, nullptr) == 0 &&
            w->PutValue(0, 1, &status) == 0 && w->PutValue(0, 4, &one) == 0 && w->PutValue(0, 1, "x") == 0 &&
            w->FinishPacket(&packet) == 0,
        "XML packet written");
  w->Release();
  const Bytes document = Take(packet);
  // WIDTH appears as an attribute of NAME because it was put right after that column. The row
  // status of 0 leaves no trace in the ROW element.
  const char expected[] =
      "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD "
      "attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"20\"/></FIELDS>"
      "<PARAMS/></METADATA><ROWDATA><ROW ID=\"1\" NAME=\"x\"/></ROWDATA></DATAPACKET>";
  // The packet has no NUL at its end, so the literal's own is left out of the comparison.
  Check(document == Bytes(expected, expected + sizeof expected - 1), "XML document");

  // Read back: the string comes with a NUL after it.
  IPacketReader* r = Create<IPacketReader>(kClsidReader, kIidReader);
  IClassFactory* f = Factory(kClsidWriter);
  if (!r || !f) return Check(false, "objects created");
  // The first writer was released above; the variable now takes a new one that writes in format
  // 13.
  f->CreateInstance(nullptr, kIidWriter, reinterpret_cast<void**>(&w));
  f->Release();
  w->SetPacketFormat(13);
  w->BeginPacket(0, 2);
  w->PutColumnDesc(&id);
  w->PutColumnDesc(&name);
  w->PutValue(0, 1, &status);
  w->PutValue(0, 4, &one);
  w->PutValue(0, 1, "x");
  w->FinishPacket(&packet);
  w->Release();
  Column column{};
  char param[256];
  uint32_t type = 0, length = 0, kind = 9;
  uint8_t buffer[8] = {};
  int columns = 0;
  Check(r->OpenPacket(packet) == 0 && r->ReadPacketFormat() == 128, "XML packet opened");
  // Each column's parameters must be read to their end before the next column is asked for. The
  // length is reset after every parameter because the reader overwrote it with the actual size.
  while (r->NextColumnDesc(&column) == 0) {
    ++columns;
    length = sizeof buffer;
    while (r->NextParam(param, &type, &length, buffer) == 0) length = sizeof buffer;
  }
  length = sizeof buffer;
  // With the columns finished, one more call meets the end of the dataset's parameters and brings
  // the reader to the rows.
  Check(columns == 2 && r->NextParam(param, &type, &length, buffer) == 8706, "XML columns read");
  length = sizeof buffer;
  Check(r->NextValue(&length, buffer, &kind) == 0 && length == 1 && buffer[0] == 0, "XML row status");
  length = sizeof buffer;
  Check(r->NextValue(&length, buffer, &kind) == 0 && length == 4 && buffer[0] == 1, "XML integer");
  length = sizeof buffer;
  // One character was written, but the length is 2 because the reader counts the closing NUL.
  Check(r->NextValue(&length, buffer, &kind) == 0 && length == 2 && buffer[0] == 'x' && buffer[1] == 0, "XML string");
  Check(r->NextValue(&length, buffer, &kind) == 8706, "XML rows end");
  r->Release();
  Check(SafeArrayDestroy(packet) == 0, "reader let go of the XML packet");
}

// The delta CheckDatasetAndCursor saves after 2 became 20, 4 was inserted
// and 1 deleted: the packet of one column A, four rows, and the dataset
// parameter DATASET_DELTA (type 0x20004, value 1); then the rows, each a
// status byte, the field's state bits and the value: the older version
// (1) of 2, its new version (8) 20, the insertion (4) of 4 and the
// deletion (2) of 1.
const Bytes kDeltaPacket = {
    0x96, 0x19, 0xE0, 0xBD, 0x01, 0x00, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,  // magic, version, header size
    0x01, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x3A, 0x00,  // 1 column, 4 rows, metadata to 58
    0x01, 0x41, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,              // A, 0x10004, no attributes or params
    0x01, 0x00, 0x0D, 'D',  'A',  'T',  'A',  'S',  'E',  'T',  '_',  'D',  'E', 'L', 'T', 'A',  // one parameter
    0x04, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00,                                              // 0x20004: 1
    0x01, 0x00, 0x02, 0x00, 0x00, 0x00,                                                          // 1: 2
    0x08, 0x00, 0x14, 0x00, 0x00, 0x00,                                                          // 8: 20
    0x04, 0x00, 0x04, 0x00, 0x00, 0x00,                                                          // 4: 4
    0x02, 0x00, 0x01, 0x00, 0x00, 0x00,                                                          // 2: 1
};

// A packet made by the writer loads into a dataset and saves back to the
// same bytes; a cursor walks it and updates a record; the delta of that
// update, an insertion and a deletion saves to the bytes above.
void CheckDatasetAndCursor() {
  IDSWriter* w = Create<IDSWriter>(kClsidWriter, kIidWriter);
  IDSBase* ds = Create<IDSBase>(kClsidDataset, kIidDataset);
  IDSCursor* cursor = Create<IDSCursor>(kClsidCursor, kIidCursor);
  if (!w || !ds || !cursor) return Check(false, "dataset objects created");
  const Column a = Col("A", 0x10004);
  const uint8_t status = 0;
  Check(w->BeginPacket(0, 1) == 0 && w->PutColumnDesc(&a) == 0, "dataset packet begun");
  // The comma makes both calls the loop's body: a status and a value for each record.
  for (int32_t v : {1, 2, 3}) w->PutValue(0, 1, &status), w->PutValue(0, 4, &v);
  SafeArray* packet = nullptr;
  Check(w->FinishPacket(&packet) == 0, "dataset packet written");
  w->Release();
  Check(ds->LoadDataPacket(packet, 1) == 0, "packet loaded");
  SafeArray* saved = nullptr;
  Check(ds->SaveToPacket(&saved) == 0 && saved != nullptr, "dataset saved");
  // Two separate arrays are consumed here, the saved one and the one that was loaded; neither
  // pointer may be used again.
  if (saved) Check(Take(saved) == Take(packet), "saved bytes equal the loaded ones");

  Check(cursor->AttachToDataset(ds) == 0, "cursor attached");
  ds->Release();  // the cursor keeps the dataset alive
  uint32_t count = 0;
  Check(cursor->CountRecords(&count) == 0 && count == 3, "three records");
  // The record size depends on the columns: 4 bytes of value and 1 of null indicator. A dataset
  // with more columns needs a larger buffer.
  uint8_t record[5] = {};  // one int32 and its null indicator
  int32_t sum = 0;
  // A newly attached cursor stands before the first record, so the first move lands on it. The
  // loop ends when a move finds no further record.
  while (cursor->MoveBy(1) == 0) {
    int32_t value = 0;
    cursor->ReadCurrentRecord(record);
    cursor->ReadField(record, 1, &value, nullptr);
    sum += value;
  }
  Check(sum == 6, "walk reads 1 + 2 + 3");
  const int32_t twenty = 20;
  // The walk ended past the last record, so the cursor goes back first. The record is read before
  // one field is changed, because UpdateCurrent takes the whole buffer.
  Check(cursor->GoBeforeFirst() == 0 && cursor->MoveBy(2) == 0 && cursor->ReadCurrentRecord(record) == 0 &&
            cursor->WriteField(record, 1, &twenty) == 0 && cursor->UpdateCurrent(record) == 0,
        "second record updated");
  int32_t value = 0;
  Check(cursor->ReadCurrentRecord(record) == 0 && cursor->ReadField(record, 1, &value, nullptr) == 0 && value == 20,
        "update read back");

  // An insertion of 4 and a deletion of 1 after the update: the delta
  // (the cursor's reference keeps the dataset alive).
  const int32_t four = 4;
  // The buffer still holds the updated record, so it is cleared before it serves for the new one.
  // The order of update, insertion and deletion matters: the delta's rows come out in that order.
  Check(cursor->ClearRecordBuffer(record) == 0 && cursor->WriteField(record, 1, &four) == 0 &&
            cursor->InsertNew(record) == 0 && cursor->GoBeforeFirst() == 0 && cursor->MoveBy(1) == 0 &&
            cursor->DeleteCurrent() == 0,
        "4 inserted, 1 deleted");
  IDSBase* delta = nullptr;
  // The local reference to ds was released long ago; the pointer is valid just because the cursor
  // is still attached and has not been released.
  Check(ds->ExtractDelta(&delta) == 0 && delta != nullptr, "delta extracted");
  if (delta) {
    SafeArray* delta_packet = nullptr;
    Check(delta->SaveToPacket(&delta_packet) == 0 && delta_packet != nullptr, "delta saved");
    if (delta_packet) Check(Take(delta_packet) == kDeltaPacket, "delta packet bytes");
    // A count of 0 shows that the delta is held by nobody else, neither the dataset nor the
    // cursor.
    Check(delta->Release() == 0, "delta released");
  }
  Check(cursor->Release() == 0, "cursor released");
}

// A cursor sorted by A walks the key range [2, 4) of it: 2 and 3.
void CheckKeyRange() {
  IDSWriter* w = Create<IDSWriter>(kClsidWriter, kIidWriter);
  IDSBase* ds = Create<IDSBase>(kClsidDataset, kIidDataset);
  IDSCursor* cursor = Create<IDSCursor>(kClsidCursor, kIidCursor);
  if (!w || !ds || !cursor) return Check(false, "range objects created");
  const Column a = Col("A", 0x10004);
  const uint8_t status = 0;
  Check(w->BeginPacket(0, 1) == 0 && w->PutColumnDesc(&a) == 0, "range packet begun");
  // Out of order on purpose, so that the walk can give 2, 3 only if the sort took effect.
  for (int32_t v : {5, 1, 4, 2, 3}) w->PutValue(0, 1, &status), w->PutValue(0, 4, &v);
  SafeArray* packet = nullptr;
  Check(w->FinishPacket(&packet) == 0, "range packet written");
  w->Release();
  Check(ds->LoadDataPacket(packet, 1) == 0, "range packet loaded");
  // The dataset works from its own copy of the data, so the array can go as soon as it is loaded.
  SafeArrayDestroy(packet);
  Check(cursor->AttachToDataset(ds) == 0, "range cursor attached");
  const uint32_t by_a[] = {1};
  Check(cursor->SortByFields(1, by_a, nullptr, nullptr) == 0, "sorted by A");
  uint8_t start[5] = {}, end[5] = {}, record[5] = {};
  const int32_t two = 2, four = 4;
  // Start and end have to be separate buffers, since both are passed to the same call. Each is
  // cleared before its key field is written.
  Check(cursor->ClearRecordBuffer(start) == 0 && cursor->WriteField(start, 1, &two) == 0 &&
            cursor->ClearRecordBuffer(end) == 0 && cursor->WriteField(end, 1, &four) == 0,
        "range keys written");
  // The flags 1 and 0 make the range include 2 and leave out 4.
  Check(cursor->SetKeyRange(0, start, 1, end, 0) == 0, "key range set");
  uint32_t count = 0;
  // The count follows the range, not the dataset: 2 of the 5 records.
  Check(cursor->CountRecords(&count) == 0 && count == 2, "two records in the range");
  std::vector<int32_t> seen;
  while (cursor->MoveBy(1) == 0) {
    int32_t value = 0;
    cursor->ReadCurrentRecord(record);
    cursor->ReadField(record, 1, &value, nullptr);
    seen.push_back(value);
  }
  Check(seen == std::vector<int32_t>{2, 3}, "range walk reads 2, 3");
  Check(cursor->ClearKeyRange() == 0 && cursor->CountRecords(&count) == 0 && count == 5, "range cleared");
  // The cursor goes first because it holds a reference; otherwise the release of the dataset could
  // not give 0.
  cursor->Release();
  Check(ds->Release() == 0, "range dataset released");
}

// A record constraint "A > 0" with its message, as the expression parser
// writes it: the constraint header (message length, field 0, not
// required, the message), then the tree block (six unread bytes, node area
// at 10, literal pool at 48): greater(field A, i32 constant 0).
const Bytes kAPositive = {
    18,  0,   0,   0,   0,   0,   0,   0,   0,                                                 // header
    'A', ' ', 'm', 'u', 's', 't', ' ', 'b', 'e', ' ', 'p', 'o', 's', 'i', 't', 'i', 'v', 'e',  // message
    0,   0,   0,   0,   0,   0,   10,  0,   48,  0,                                            // tree header
    2,   0,   0,   0,   5,   0,   0,   0,   12,  0,   24,  0,                                  // 0: greater
    4,   0,   0,   0,   13,  0,   0,   0,   0,   0,   0,   0,                                  // 12: field, name at 0
    5,   0,   0,   0,   14,  0,   0,   0,   6,   0,   4,   0,   2,   0,  // 24: i32 of 4 bytes at 2
    'A', 0,   0,   0,   0,   0};                                         // literal pool

// A saved record constraint refuses an insert with 11950; the dataset
// gives the constraint's message once, then the text of the code.
void CheckRecordConstraint() {
  IDSWriter* w = Create<IDSWriter>(kClsidWriter, kIidWriter);
  IDSBase* ds = Create<IDSBase>(kClsidDataset, kIidDataset);
  IDSCursor* cursor = Create<IDSCursor>(kClsidCursor, kIidCursor);
  if (!w || !ds || !cursor) return Check(false, "constraint objects created");
  const Column a = Col("A", 0x10004);
  SafeArray* packet = nullptr;
  Check(w->BeginPacket(0, 1) == 0 && w->PutColumnDesc(&a) == 0 && w->FinishPacket(&packet) == 0, "empty table written");
  w->Release();
  Check(ds->LoadDataPacket(packet, 1) == 0, "empty table loaded");
  SafeArrayDestroy(packet);
  // The block is 81 bytes: a 9-byte header, the 18-byte message and the 54-byte tree. In the
  // literal pool "A" and its NUL take offsets 0 and 1, so the constant starts at 2.
  Check(ds->WriteOptParam(0, "BDERECORD_X", 0x4B0002, static_cast<uint32_t>(kAPositive.size()), kAPositive.data()) == 0,
        "record constraint given");
  Check(cursor->AttachToDataset(ds) == 0, "constraint cursor attached");
  uint8_t record[5] = {};
  const int32_t zero = 0, one = 1;
  // 0 is not greater than 0, so the smallest failing value is refused. The code sits in the low 16
  // bits of the result.
  Check(cursor->ClearRecordBuffer(record) == 0 && cursor->WriteField(record, 1, &zero) == 0 &&
            (cursor->InsertNew(record) & 0xFFFF) == 11950,
        "insert of A = 0 refused");
  char text[127] = {};
  // The first lookup after the refusal uses up the constraint's own message, so the second gets
  // the general text. An extra lookup before this one would make both checks fail.
  Check(ds->LookupErrorText(11950, text) == 0 && std::strcmp(text, "A must be positive") == 0,
        "the constraint's message");
  Check(ds->LookupErrorText(11950, text) == 0 && std::strcmp(text, "Record or field constraint failed.") == 0,
        "the message only once");
  // Starts at 1 so that the 0 expected must have been written by the call.
  uint32_t count = 1;
  Check(cursor->CountRecords(&count) == 0 && count == 0, "nothing inserted");
  // The same cursor and buffer work again after the refusal; just the field changes, from 0 to 1.
  Check(cursor->WriteField(record, 1, &one) == 0 && cursor->InsertNew(record) == 0, "insert of A = 1");
  Check(cursor->CountRecords(&count) == 0 && count == 1, "one record");
  cursor->Release();
  Check(ds->Release() == 0, "constraint dataset released");
}

// A filter "A > 1" as the expression parser writes it: the tree block
// alone (six unread bytes, node area at 10, literal pool at 48):
// greater(field A, i32 constant 1).
const Bytes kAAboveOne = {0,   0, 0, 0, 0,  0, 10, 0, 48, 0,               // tree header
                          2,   0, 0, 0, 5,  0, 0,  0, 12, 0, 24, 0,        // 0: greater
                          4,   0, 0, 0, 13, 0, 0,  0, 0,  0, 0,  0,        // 12: field, name at 0
                          5,   0, 0, 0, 14, 0, 0,  0, 6,  0, 4,  0, 2, 0,  // 24: i32 of 4 bytes at 2
                          'A', 0, 1, 0, 0,  0};                            // literal pool

// An expression filter hides the records it rejects until it is removed.
void CheckFilter() {
  IDSWriter* w = Create<IDSWriter>(kClsidWriter, kIidWriter);
  IDSBase* ds = Create<IDSBase>(kClsidDataset, kIidDataset);
  IDSCursor* cursor = Create<IDSCursor>(kClsidCursor, kIidCursor);
  if (!w || !ds || !cursor) return Check(false, "filter objects created");
  const Column a = Col("A", 0x10004);
  const uint8_t status = 0;
  Check(w->BeginPacket(0, 1) == 0 && w->PutColumnDesc(&a) == 0, "filter packet begun");
  for (int32_t v : {1, 2, 3}) w->PutValue(0, 1, &status), w->PutValue(0, 4, &v);
  SafeArray* packet = nullptr;
  Check(w->FinishPacket(&packet) == 0, "filter packet written");
  w->Release();
  Check(ds->LoadDataPacket(packet, 1) == 0, "filter packet loaded");
  SafeArrayDestroy(packet);
  Check(cursor->AttachToDataset(ds) == 0, "filter cursor attached");
  uint32_t id = 0, count = 0;
  Check(cursor->AddExprFilter(kAAboveOne.data(), static_cast<uint32_t>(kAAboveOne.size()), &id) == 0 && id == 1,
        "filter added");
  Check(cursor->CountRecords(&count) == 0 && count == 2, "two records pass");
  uint8_t record[5] = {};
  int32_t value = 0;
  // Counting did not move the cursor, so this is its first move: it skips 1, which the filter
  // rejects, and lands on 2.
  Check(cursor->MoveBy(1) == 0 && cursor->ReadCurrentRecord(record) == 0 &&
            cursor->ReadField(record, 1, &value, nullptr) == 0 && value == 2,
        "first record passing is 2");
  // Removing an id that was never given out is refused with 8712, and the filter in place stays.
  Check((cursor->RemoveFilter(9) & 0xFFFF) == 8712, "unknown filter id");
  Check(cursor->RemoveFilter(id) == 0 && cursor->CountRecords(&count) == 0 && count == 3, "filter removed");
  cursor->Release();
  Check(ds->Release() == 0, "filter dataset released");
}

// A packet of masters (ID) with nested details (C): master 1 has 10 and 11,
// master 2 none, master 3 has 30, 31 and 32. A cursor on the nested dataset,
// linked to a cursor on the masters by the nested link (count 0), walks
// each master's details: a move of the master puts it before their first.
void CheckNestedDetails() {
  IDSWriter* w = Create<IDSWriter>(kClsidWriter, kIidWriter);
  IDSBase* ds = Create<IDSBase>(kClsidDataset, kIidDataset);
  IDSCursor* master = Create<IDSCursor>(kClsidCursor, kIidCursor);
  IDSCursor* detail = Create<IDSCursor>(kClsidCursor, kIidCursor);
  if (!w || !ds || !master || !detail) return Check(false, "nested objects created");
  const Column id = Col("ID", 0x10004), nested = Col("N", 0x50E0001), child = Col("C", 0x10004);
  const std::vector<std::vector<int32_t>> details = {{10, 11}, {}, {30, 31, 32}};
  const uint8_t status = 0;
  // The 3 counts ID, N and N's child C. The two calls without a name follow the columns and come
  // before the first row.
  Check(w->BeginPacket(0, 3) == 0 && w->PutColumnDesc(&id) == 0 && w->PutColumnDesc(&nested) == 0 &&
            w->PutColumnDesc(&child) == 0 && w->PutOptParam(1, nullptr, 0, 0, nullptr) == 0 &&
            w->PutOptParam(1, nullptr, 0, 0, nullptr) == 0,
        "nested columns written");
  for (size_t m = 0; m < details.size(); ++m) {
    const auto master_id = static_cast<int32_t>(m + 1), count = static_cast<int32_t>(details[m].size());
    // Each master row is its status, its ID and the number of its details, which then follow
    // directly. Master 2 writes a count of 0 and no detail rows.
    w->PutValue(0, 1, &status), w->PutValue(0, 4, &master_id), w->PutValue(0, 4, &count);
    for (const int32_t c : details[m]) w->PutValue(0, 1, &status), w->PutValue(0, 4, &c);
  }
  SafeArray* packet = nullptr;
  Check(w->FinishPacket(&packet) == 0, "nested packet written");
  w->Release();
  Check(ds->LoadDataPacket(packet, 1) == 0, "nested packet loaded");
  SafeArrayDestroy(packet);

  IDSBase* rows = nullptr;
  IDSBase* first = nullptr;
  // ID is an ordinary integer, so asking it for a nested dataset is refused and the pointer stays
  // null.
  Check((ds->GetNestedDataset(1, &rows) & 0xFFFF) == 10756 && rows == nullptr, "ID holds no nested dataset");
  Check(ds->GetNestedDataset(2, &rows) == 0 && rows != nullptr, "nested dataset of N");
  // N is the first nested column, so 0 finds the same object as 2 did. This call adds its own
  // reference, which is why first is released separately from rows.
  Check(ds->GetNestedDataset(0, &first) == 0 && first == rows, "field 0: the first nested dataset");
  if (first) first->Release();
  if (!rows) return;
  Check(master->AttachToDataset(ds) == 0 && detail->AttachToDataset(rows) == 0, "master and detail attached");
  Check(master->LinkToMaster(0, nullptr, nullptr, detail) == 0, "detail cursor linked");
  // A value other than 0, so that the empty count must come from the engine.
  uint32_t count = 7;
  Check(detail->CountRecords(&count) == 0 && count == 0, "no details before the first master");
  uint8_t record[64] = {};
  std::vector<std::vector<int32_t>> seen;
  // Moving the master changes which details the other cursor sees and puts it before their first,
  // so the inner loop needs no rewind of its own.
  while (master->MoveBy(1) == 0) {
    Check(detail->CountRecords(&count) == 0, "details counted");
    std::vector<int32_t> values;
    while (detail->MoveBy(1) == 0) {
      // The flag starts as blank, so a value counts only if ReadField cleared it.
      int32_t value = 0, blank = 1;
      detail->ReadCurrentRecord(record);
      detail->ReadField(record, 1, &value, &blank);
      // -1 is not among the expected details, so a value wrongly read as blank makes the final
      // comparison fail.
      values.push_back(blank ? -1 : value);
    }
    Check(values.size() == count, "the count is the rows walked");
    seen.push_back(values);
  }
  Check(seen == details, "each master walks its own details");
  // Both counts must reach 0, so the link may not leave a lasting reference on either cursor. They
  // go before the two datasets they are attached to.
  Check(detail->Release() == 0 && master->Release() == 0, "linked cursors released");
  rows->Release();
  Check(ds->Release() == 0, "nested dataset released");
}

}  // namespace

// Each check makes and releases its own objects, so they share nothing but the failure count. The
// factory and entry checks come first because the later ones create their objects through them.
int main() {
  CheckEntry();
  CheckFactory(kClsidDataset, kIidDataset);
  CheckFactory(kClsidCursor, kIidCursor);
  CheckFactory(kClsidWriter, kIidWriter);
  CheckFactory(kClsidReader, kIidReader);
  CheckDatasetReservedSlots();
  CheckWriterTexts();
  CheckWriterPackets();
  CheckXmlPacket();
  CheckDatasetAndCursor();
  CheckRecordConstraint();
  CheckKeyRange();
  CheckFilter();
  CheckNestedDetails();
  std::printf("%s: %d failure(s)\n", failures ? "FAILED" : "passed", failures);
  return failures == 0 ? 0 : 1;
}
