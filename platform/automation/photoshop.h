// Typed wrappers of the image editor's automation classes, for clients
// (graders): one class per automation class, members named as the editor
// names them, each calling its four-character dispatch id
// (photoshop_codes.h) on whatever object serves "Photoshop.Application".
//
// A wrapper holds one object or none. Calls on an empty wrapper throw
// Error(kErrorPointer); members that fail throw the server's Error. A member
// that returns an object returns an empty wrapper when the server gave no
// object (the caller decides what a missing object means); Release drops
// the object.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/object.h"
#include "platform/automation/photoshop_enums.h"

namespace platform::automation::photoshop {

class Wrapper {
 public:
  Wrapper() = default;
  explicit Wrapper(ObjectPtr object) : object_(std::move(object)) {}
  bool IsNull() const { return !object_; }
  explicit operator bool() const { return static_cast<bool>(object_); }
  void Release() { object_.reset(); }
  const ObjectPtr& object() const { return object_; }

 protected:
  Object& Target() const;
  Variant Get(DispId id, const std::vector<Variant>& args = {}) const;
  void Put(DispId id, const Variant& value) const;
  Variant Call(DispId id, const std::vector<Variant>& args = {}) const;
  // The object a property gives (null when it gave none).
  ObjectPtr GetObject(DispId id, const std::vector<Variant>& args = {}) const;

 private:
  ObjectPtr object_;
};

class RGBColor : public Wrapper {
 public:
  using Wrapper::Wrapper;
  double Red() const;
  double Green() const;
  double Blue() const;
};

class SolidColor : public Wrapper {
 public:
  using Wrapper::Wrapper;
  RGBColor RGB() const;
};

class TextItem : public Wrapper {
 public:
  using Wrapper::Wrapper;
  std::string Font() const;
  double Size() const;
  std::string Contents() const;
  SolidColor Color() const;
};

class ArtLayer : public Wrapper {
 public:
  using Wrapper::Wrapper;
  int32_t Kind() const;
  photoshop::TextItem TextItem() const;
  std::string Name() const;
  double FillOpacity() const;
  double Opacity() const;
  int32_t BlendMode() const;
  bool Visible() const;
  // The linked layers; nullopt when the server gave no array.
  std::optional<std::vector<ArtLayer>> LinkedLayers() const;
  // Left, top, right, bottom in ruler units; nullopt when the server gave
  // no array of four numbers.
  std::optional<std::array<double, 4>> Bounds() const;
};

class ArtLayers : public Wrapper {
 public:
  using Wrapper::Wrapper;
  int32_t Count() const;
  ArtLayer Item(const Variant& index) const;
};

class JPEGSaveOptions : public Wrapper {
 public:
  using Wrapper::Wrapper;
  // createObject("Photoshop.JPEGSaveOptions").
  static JPEGSaveOptions Create();
  void SetEmbedColorProfile(bool value) const;
  void SetFormatOptions(int32_t value) const;
  void SetMatte(int32_t value) const;
  void SetQuality(int32_t value) const;
};

class Document : public Wrapper {
 public:
  using Wrapper::Wrapper;
  std::string Name() const;
  double Height() const;
  double Width() const;
  photoshop::ArtLayers Layers() const;
  photoshop::ArtLayers ArtLayers() const;
  // SaveAs(path, options, the two optional arguments omitted).
  void SaveAs(const std::string& path, const JPEGSaveOptions& options) const;
};

class Documents : public Wrapper {
 public:
  using Wrapper::Wrapper;
  int32_t Count() const;
  Document Item(const Variant& index) const;
};

class Preferences : public Wrapper {
 public:
  using Wrapper::Wrapper;
  int32_t RulerUnits() const;
  void SetRulerUnits(int32_t units) const;
};

class Application : public Wrapper {
 public:
  using Wrapper::Wrapper;
  // createObject("Photoshop.Application").
  static Application Create();
  std::string Version() const;
  void SetVisible(bool value) const;  // 'pUVs'
  // Open(path, the optional argument omitted); the document object it
  // returns (the caller may drop it).
  Document Open(const std::string& path) const;
  photoshop::Documents Documents() const;
  SolidColor ForegroundColor() const;
  SolidColor BackgroundColor() const;
  photoshop::Preferences Preferences() const;
  void Quit() const;
};

}  // namespace platform::automation::photoshop
