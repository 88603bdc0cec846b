// The engine's class-object entry, engine objects made through it, and
// engine errors as exceptions.
#include "platform/db/engine_entry.h"

#include <atomic>

#include "tabulon/engine/properties.h"
#include "platform/com/safe_array.h"
#include "platform/nls/code_page.h"

namespace tabulon::db {
namespace {

// Null means that no engine is registered. It is atomic because objects may be made on other
// threads than the registering one.
std::atomic<TClassObjectEntry> g_entry{nullptr};

[[noreturn]] void NoEngine(const QString& what) {
  throw EDBClient(engine::kNotApplicable, QStringLiteral("The data engine cannot make %1").arg(what));
}

template <class T>
ComPtr<T> Create(const CLSID& clsid, const IID& iid, const char* what) {
  // Loaded once, so the pointer tested for null is the one called below, even if the entry is
  // replaced in between.
  const TClassObjectEntry entry = g_entry.load();
  if (entry == nullptr) NoEngine(QString::fromLatin1(what));
  ComPtr<IClassFactory> factory;
  if (entry(clsid, IID_IClassFactory, factory.PutVoid()) != S_OK || !factory) NoEngine(QString::fromLatin1(what));
  ComPtr<T> object;
  if (factory->CreateInstance(nullptr, iid, object.PutVoid()) != S_OK || !object) NoEngine(QString::fromLatin1(what));
  return object;
}

}  // namespace

uint32_t PacketFormatNumber(TDataPacketFormat format) {
  switch (format) {
    case TDataPacketFormat::dfXML: return engine::kPacketFormatXml;
    case TDataPacketFormat::dfXMLUTF8: return engine::kPacketFormatXmlUtf8;
    default: return engine::kPacketFormatBinary;
  }
}

// Takes over the array in every case: if its data cannot be accessed, the result is empty and the
// array is still destroyed.
QByteArray TakePacketBytes(SAFEARRAY* packet) {
  if (packet == nullptr) return {};
  void* data = nullptr;
  QByteArray bytes;
  if (SafeArrayAccessData(packet, &data) == S_OK) {
    // Copies the bytes, since the array is about to go. The length is the element count of the
    // first dimension, so a one-dimensional array of bytes is expected.
    bytes = QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(packet->rgsabound[0].cElements));
    // Must come before the destroy, which refuses an array whose data is still locked.
    SafeArrayUnaccessData(packet);
  }
  SafeArrayDestroy(packet);
  return bytes;
}

void RegisterEngineEntry(TClassObjectEntry entry) { g_entry.store(entry); }

bool EngineRegistered() { return g_entry.load() != nullptr; }

ComPtr<IDSBase> NewEngineDataset() {
  ComPtr<IDSBase> ds = Create<IDSBase>(CLSID_DSBase, IID_IDSBase, "a dataset");
  // The platform's settings for every dataset: texts in the system code
  // page where a packet has them so, names, texts and error texts in UTF-8.
  CheckEngine(ds->AssignProperty(engine::kPropCodePage, nls::SystemAnsiCodePage()), ds.Get());
  // The checks pass this dataset along for the error text. Without it, a failing property would
  // make EngineErrorText call back into this function, fail again and recurse without end.
  CheckEngine(ds->AssignProperty(engine::kPropNamesUtf8, 1), ds.Get());
  CheckEngine(ds->AssignProperty(engine::kPropErrorsUtf8, 1), ds.Get());
  return ds;
}

ComPtr<IDSCursor> NewEngineCursor() { return Create<IDSCursor>(CLSID_DSCursor, IID_IDSCursor, "a cursor"); }

ComPtr<IDSWriter> NewEngineWriter() { return Create<IDSWriter>(CLSID_DSWriter, IID_IDSWriter, "a packet writer"); }

QString EngineErrorText(uint32_t code, IDSBase* dataset) {
  // Keeps a dataset made for the lookup alive until the text has been read.
  ComPtr<IDSBase> own;
  if (dataset == nullptr) {
    try {
      own = NewEngineDataset();
    } catch (const EDBClient&) {
      return QStringLiteral("Data engine error %1").arg(code);
    }
    dataset = own.Get();
  }
  char text[1024] = {};
  // A failed lookup and an empty text both fall back to the bare number, so the exception's
  // message is never blank.
  if (engine::ResultCodeOf(dataset->LookupErrorText(code, text)) != engine::kOk || text[0] == '\0')
    return QStringLiteral("Data engine error %1").arg(code);
  return QString::fromUtf8(text);
}

// Only the code part of the result decides: a result with just higher bits set passes as success,
// and the exception carries the code without those bits.
void CheckEngine(uint32_t result, IDSBase* dataset) {
  const uint32_t code = engine::ResultCodeOf(result);
  if (code != 0) throw EDBClient(code, EngineErrorText(code, dataset));
}

}  // namespace tabulon::db
