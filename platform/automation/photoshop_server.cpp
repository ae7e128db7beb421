/*
 * Builds the application, preferences, documents and JPEG options objects on top of the running
 * editor's model. Handlers ask RunningEditor() anew at each call, so application objects created
 * separately show and change the same state; only JPEG options keep values of their own. Open goes
 * through OpenDocument, which adds the document to the open list that Documents counts and
 * indexes. Refusals are thrown as Error.
 */
#include "platform/automation/photoshop_server.h"

#include <memory>

#include "platform/automation/photoshop_codes.h"
#include "platform/automation/photoshop_model.h"
#include "platform/automation/photoshop_objects.h"
#include "platform/automation/photoshop_psd_loader.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace platform::automation::photoshop {

namespace {

// Falls back to the whole path when splitting yields no parts.
std::string FileNameOf(const std::string& path) {
  std::vector<std::string> parts = fs::SplitPath(path);
  return parts.empty() ? path : parts.back();
}

// What Open gives for a path: an open document of that path, a document a
// test put under it, or the PSD file read from disk.
std::shared_ptr<DocumentModel> OpenDocument(EditorModel& editor, const std::string& path) {
  // Open documents are searched first, so opening a path twice returns the same document and does
  // not list it twice.
  for (const auto& doc : editor.documents)
    if (text::EqualsNoCase(doc->path, path)) return doc;
  for (const auto& doc : editor.files)
    if (text::EqualsNoCase(doc->path, path)) {
      // The pointer is shared, so changes made through the open document also show in the entry of
      // files.
      editor.documents.push_back(doc);
      return doc;
    }
  // Read in pieces: a large document is never held whole.
  PsdFileSource file;
  if (!file.Open(path)) throw Error(kErrorException, "cannot open the file " + path);
  std::string why;
  std::optional<DocumentModel> loaded = LoadPsd(file, &why);
  // Thrown before anything is added, so a file that cannot be read leaves the list of open
  // documents as it was.
  if (!loaded) throw Error(kErrorException, "cannot read the file " + path + ": " + why);
  auto doc = std::make_shared<DocumentModel>(std::move(*loaded));
  // The loader is given only the bytes, so path and name are filled in here, as the caller spelled
  // them.
  doc->path = path;
  doc->name = FileNameOf(path);
  editor.documents.push_back(doc);
  return doc;
}

class ApplicationObject : public EditorObject {
 public:
  ApplicationObject() : EditorObject("Application") {
    AddProperty(code::kVersion, "Version", [](const auto&) -> Variant {
      EditorModel& e = RunningEditor();
      // Counts down on each reading: with 2 set, two readings give an empty text and the third
      // gives the version.
      if (e.emptyVersionReadings > 0) {
        --e.emptyVersionReadings;
        return std::string();
      }
      return e.version;
    });
    AddProperty(
        code::kUserVisible, "Visible", [](const auto&) -> Variant { return RunningEditor().userVisible; },
        [](const Variant& v) { RunningEditor().userVisible = v.ToBool(); });
    AddProperty(code::kDocuments, "Documents", [](const auto&) -> Variant { return MakeDocuments(); });
    AddProperty(code::kForegroundColor, "ForegroundColor", [](const auto&) -> Variant {
      // The pointer has no owner and deletes nothing: it refers straight to the colour inside the
      // running editor, which must outlive the object made here. A copy would cut the colour
      // object off from the model.
      return MakeSolidColor(std::shared_ptr<RgbColor>(std::shared_ptr<void>(), &RunningEditor().foreground));
    });
    AddProperty(code::kBackgroundColor, "BackgroundColor", [](const auto&) -> Variant {
      return MakeSolidColor(std::shared_ptr<RgbColor>(std::shared_ptr<void>(), &RunningEditor().background));
    });
    AddProperty(code::kPreferences, "Preferences", [](const auto&) -> Variant { return MakePreferences(); });
    AddMethod(code::kOpen, "Open", [](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 2);
      std::string path = Argument(args, 0).ToText();
      EditorModel& editor = RunningEditor();
      // Recorded before any check, so attempts that fail are listed too.
      editor.opened.push_back(path);
      if (path.empty()) throw Error(kErrorException, "no file name given");
      return MakeDocument(OpenDocument(editor, path));
    });
    AddMethod(code::kQuit, "Quit", [](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 0, 0);
      EditorModel& editor = RunningEditor();
      ++editor.quitCount;
      // Closes the documents but keeps files and opened, so a document put under a path can be
      // opened again.
      editor.documents.clear();
      return {};
    });
  }
};

class PreferencesObject : public EditorObject {
 public:
  PreferencesObject() : EditorObject("Preferences") {
    AddProperty(
        code::kRulerUnits, "RulerUnits", [](const auto&) -> Variant { return RunningEditor().preferences.rulerUnits; },
        [](const Variant& v) { RunningEditor().preferences.rulerUnits = v.ToInt32(); });
  }
};

class DocumentsObject : public EditorObject {
 public:
  DocumentsObject() : EditorObject("Documents") {
    AddProperty(code::kCount, "Count",
                [](const auto&) -> Variant { return static_cast<int32_t>(RunningEditor().documents.size()); });
    AddProperty(code::kItem, "Item", [](const std::vector<Variant>& args) -> Variant {
      RequireArgumentCount(args, 1, 1);
      const auto& docs = RunningEditor().documents;
      int32_t index = args[0].ToInt32();
      // Indexes start at 1: with two documents 1 and 2 are valid, while 0, -1 and 3 raise the
      // error. The test for less than 1 comes before the cast to an unsigned type.
      if (index < 1 || static_cast<size_t>(index) > docs.size())
        throw Error(kErrorBadIndex, "no document " + std::to_string(index));
      return MakeDocument(docs[index - 1]);
    });
  }
};

// Each object has its own options_. The handlers capture this, so the object must stay where it
// was built and not be copied.
class JpegSaveOptionsObject : public EditorObject {
 public:
  JpegSaveOptionsObject() : EditorObject("JPEGSaveOptions") {
    AddProperty(
        code::kEmbedColorProfile, "EmbedColorProfile", [this](const auto&) -> Variant { return options_.embedColorProfile; },
        [this](const Variant& v) { options_.embedColorProfile = v.ToBool(); });
    AddProperty(
        code::kFormatOptions, "FormatOptions", [this](const auto&) -> Variant { return options_.formatOptions; },
        [this](const Variant& v) { options_.formatOptions = v.ToInt32(); });
    AddProperty(
        code::kMatte, "Matte", [this](const auto&) -> Variant { return options_.matte; },
        [this](const Variant& v) { options_.matte = v.ToInt32(); });
    AddProperty(
        code::kQuality, "Quality", [this](const auto&) -> Variant { return options_.quality; },
        [this](const Variant& v) {
          int32_t q = v.ToInt32();
          // Checked before storing, so a refused value leaves the earlier quality in place.
          if (q < 0 || q > 12) throw Error(kErrorException, "JPEG quality must be 0 to 12");
          options_.quality = q;
        });
  }

 private:
  JpegSaveOptionsModel options_;
};

// The installed flag is tested at creation only; objects that already exist go on answering after
// it is cleared.
ObjectPtr StartApplication() {
  if (!RunningEditor().installed) throw Error(kErrorClassNotRegistered, "the image editor is not installed");
  return std::make_shared<ApplicationObject>();
}

ObjectPtr NewJpegSaveOptions() {
  if (!RunningEditor().installed) throw Error(kErrorClassNotRegistered, "the image editor is not installed");
  return std::make_shared<JpegSaveOptionsObject>();
}

}  // namespace

void EditorObject::BeforeInvoke(DispId id, InvokeKind kind) {
  (void)kind;
  // Looks at the member id alone, not the class or the kind of call, so one listed id fails on
  // every kind of object that has that member.
  if (RunningEditor().failingMembers.count(id))
    throw Error(kErrorException, ClassName() + "." + DispIdText(id) + ": the image editor failed");
}

ObjectPtr MakeDocuments() { return std::make_shared<DocumentsObject>(); }
ObjectPtr MakePreferences() { return std::make_shared<PreferencesObject>(); }

std::vector<std::pair<std::string, std::function<ObjectPtr()>>> BuiltInServers() {
  // The table holds factories rather than objects, so a change of the installed flag takes effect
  // at the next creation.
  return {{kApplicationProgId, StartApplication}, {kJpegSaveOptionsProgId, NewJpegSaveOptions}};
}

}  // namespace platform::automation::photoshop
