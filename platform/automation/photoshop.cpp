/*
 * Turns typed member calls into dispatch on a held automation object: a member passes its id to
 * Get, Put, Call or GetObject, these reach the object through Target, and the Variant that comes
 * back is converted to the declared C++ type. Object results are wrapped again, so a client walks
 * from Application to Documents, Document, ArtLayers and ArtLayer one dispatch at a time. Nothing
 * is cached, so reading a member twice asks the server twice.
 */
#include "platform/automation/photoshop.h"

#include "platform/automation/photoshop_codes.h"
#include "platform/automation/photoshop_server.h"
#include "platform/automation/servers.h"

namespace platform::automation::photoshop {

// Get, Put and Call all come through here, so the null test stands in one place. The reference
// lasts only as long as some owner keeps the object.
Object& Wrapper::Target() const {
  if (!object_) throw Error(kErrorPointer, "no automation object");
  return *object_;
}
Variant Wrapper::Get(DispId id, const std::vector<Variant>& args) const { return Target().get(id, args); }
void Wrapper::Put(DispId id, const Variant& value) const { Target().put(id, value); }
Variant Wrapper::Call(DispId id, const std::vector<Variant>& args) const { return Target().call(id, args); }
// Null means that the server answered with something other than an object; an Error thrown by the
// get passes through.
ObjectPtr Wrapper::GetObject(DispId id, const std::vector<Variant>& args) const {
  Variant v = Get(id, args);
  return v.IsObject() ? v.ToObject() : nullptr;
}

double RGBColor::Red() const { return Get(code::kRed).ToDouble(); }
double RGBColor::Green() const { return Get(code::kGreen).ToDouble(); }
double RGBColor::Blue() const { return Get(code::kBlue).ToDouble(); }

RGBColor SolidColor::RGB() const { return RGBColor(GetObject(code::kRgb)); }

std::string TextItem::Font() const { return Get(code::kFont).ToText(); }
double TextItem::Size() const { return Get(code::kSize).ToDouble(); }
std::string TextItem::Contents() const { return Get(code::kContents).ToText(); }
SolidColor TextItem::Color() const { return SolidColor(GetObject(code::kTextColor)); }

int32_t ArtLayer::Kind() const { return Get(code::kKind).ToInt32(); }
// The member hides the class of the same name inside ArtLayer, hence the qualified
// photoshop::TextItem. The server throws for a layer that is not a text layer, so check Kind
// first.
TextItem ArtLayer::TextItem() const { return photoshop::TextItem(GetObject(code::kTextItem)); }
std::string ArtLayer::Name() const { return Get(code::kName).ToText(); }
double ArtLayer::FillOpacity() const { return Get(code::kFillOpacity).ToDouble(); }
double ArtLayer::Opacity() const { return Get(code::kOpacity).ToDouble(); }
int32_t ArtLayer::BlendMode() const { return Get(code::kBlendMode).ToInt32(); }
bool ArtLayer::Visible() const { return Get(code::kVisible).ToBool(); }

// An entry that is not an object keeps its place as an empty wrapper, so positions match the
// server's array; test an entry before using it.
std::optional<std::vector<ArtLayer>> ArtLayer::LinkedLayers() const {
  Variant v = Get(code::kLinkedLayers);
  if (!v.IsArray()) return std::nullopt;
  std::vector<ArtLayer> layers;
  for (const Variant& item : v.Items()) layers.emplace_back(item.IsObject() ? item.ToObject() : nullptr);
  return layers;
}

std::optional<std::array<double, 4>> ArtLayer::Bounds() const {
  Variant v = Get(code::kBounds);
  // The exact length is tested first because the loop below indexes four entries unconditionally.
  if (!v.IsArray() || v.Items().size() != 4) return std::nullopt;
  std::array<double, 4> bounds{};
  for (size_t i = 0; i < 4; ++i) bounds[i] = v.Items()[i].ToDouble();
  return bounds;
}

int32_t ArtLayers::Count() const { return Get(code::kCount).ToInt32(); }
ArtLayer ArtLayers::Item(const Variant& index) const { return ArtLayer(GetObject(code::kItem, {index})); }

JPEGSaveOptions JPEGSaveOptions::Create() { return JPEGSaveOptions(createObject(kJpegSaveOptionsProgId)); }
void JPEGSaveOptions::SetEmbedColorProfile(bool value) const { Put(code::kEmbedColorProfile, value); }
void JPEGSaveOptions::SetFormatOptions(int32_t value) const { Put(code::kFormatOptions, value); }
void JPEGSaveOptions::SetMatte(int32_t value) const { Put(code::kMatte, value); }
void JPEGSaveOptions::SetQuality(int32_t value) const { Put(code::kQuality, value); }

std::string Document::Name() const { return Get(code::kName).ToText(); }
double Document::Height() const { return Get(code::kHeight).ToDouble(); }
double Document::Width() const { return Get(code::kWidth).ToDouble(); }
// Typed as ArtLayers, but the server's Layers also holds layer sets, which register no Kind,
// TextItem or FillOpacity.
ArtLayers Document::Layers() const { return photoshop::ArtLayers(GetObject(code::kLayers)); }
ArtLayers Document::ArtLayers() const { return photoshop::ArtLayers(GetObject(code::kArtLayers)); }
void Document::SaveAs(const std::string& path, const JPEGSaveOptions& options) const {
  // The options travel as an object whose settings the server reads during this call, so set them
  // beforehand.
  Call(code::kSaveAs, {path, Variant(options.object()), Variant::Missing(), Variant::Missing()});
}

int32_t Documents::Count() const { return Get(code::kCount).ToInt32(); }
Document Documents::Item(const Variant& index) const { return Document(GetObject(code::kItem, {index})); }

int32_t Preferences::RulerUnits() const { return Get(code::kRulerUnits).ToInt32(); }
// The setting belongs to the editor, not to this wrapper: it changes what Height, Width and Bounds
// return from then on, for documents already open too.
void Preferences::SetRulerUnits(int32_t units) const { Put(code::kRulerUnits, units); }

Application Application::Create() { return Application(createObject(kApplicationProgId)); }
std::string Application::Version() const { return Get(code::kVersion).ToText(); }
void Application::SetVisible(bool value) const { Put(code::kUserVisible, value); }
Document Application::Open(const std::string& path) const {
  // Open is a method, and GetObject only issues property gets, so the object test is repeated
  // here.
  Variant v = Call(code::kOpen, {path, Variant::Missing()});
  return Document(v.IsObject() ? v.ToObject() : nullptr);
}
Documents Application::Documents() const { return photoshop::Documents(GetObject(code::kDocuments)); }
SolidColor Application::ForegroundColor() const { return SolidColor(GetObject(code::kForegroundColor)); }
SolidColor Application::BackgroundColor() const { return SolidColor(GetObject(code::kBackgroundColor)); }
Preferences Application::Preferences() const { return photoshop::Preferences(GetObject(code::kPreferences)); }
void Application::Quit() const { Call(code::kQuit); }

}  // namespace platform::automation::photoshop
