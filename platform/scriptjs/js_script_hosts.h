// The bridge between script values and items and the JavaScript text:
// values converted both ways, objects as wrappers holding their handle,
// classes with their constructor, declared functions. Internal to the
// JScript backend; everything runs on the GUI thread during a call of the
// script that owns the engine.
#pragma once

#include <QHash>
#include <QJSValue>
#include <QString>

#include <cstdint>

#include "platform/jsengine/js_engine.h"
#include "platform/script/fs_script.h"

namespace tabulon::fs::jscript {

// One per backend: makes and caches the wrappers of one script's engine.
class TJsBridge {
 public:
  TJsBridge(js::TJsEngine& engine, TfsScript& script) : engine_(engine), script_(script) {}
  TJsBridge(const TJsBridge&) = delete;
  TJsBridge& operator=(const TJsBridge&) = delete;

  [[nodiscard]] QJSValue ToJs(const TfsValue& value);
  [[nodiscard]] TfsValue FromJs(const QJSValue& value) const;
  // The JS value an item stands for (undefined for kinds the text cannot
  // use, such as an enumeration's type name).
  [[nodiscard]] QJSValue ItemValue(const TfsItem& item);
  [[nodiscard]] TfsScript& Script() const { return script_; }
  [[nodiscard]] js::TJsEngine& Engine() const { return engine_; }

 private:
  // Drops the wrappers of objects that are gone (the engine no longer
  // holds them), so a text making and freeing objects does not pile them up.
  void SweepGoneObjects();

  js::TJsEngine& engine_;
  TfsScript& script_;
  QHash<uint32_t, QJSValue> objects_;  // wrappers by handle
  qsizetype sweep_at_ = 256;           // objects_'s size that starts the next sweep
  QHash<QString, QJSValue> statics_;   // class and function items by upper-case name
};

}  // namespace tabulon::fs::jscript
